/*
 * Drives scene objects, their behaviours and their coroutine tasks frame by frame. RunFrame sets
 * the clocks first, because the later steps compare their due times and frame numbers with m_time.
 * Callbacks may add or stop entries while the lists of behaviours, tasks and invocations are being
 * walked, so the walks go by index, and removal usually just nulls or marks an entry until a later
 * compaction drops it. A std::exception from a callback is logged with its behaviour, and the
 * frame goes on. The message queue has a mutex because PostMessage may run on other threads.
 */
#include "platform/engine/World.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/engine/BackgroundWork.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/ErrorText.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/WorldSupport.h"

namespace engine {

namespace {
// Atomic: worker threads ask for the current world (to tell whether they are on its main
// thread) while the main thread switches it around each frame.
std::atomic<World*> g_current{nullptr};

std::string Describe(const Behaviour& b) {
    std::string s = b.TypeName();
    s += " on \"";
    s += b.GetSceneObject().Name();
    s += '"';
    return s;
}

}  // namespace

namespace detail {
// Builds a line such as: Exception in Mover on "Player".Update: bad index. The throttle key is
// made from the whole line, so the object's name and the error text both help tell failures apart.
void LogCallbackError(const Behaviour& b, const char* callback, const char* what) {
    std::string line = "Exception in ";
    line += Describe(b);
    line += '.';
    line += callback;
    line += ": ";
    line += what;
    // A callback that fails every frame fails alike each time: counted, not written 60 times a
    // second, while another failure still gets its own first line.
    Log::ErrorThrottled(Log::Key(kCallbackErrorKind, line), line);
}
void LogCallbackError(const Behaviour& b, const char* callback, const std::exception& e) {
    LogCallbackError(b, callback, ErrorText(e).c_str());
}
}  // namespace detail
using detail::LogCallbackError;

World::World() : m_previous(g_current) {
    g_current = this;
    SetClock(&m_manualClock);
}

// Makes this world current during teardown, so that OnDestroy callbacks and the destructors of
// task locals that ask for World::Current() get this one.
World::~World() {
    World* saved = g_current;
    g_current = this;
    m_phase = Phase::Destroy;
    // Roots last-created first, so that objects made later (often dependants) go first. An
    // OnDestroy may create objects: they go in the next round.
    while (!m_objects.empty()) {
        // Handles rather than pointers: the OnDestroy of one root may destroy another root in the
        // list, whose handle then reads null and is skipped.
        std::vector<Handle<SceneObject>> roots;
        for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
            if ((*it)->IsAlive() && !(*it)->GetTransform().Parent()) roots.emplace_back(it->get());
        for (auto& h : roots)
            if (SceneObject* root = h.Get()) RetireObject(*root);
        if (roots.empty()) {  // only children of destroyed parents are left (cannot happen)
            for (auto& o : m_objects) o->MarkDestroyed();
            ++m_hierarchyGeneration;
        }
        FreeRetiredObjects();
    }
    m_tasks.clear();
    // If another world was current when this one was destroyed, it stays current; m_previous comes
    // back only if this world was the current one.
    g_current = saved == this ? m_previous : saved;
}

World& World::Current() {
    if (!g_current) {
        std::fputs("engine: no current world\n", stderr);
        std::abort();
    }
    return *g_current.load();
}

World* World::CurrentOrNull() {
    return g_current;
}

// Keeps realtimeSinceStartup continuous across a change of clock. With 5 s elapsed and a new clock
// reading 100, the start becomes 95, so the count goes on from 5. Resetting m_lastClock keeps the
// jump between the two clocks out of the next delta. Null selects the manual clock.
void World::SetClock(const Clock* clock) {
    m_clock = clock ? clock : &m_manualClock;
    m_startClock = m_clock->Now() - m_time.realtimeSinceStartup;
    m_lastClock = m_clock->Now();
}

// ---------------------------------------------------------------------------------------------
// The frame

void World::RunFrame() {
    // Put back at the end, so that running a frame of one world from code that works in another
    // leaves that other world current.
    World* saved = g_current;
    g_current = this;
    if (m_awaitBackground) BackgroundWork::WaitIdle();

    double now = m_clock->Now();
    // A clock that steps back gives a delta of 0, so time never runs backwards here. With a
    // timeScale of 0.5, 0.02 s on the clock adds 0.01 s of game time.
    double unscaled = std::max(0.0, now - m_lastClock);
    m_lastClock = now;
    m_time.frameCount += 1;
    m_time.unscaledDeltaTime = unscaled;
    m_time.unscaledTime += unscaled;
    m_time.deltaTime = unscaled * m_time.timeScale;
    m_time.time += m_time.deltaTime;
    m_time.realtimeSinceStartup = now - m_startClock;
    Log::BeginFrame(m_time.frameCount, m_time.realtimeSinceStartup);

    m_phase = Phase::Messages;
    m_input.BeginFrame();
    DeliverMessages();
    m_phase = Phase::Fixed;
    RunFixedSteps();
    m_phase = Phase::Start;
    RunStarts();
    m_phase = Phase::Update;
    RunBehaviours<&Behaviour::Update, Behaviour::kNoUpdate>("Update");
    m_phase = Phase::Tasks;
    ResumeTasks(WaitKind::NextFrame);
    m_phase = Phase::Invokes;
    RunInvokes();
    m_phase = Phase::LateUpdate;
    RunBehaviours<&Behaviour::LateUpdate, Behaviour::kNoLateUpdate>("LateUpdate");
    m_phase = Phase::EndOfFrame;
    ResumeTasks(WaitKind::EndOfFrame);
    m_phase = Phase::Destroy;
    RunDeferredDestruction();
    // The walks over m_behaviours are over for this frame, so slots can move without a loop
    // skipping or repeating a behaviour.
    CompactBehaviours();
    m_phase = Phase::Idle;

    g_current = saved;
}

void World::RunFrames(int count, double step) {
    // Quit is looked at between frames: the frame in which it is requested still runs to its end.
    // The step matters only while the manual clock is in use.
    for (int i = 0; i < count && !m_application.quitRequested; ++i) {
        if (m_clock == &m_manualClock) m_manualClock.Advance(step);
        RunFrame();
    }
}

// Calls one callback on each behaviour that is started and active and whose m_unused lacks the
// given bit. The callback is a template argument, so one loop serves FixedUpdate, Update and
// LateUpdate.
template <void (Behaviour::*Callback)(), unsigned char Unused>
void World::RunBehaviours(const char* name) {
    // The hot loop of every frame: the flags it reads live in the behaviour itself.
    const std::size_t n = m_behaviours.size();
    // The count is taken beforehand and the vector is indexed anew each turn, since a callback may
    // add behaviours and reallocate it. Removed ones show up as null.
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = m_behaviours[i];
        if (!b || !b->m_started || !b->m_active || (b->m_unused & Unused)) continue;
        try {
            (b->*Callback)();
        } catch (const std::exception& e) {
            LogCallbackError(*b, name, e);
        }
    }
}

