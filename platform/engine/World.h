#pragma once
// The world: every scene object, the frame loop, the clocks and the application state. One
// world is current at a time (the runner's, or a test's); creating a World makes it current and
// destroying it restores the previous one, so tests build independent worlds.
//
// One frame (RunFrame), in this order:
//   0. with SetAwaitBackgroundWork: wait until the background work handed over so far is done
//   1. clocks: read the clock, derive delta and game time (scaled, capped)
//   2. key events fed since the last frame take effect; messages posted from other threads
//      (PostMessage) are delivered
//   3. fixed steps, as many as game time calls for: FixedUpdate, then tasks waiting for it
//   4. Start of every active, enabled behaviour that has not started (also ones added by Start)
//   5. Update of every started, active and enabled behaviour, in the order they were added
//   6. frame tasks whose wait is over (next frame, seconds, conditions, nested tasks)
//   7. repeated invocations that are due
//   8. LateUpdate
//   9. end of frame: tasks waiting for it
//  10. deferred destruction (World::Destroy) of objects and components
// A behaviour added during a frame has not started: it gets Start in step 4 of the next frame
// (or of this one, if it was added before step 4) before its first Update. No allocation
// happens per frame beyond what callbacks do.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/Input.h"
#include "platform/engine/Object.h"
#include "platform/engine/Time.h"

namespace engine {

class Behaviour;
class Component;
class SceneObject;
class Transform;

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current world; calling it with none is a programming error (aborts with a message).
    static World& Current();
    static World* CurrentOrNull();
    // True on the thread that created this world: the main thread, which alone runs frames and
    // touches scene objects.
    bool OnMainThread() const { return std::this_thread::get_id() == m_mainThread; }

    // The world starts with a manual clock; the runner may give it another. Not owned.
    ManualClock& GetManualClock() { return m_manualClock; }
    void SetClock(const Clock* clock);

    // Repeatable frames: each frame first waits for the background sources (bundle opens,
    // HTTP transfers; BackgroundWork.h) to finish the work handed to them before it, so that
    // what completes off the main thread is seen at the same frame in every run. The runner's
    // --fast and the tests turn it on; off by default.
    void SetAwaitBackgroundWork(bool on) { m_awaitBackground = on; }
    bool AwaitsBackgroundWork() const { return m_awaitBackground; }

    void RunFrame();
    // Runs frames until `count` frames ran or Application::Quit was asked for. With the manual
    // clock each frame first advances it by `step` seconds.
    void RunFrames(int count, double step = 1.0 / 60.0);

    const TimeState& GetTime() const { return m_time; }
    // Read from the clock now, not quantised to frames.
    double RealtimeSinceStartup() const { return m_clock->Now() - m_startClock; }
    TimeState& MutableTime() { return m_time; }
    ApplicationState& GetApplication() { return m_application; }
    InputState& GetInput() { return m_input; }
    std::shared_ptr<class Camera> mainCamera;  // Camera::main(), made on first use
    long long FrameCount() const { return m_time.frameCount; }
    long long FixedStepCount() const { return m_fixedSteps; }
    bool InEndOfFrame() const { return m_phase == Phase::EndOfFrame; }

    // Destroys an object (a scene object with its children and components, or one component)
    // at the end of the current frame (step 10). The object stays usable until then.
    void Destroy(Object& object);
    // Destroys at once: OnDisable / OnDestroy run now and handles read as null on return.
    void DestroyImmediate(Object& object);
    void DontDestroyOnLoad(SceneObject& object);
    // Destroys every root object not kept across loads (and their children), then builds the
    // new scene with `build`.
    void LoadScene(const std::function<void()>& build);

    // Queues a message for `method` of the object named `objectName`, delivered on the main
    // thread at the start of the next frame through SceneObject::SendMessage. Any thread.
    void PostMessage(std::string objectName, std::string method, std::string text);

    // Bumped whenever the hierarchy changes shape: a transform gets another parent or another
    // place among its siblings, or a scene object is destroyed. A holder of raw transform or
    // scene object pointers that saw the same generation knows they all still hold, without
    // checking each one's handle.
    std::uint64_t HierarchyGeneration() const { return m_hierarchyGeneration; }

