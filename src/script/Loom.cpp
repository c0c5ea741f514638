#include "src/script/Loom.h"

#include <chrono>
#include <exception>
#include <thread>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

Loom* Loom::Current() {
    Initialize();
    return _current.load();
}

void Loom::Initialize() {
    if (initialized || !engine::Application::isPlaying()) return;
    initialized = true;
    engine::SceneObject::Create("Loom").AddComponent<Loom>();
}

void Loom::ResetForTesting() {
    _current.store(nullptr);
    initialized = false;
}

void Loom::Awake() {
    _current.store(this);
    initialized = true;
}

void Loom::OnDisable() {
    Loom* self = this;
    _current.compare_exchange_strong(self, nullptr);
}

void Loom::QueueOnMainThread(Action taction, Orvex::Value tparam) {
    QueueOnMainThread(std::move(taction), std::move(tparam), 0.0f);
}

void Loom::QueueOnMainThread(Action taction, Orvex::Value tparam, float time) {
    // Only the main thread may create the dispatcher (engine objects are main-thread only); a
    // worker that finds none drops its item.
    engine::World* world = engine::World::CurrentOrNull();
    Loom* loom = world && world->OnMainThread() ? Current() : _current.load();
    if (!loom) {
        engine::Log::Error(
            "Loom: no main-thread dispatcher is running; the queued callback is dropped");
        return;
    }
    if (time == 0) {
        std::lock_guard lock(loom->m_actionsLock);
        loom->_actions.push_back({std::move(taction), std::move(tparam)});
    } else {
        float due = static_cast<float>(engine::Time::time()) + time;
        std::lock_guard lock(loom->m_delayedLock);
        loom->_delayed.push_back({due, std::move(taction), std::move(tparam)});
    }
}

Loom::Places& Loom::ThePlaces() {
    // Never destroyed: pool workers finishing at exit still hand their places back.
    static auto* places = new Places;
    return *places;
}

bool Loom::TryClaimPlace() {
    // The look and the claim are one step: two callers that both see the last place free must
    // not both take it.
    int running = numThreads.load();
    while (running < maxThreads)
        if (numThreads.compare_exchange_weak(running, running + 1)) return true;
    return false;
}

void Loom::RunAsync(std::function<void()> a) {
    Initialize();
    if (!TryClaimPlace()) {
        Places& places = ThePlaces();
        std::unique_lock lock(places.mutex);
        waiting.fetch_add(1);
        // Woken when a body ends; the look every 100 ms also sees maxThreads raised meanwhile.
        // A waiter that loses the claim to another waits on.
        while (!places.freed.wait_for(lock, std::chrono::milliseconds(100), TryClaimPlace)) {
        }
        waiting.fetch_sub(1);
    }
    engine::ThreadPool::Shared().Post([a = std::move(a)] { RunAction(a); });
}

void Loom::RunAction(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Loom: RunAsync work failed: ") + e.what());
    } catch (...) {
        engine::Log::Error("Loom: RunAsync work failed");
    }
    numThreads.fetch_sub(1);
    Places& places = ThePlaces();
    // Taking the lock orders the decrement before a waiter's look, so no wake-up is lost.
    { std::lock_guard lock(places.mutex); }
    places.freed.notify_all();
}

void Loom::RunItems(std::vector<NoDelayedQueueItem>& items) {
    // One failing callback is logged; the rest of the step still runs, in order.
    for (NoDelayedQueueItem& item : items) {
        try {
            item.action(item.param);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Loom: a dispatched callback failed: ") + e.what());
        }
    }
    items.clear();
}

void Loom::Update() {
    _currentActions.clear();
    {
        // The emptiness test happens under the lock, so no item queued meanwhile is missed.
        std::lock_guard lock(m_actionsLock);
        _currentActions.swap(_actions);
    }
    RunItems(_currentActions);

    _currentDelayed.clear();
    {
        std::lock_guard lock(m_delayedLock);
        const float now = static_cast<float>(engine::Time::time());
        for (std::size_t i = 0; i < _delayed.size();) {
            if (_delayed[i].time <= now) {
                _currentDelayed.push_back(std::move(_delayed[i]));
                _delayed.erase(_delayed.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    for (DelayedQueueItem& d : _currentDelayed)
        m_dueDelayed.push_back({std::move(d.action), std::move(d.param)});
    _currentDelayed.clear();
    RunItems(m_dueDelayed);
}