void World::RunFixedSteps() {
    const double step = m_time.fixedDeltaTime;
    if (step <= 0) return;
    // A long stall is not caught up step by step beyond a third of a second.
    const long long maxSteps =
        std::max(1LL, static_cast<long long>(m_time.maximumDeltaTime / step));
    // With time 1.0, fixedTime 0.95 and a step of 0.02, the quotient is 2.5, so two steps run and
    // the rest carries over. The 1e-9 saves a step whose quotient lands just below a whole number
    // through rounding.
    long long due =
        static_cast<long long>(std::floor((m_time.time - m_time.fixedTime) / step + 1e-9));
    if (due > maxSteps) {
        // Skips the excess without running it. If 10 steps are due and 4 are allowed, fixedTime
        // jumps ahead by 6 steps and then 4 run, so the backlog does not return next frame.
        m_time.fixedTime += static_cast<double>(due - maxSteps) * step;
        due = maxSteps;
    }
    for (long long i = 0; i < due; ++i) {
        m_time.fixedTime += step;
        // Counted before tasks are resumed, because their FixedStep waits compare against this
        // number.
        ++m_fixedSteps;
        RunBehaviours<&Behaviour::FixedUpdate, Behaviour::kNoFixedUpdate>("FixedUpdate");
        ResumeTasks(WaitKind::FixedStep);
    }
}

