/*
 * Keeps the running tweens in one vector that shares ownership with their makers, and threads
 * those with a target onto a linked list per target, found through a hash map. Kill, Pause, Play
 * and Restart all pass through ForTarget, which works on a copy of the target's list because what
 * they call may change it, while the counting functions walk the links directly. Current finds or
 * makes the hidden behaviour that owns the manager and steps it from its own Update.
 */
#include "platform/tween/TweenManager.h"

#include <stdexcept>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace tween {

namespace {

// Steps the world's tweens once per frame. It lives on a hidden object kept across scene loads
// and owns the manager, so the tweens of a world go with it.
class TweenDriver final : public engine::Behaviour {
public:
    TweenManager manager;
    const char* TypeName() const override { return "TweenDriver"; }

protected:
    void Update() override {
        manager.Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime(),
                       engine::Time::frameCount());
    }
};

engine::Handle<TweenDriver> g_driver;
engine::World* g_driverWorld = nullptr;

}  // namespace

TweenManager& TweenManager::Current() {
    engine::World* world = engine::World::CurrentOrNull();
    if (!world) throw std::logic_error("tweens need a current world");
    // Made anew when the handle is empty or another world has become current, so a tween never
    // lands in the manager of a different world.
    if (!g_driver || g_driverWorld != world) {
        engine::SceneObject& host = engine::SceneObject::Create("TweenDriver");
        host.SetHideFlags(engine::HideFlags::HideAndDontSave);
        world->DontDestroyOnLoad(host);
        g_driver = engine::Handle<TweenDriver>(&host.AddComponent<TweenDriver>());
        g_driverWorld = world;
    }
    return g_driver->manager;
}

TweenManager::~TweenManager() {
    // Ending silently: no completion runs while a world is torn down.
    for (auto& t : m_running) {
        t->m_active = false;
        t->ReleaseCallbacks();
        // A caller's handle can keep a tween alive past this point, so it must not be left
        // pointing at the manager or at its neighbours.
        t->m_manager = nullptr;
        t->m_prevOfTarget = t->m_nextOfTarget = nullptr;
    }
}

void TweenManager::Add(TweenPtr tween, long long frame) {
    // A tween that already has a manager is ignored, so adding it twice cannot put it in the list
    // twice.
    if (!tween || tween->m_manager) return;
    tween->m_manager = this;
    tween->m_bornFrame = frame;
    if (tween->m_target) Link(*tween);
    m_running.push_back(std::move(tween));
}

void TweenManager::Link(Tween& t) {
    if (!t.m_target) return;
    // With A, B, C linked, A's prev is C. Adding D sets C's next to D, D's prev to C and A's prev
    // to D, without walking the list.
    auto [it, inserted] = m_byTarget.try_emplace(t.m_target, &t);
    if (!inserted) {
        // Appended at the tail keeps a target's tweens in creation order; the head keeps a
        // pointer to the tail in its prev link.
        Tween* head = it->second;
        Tween* tail = head->m_prevOfTarget;
        tail->m_nextOfTarget = &t;
        t.m_prevOfTarget = tail;
        head->m_prevOfTarget = &t;
    } else {
        // A lone tween is its own tail. A linked tween thus has a non-null prev, which Unlink uses
        // as its test.
        t.m_prevOfTarget = &t;
    }
    t.m_nextOfTarget = nullptr;
}

// The lookup uses m_target, so this must run before the target is changed.
void TweenManager::Unlink(Tween& t) {
    if (!t.m_prevOfTarget) return;
    auto it = m_byTarget.find(t.m_target);
    if (it != m_byTarget.end()) {
        Tween* head = it->second;
        if (head == &t) {
            if (t.m_nextOfTarget) {
                // The new head inherits the tail pointer. Removing A from A, B leaves B's prev
                // pointing at B itself, the lone form.
                t.m_nextOfTarget->m_prevOfTarget = t.m_prevOfTarget;
                it->second = t.m_nextOfTarget;
            } else {
                m_byTarget.erase(it);
            }
        } else {
            // If the removed tween was the tail, the head's prev moves back to the one before it.
            t.m_prevOfTarget->m_nextOfTarget = t.m_nextOfTarget;
            if (t.m_nextOfTarget)
                t.m_nextOfTarget->m_prevOfTarget = t.m_prevOfTarget;
            else
                head->m_prevOfTarget = t.m_prevOfTarget;
        }
    }
    t.m_prevOfTarget = t.m_nextOfTarget = nullptr;
}

// The result is the shared scratch vector, valid until the next Collect clears it.
std::vector<Tween*>& TweenManager::Collect(const void* target) {
    m_scratch.clear();
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return m_scratch;
    for (Tween* t = it->second; t; t = t->m_nextOfTarget) m_scratch.push_back(t);
    return m_scratch;
}

template <class F>
int TweenManager::ForTarget(const void* target, F&& f) {
    if (!target) return 0;
    // Callbacks run by `f` may collect again: work on a copy of the list, and keep the tweens
    // alive while they run.
    std::vector<Tween*> list = Collect(target);
    int count = 0;
    for (Tween* t : list) {
        // A callback run for an earlier tween may have ended this one.
        if (!t->m_active) continue;
        if (f(*t)) ++count;
    }
    return count;
}

int TweenManager::Kill(const void* target, bool complete) {
    return ForTarget(target, [&](Tween& t) {
        t.Kill(complete);
        return true;
    });
}

int TweenManager::Pause(const void* target) {
    return ForTarget(target, [](Tween& t) {
        // Tweens already paused are not counted as affected.
        if (t.m_paused) return false;
        t.Pause();
        return true;
    });
}

int TweenManager::Play(const void* target) {
    return ForTarget(target, [](Tween& t) {
        if (!t.m_paused) return false;
        t.Play();
        return true;
    });
}

int TweenManager::Restart(const void* target) {
    return ForTarget(target, [](Tween& t) {
        t.Restart();
        return true;
    });
}

int TweenManager::PlayingCount(const void* target) const {
    auto it = m_byTarget.find(target);
    int count = 0;
    if (it != m_byTarget.end())
        for (Tween* t = it->second; t; t = t->m_nextOfTarget)
            if (t->IsPlaying()) ++count;
    return count;
}

int TweenManager::ActiveCount(const void* target) const {
    auto it = m_byTarget.find(target);
    int count = 0;
    if (it != m_byTarget.end())
        for (Tween* t = it->second; t; t = t->m_nextOfTarget)
            if (t->m_active) ++count;
    return count;
}

int TweenManager::KillAll(bool complete) {
    // The shared copies keep each tween alive while callbacks run. Tweens added by those callbacks
    // are not in the copy and go on running.
    std::vector<TweenPtr> all = m_running;
    int count = 0;
    for (auto& t : all)
        if (t->m_active && !t->m_inSequence) {
            t->Kill(complete);
            ++count;
        }
    return count;
}

int TweenManager::TotalPlaying() const {
    int count = 0;
    for (auto& t : m_running)
        if (!t->m_inSequence && t->IsPlaying()) ++count;
    return count;
}

}  // namespace tween