    // Every live scene object in creation order.
    std::vector<SceneObject*> Objects() const;
    SceneObject* FindObject(std::string_view name, bool includeInactive) const;

private:
    std::thread::id m_mainThread = std::this_thread::get_id();
    friend class SceneObject;
    friend class Behaviour;
    friend class Transform;

    enum class Phase {
        Idle,
        Messages,
        Fixed,
        Start,
        Update,
        Tasks,
        Invokes,
        LateUpdate,
        EndOfFrame,
        Destroy
    };

    struct TaskEntry {
        Handle<Behaviour> host;
        FrameTask task;
        bool stopped = false;
    };
    struct InvokeEntry {
        Handle<Behaviour> host;
        std::string method;
        double next = 0;
        double rate = 0;
        bool cancelled = false;
    };
    struct PostedMessage {
        std::string objectName, method, text;
    };

    void AddObject(std::unique_ptr<SceneObject> object);
    void RegisterBehaviour(Behaviour& behaviour);
    // With `endTasks` false the caller stops the behaviour's tasks and invocations itself.
    void UnregisterBehaviour(Behaviour& behaviour, bool endTasks = true);
    void StartTask(Behaviour& host, FrameTask task);
    void StopTasks(const Behaviour& host);
    void AddInvoke(Behaviour& host, const std::string& method, double delay, double rate);
    void CancelInvokes(const Behaviour& host, const std::string* method);
    bool IsInvoking(const Behaviour& host, const std::string& method) const;

    void DeliverMessages();
    void RunFixedSteps();
    void RunStarts();
    void ResumeTasks(WaitKind kind);
    void RunInvokes();
    void RunDeferredDestruction();
    void CompactBehaviours();
    void CompactTasks();
    void DestroyObjectNow(SceneObject& object);
    // Runs the subtree's OnDisable and OnDestroy, detaches it and marks it destroyed; its
    // memory goes with the next FreeRetiredObjects, which frees every retired object in one
    // pass, so that destroying many objects stays linear.
    void RetireObject(SceneObject& object);
    void FreeRetiredObjects();
    // Inside a batch (the end of frame's destruction of everything Destroy queued), retired
    // objects stay in their parents' child lists and their tasks and invocations stay listed
    // until EndRetireBatch, which detaches and cancels them all in one pass each, then frees:
    // one pass per object over a parent of 100,000 children, or over every task, would make
    // destroying many objects quadratic. Nothing is freed while a batch is open.
    void BeginRetireBatch() { ++m_retireBatch; }
    void EndRetireBatch();
    void CancelWorkOf(std::vector<const Behaviour*>& behaviours);
    void DestroyComponentNow(Component& component);
    void CallOnDisable(Behaviour& b);
    template <void (Behaviour::*Callback)(), unsigned char Unused>
    void RunBehaviours(const char* name);

    World* m_previous = nullptr;
    ManualClock m_manualClock;
    const Clock* m_clock = &m_manualClock;
    double m_startClock = 0;
    double m_lastClock = 0;
    TimeState m_time;
    ApplicationState m_application;
    InputState m_input;
    long long m_fixedSteps = 0;
    Phase m_phase = Phase::Idle;
    bool m_awaitBackground = false;
    std::uint64_t m_hierarchyGeneration = 0;

    std::vector<std::unique_ptr<SceneObject>> m_objects;
    bool m_retired = false;                             // objects were retired and not freed yet
    int m_retireBatch = 0;                              // open retire batches
    std::vector<Transform*> m_batchParents;             // parents of batch-retired roots
    std::vector<const Behaviour*> m_batchUnregistered;  // their behaviours
    std::vector<Behaviour*> m_behaviours;  // null where one was removed; compacted each frame
    std::size_t m_removedBehaviours = 0;
    std::size_t m_pendingStarts = 0;
    std::vector<TaskEntry> m_tasks;
    bool m_tasksDirty = false;
    int m_taskLock = 0;
    std::vector<InvokeEntry> m_invokes;
    std::vector<Handle<Object>> m_pendingDestroy;
    std::vector<Handle<Object>> m_destroyScratch;

    std::mutex m_messageMutex;
    std::vector<PostedMessage> m_messages;
    std::vector<PostedMessage> m_messageScratch;
};

}  // namespace engine