// A pass reads the live size, so it also reaches behaviours appended by a Start. The outer loop
// repeats for those that became active behind the current index, and ends when a pass starts
// nothing.
void World::RunStarts() {
    // Start callbacks may add behaviours that must start in this same step.
    while (m_pendingStarts > 0) {
        bool progressed = false;
        for (std::size_t i = 0; i < m_behaviours.size(); ++i) {
            Behaviour* b = m_behaviours[i];
            if (!b || b->m_started || !b->m_active) continue;
            // Set before the call, so that a Start that throws is not run again and the pending
            // count drops exactly once.
            b->m_started = true;
            --m_pendingStarts;
            progressed = true;
            try {
                b->Start();
            } catch (const std::exception& e) {
                LogCallbackError(*b, "Start", e);
            }
        }
        if (!progressed) break;  // the rest are inactive or disabled
    }
}

// Entries added by a call lie beyond n and wait for a later frame. The reference e must not be
// used after call(), which may grow m_invokes and move it; hence the fresh lookups by index.
void World::RunInvokes() {
    const std::size_t n = m_invokes.size();
    for (std::size_t i = 0; i < n; ++i) {
        InvokeEntry& e = m_invokes[i];
        Behaviour* host = e.host.Get();
        if (e.cancelled || !host) {
            e.cancelled = true;
            continue;
        }
        if (m_time.time + 1e-9 < e.next) continue;
        if (e.rate > 0) {
            e.next += e.rate;
            // Missed repeats are dropped, not caught up. With next at 1.0, a rate of 0.1 and time
            // 1.35, the call is made once and next becomes 1.45 rather than 1.1.
            if (e.next <= m_time.time) e.next = m_time.time + e.rate;
        } else {
            e.cancelled = true;
        }
        // The due time is already used up here: an inactive host misses this turn of a repeating
        // call, and loses a one-shot call altogether.
        if (!host->IsActiveAndEnabled()) continue;
        const Behaviour::Method* method = host->FindMethod(m_invokes[i].method);
        if (!method) continue;
        Behaviour::Method call = *method;  // the method may cancel or re-register itself
        try {
            call();
        } catch (const std::exception& ex) {
            LogCallbackError(*host, m_invokes[i].method.c_str(), ex);
        }
    }
    std::erase_if(m_invokes, [](const InvokeEntry& e) { return e.cancelled; });
}

void World::DeliverMessages() {
    {
        std::lock_guard lock(m_messageMutex);
        if (m_messages.empty()) return;
        // Delivery happens outside the lock, so a receiver may call PostMessage without deadlock;
        // what it posts arrives next frame. Swapping with the emptied scratch vector reuses the
        // storage of both.
        m_messageScratch.swap(m_messages);
    }
    for (PostedMessage& m : m_messageScratch) {
        SceneObject* target = FindObject(m.objectName, false);
        if (!target) {
            Log::Warning("SendMessage: no active object named \"" + m.objectName + "\"");
            continue;
        }
        if (!target->SendMessage(m.method, m.text))
            Log::Warning("SendMessage: \"" + m.objectName + "\" has no receiver for \"" + m.method +
                         "\"");
    }
    m_messageScratch.clear();
}

void World::PostMessage(std::string objectName, std::string method, std::string text) {
    std::lock_guard lock(m_messageMutex);
    m_messages.push_back({std::move(objectName), std::move(method), std::move(text)});
}

// ---------------------------------------------------------------------------------------------
// Frame tasks

void World::StartTask(Behaviour& host, FrameTask task) {
    if (!task.Valid()) return;
    FrameTask::Handle root = task.Raw();
    // Listed before its first step, so that a StopTasks call made during that step finds it. The
    // step runs at once, inside the caller, up to the first suspension.
    m_tasks.push_back(TaskEntry{Handle<Behaviour>(&host), std::move(task), false});
    const std::size_t index = m_tasks.size() - 1;
    ++m_taskLock;
    root.resume();
    --m_taskLock;
    if (root.promise().finished) {
        if (root.promise().error) {
            try {
                std::rethrow_exception(root.promise().error);
            } catch (const std::exception& e) {
                LogCallbackError(host, "frame task", e);
            }
        }
        // Entries move only when the list is compacted, which waits while a task runs: the
        // entry is still at `index`. One that is last (it left nothing running behind it) is
        // dropped at once; a pass over every task for it would make a frame that starts
        // thousands of tasks quadratic.
        if (index + 1 == m_tasks.size()) {
            // Moved out first: its frame's locals may start or stop tasks as they go.
            TaskEntry done = std::move(m_tasks.back());
            // A ResumeTasks pass around this call is not upset: the new entry was added past the
            // count it walks, so popping it leaves the entries still to be visited in place.
            m_tasks.pop_back();
            CompactTasks();
            return;
        }
        m_tasks[index].stopped = true;
        m_tasksDirty = true;
    }
    CompactTasks();
}

// Only marks the entries, since the caller may be one of these coroutines; CompactTasks destroys
// their frames once no task is running.
void World::StopTasks(const Behaviour& host) {
    for (TaskEntry& e : m_tasks) {
        if (e.host.Identity() == &host) {
            e.stopped = true;
            m_tasksDirty = true;
        }
    }
}

void World::ResumeTasks(WaitKind phaseKind) {
    ++m_taskLock;
    const std::size_t n = m_tasks.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (m_tasks[i].stopped) continue;
        Behaviour* host = m_tasks[i].host.Get();
        if (!host) {
            m_tasks[i].stopped = true;
            m_tasksDirty = true;
            continue;
        }
        FrameTask::Handle root = m_tasks[i].task.Raw();
        // A task awaiting another is held up by the innermost one, so its wait decides and it is
        // the one resumed. Completion and errors are still read from the root.
        FrameTask::Handle inner = root;
        while (inner.promise().child) inner = inner.promise().child;
        TaskWait& w = inner.promise().wait;

        bool ready = false;
        try {
            switch (w.kind) {
                case WaitKind::None:
                    ready = phaseKind == WaitKind::NextFrame;
                    break;
                case WaitKind::NextFrame:
                    ready = phaseKind == WaitKind::NextFrame && m_time.frameCount >= w.frame;
                    break;
                case WaitKind::Seconds:
                    // Measured in game time, so a timeScale of 0 holds this wait until the scale
                    // rises again.
                    ready = phaseKind == WaitKind::NextFrame && m_time.time + 1e-9 >= w.until;
                    break;
                case WaitKind::Until:
                    ready = phaseKind == WaitKind::NextFrame && w.predicate();
                    break;
                case WaitKind::EndOfFrame:
                    ready = phaseKind == WaitKind::EndOfFrame && m_time.frameCount >= w.frame;
                    break;
                case WaitKind::FixedStep:
                    ready = phaseKind == WaitKind::FixedStep && m_fixedSteps >= w.frame;
                    break;
            }
        } catch (const std::exception& e) {
            LogCallbackError(*host, "frame task condition", e);
            // A condition that throws ends its task, as it would otherwise be evaluated and fail
            // again each frame.
            m_tasks[i].stopped = true;
            m_tasksDirty = true;
            continue;
        }
        if (!ready) continue;
        // Cleared before resuming, because the coroutine may store its next wait here as it
        // suspends, or be gone altogether.
        w = TaskWait{};
        inner.resume();
        if (root.promise().finished) {
            if (root.promise().error) {
                try {
                    std::rethrow_exception(root.promise().error);
                } catch (const std::exception& e) {
                    LogCallbackError(*host, "frame task", e);
                } catch (...) {
                    LogCallbackError(*host, "frame task", "unknown exception");
                }
            }
            m_tasks[i].stopped = true;
            m_tasksDirty = true;
        }
    }
    --m_taskLock;
    CompactTasks();
}

void World::CompactTasks() {
    // Never while a task runs or the task list is being walked: the running coroutine's frame
    // must outlive its step.
    if (!m_tasksDirty || m_taskLock > 0) return;
    // Reset before any frame is destroyed, so that a destructor that stops more tasks can raise it
    // again for a later pass.
    m_tasksDirty = false;
    // Moving the stopped entries out first keeps m_tasks consistent while coroutine frames are
    // destroyed (their locals may run arbitrary destructors).
    // One pass, keeping the order of the others: thousands of tasks may end in one frame.
    std::vector<TaskEntry> dead;
    // Entries before kept are final. With five entries of which 1 and 3 are stopped, 2 moves to 1
    // and 4 to 2, and the two moved-from entries at the tail are erased.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i].stopped) {
            dead.push_back(std::move(m_tasks[i]));
        } else {
            if (kept != i) m_tasks[kept] = std::move(m_tasks[i]);
            ++kept;
        }
    }
    m_tasks.erase(m_tasks.begin() + static_cast<std::ptrdiff_t>(kept), m_tasks.end());
    dead.clear();
}

// ---------------------------------------------------------------------------------------------
// Repeated invocation

void World::AddInvoke(Behaviour& host, const std::string& method, double delay, double rate) {
    m_invokes.push_back(
        InvokeEntry{Handle<Behaviour>(&host), method, m_time.time + delay, rate, false});
}

// A null method cancels everything the host has scheduled. Entries are only flagged, as RunInvokes
// may be walking the list; it erases them at the end of its pass.
void World::CancelInvokes(const Behaviour& host, const std::string* method) {
    for (InvokeEntry& e : m_invokes)
        if (e.host.Identity() == &host && (!method || e.method == *method)) e.cancelled = true;
}

bool World::IsInvoking(const Behaviour& host, const std::string& method) const {
    return std::any_of(m_invokes.begin(), m_invokes.end(), [&](const InvokeEntry& e) {
        return !e.cancelled && e.host.Identity() == &host && e.method == method;
    });
}

// ---------------------------------------------------------------------------------------------
// Objects and behaviours

void World::AddObject(std::unique_ptr<SceneObject> object) {
    m_objects.push_back(std::move(object));
}

// The slot lets UnregisterBehaviour find the entry without a search, and m_pendingStarts lets
// RunStarts return at once when nothing waits.
void World::RegisterBehaviour(Behaviour& behaviour) {
    behaviour.m_slot = m_behaviours.size();
    m_behaviours.push_back(&behaviour);
    ++m_pendingStarts;
}

void World::UnregisterBehaviour(Behaviour& behaviour, bool endTasks) {
    // A second call does nothing here, because the slot was set to the largest value and fails the
    // range test.
    if (behaviour.m_slot < m_behaviours.size() && m_behaviours[behaviour.m_slot] == &behaviour) {
        m_behaviours[behaviour.m_slot] = nullptr;
        ++m_removedBehaviours;
        if (!behaviour.m_started) --m_pendingStarts;
    }
    behaviour.m_slot = static_cast<std::size_t>(-1);
    if (!endTasks) return;
    StopTasks(behaviour);
    CancelInvokes(behaviour, nullptr);
}

// Moves the survivors forward in order, which keeps the order of updates, and rewrites each slot
// to match. out never passes i, so no entry is overwritten before it is read.
void World::CompactBehaviours() {
    if (m_removedBehaviours == 0) return;
    std::size_t out = 0;
    for (std::size_t i = 0; i < m_behaviours.size(); ++i) {
        if (Behaviour* b = m_behaviours[i]) {
            b->m_slot = out;
            m_behaviours[out++] = b;
        }
    }
    m_behaviours.resize(out);
    m_removedBehaviours = 0;
}

std::vector<SceneObject*> World::Objects() const {
    std::vector<SceneObject*> out;
    out.reserve(m_objects.size());
    for (auto& o : m_objects)
        if (o->IsAlive()) out.push_back(o.get());
    return out;
}

// A linear search: among live objects of the same name, the one created first wins.
SceneObject* World::FindObject(std::string_view name, bool includeInactive) const {
    for (auto& o : m_objects)
        if (o->IsAlive() && o->Name() == name && (includeInactive || o->ActiveInHierarchy()))
            return o.get();
    return nullptr;
}

// Marks the root of the object's hierarchy, because LoadScene looks at the flag on roots alone;
// the whole tree is therefore kept.
void World::DontDestroyOnLoad(SceneObject& object) {
    object.GetTransform().Root().GetSceneObject().m_dontDestroyOnLoad = true;
}

// The roots are collected before any is retired, since callbacks may change m_objects. The old
// scene is freed before build runs, so the new objects are not among those destroyed.
void World::LoadScene(const std::function<void()>& build) {
    std::vector<Handle<SceneObject>> doomed;
    for (auto& o : m_objects)
        if (!o->GetTransform().Parent() && !o->m_dontDestroyOnLoad) doomed.emplace_back(o.get());
    for (auto& h : doomed)
        if (SceneObject* o = h.Get()) RetireObject(*o);
    FreeRetiredObjects();
    if (build) build();
}

}  // namespace engine
