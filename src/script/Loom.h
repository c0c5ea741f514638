#pragma once
// The main-thread dispatcher: any thread may queue a callback (at once or after a delay) and the
// dispatcher runs it on the main thread in its per-frame step; RunAsync runs work on the thread
// pool, at most maxThreads items at a time. Created on the main thread (Initialize) during
// start-up, before any worker can queue work.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "src/core/Value.h"

class Loom : public engine::Behaviour {
public:
    using Action = std::function<void(const Orvex::Value&)>;

    static inline int maxThreads = 8;
    static int NumThreads() { return numThreads.load(); }

    // The dispatcher, created on first use on the main thread; none after it was disabled.
    static Loom* Current();
    static void Initialize();

    // Any thread. On the main thread the dispatcher is created on first use; a worker that finds
    // none (never started, or disabled) drops the item with an error line.
    static void QueueOnMainThread(Action taction, Orvex::Value tparam = {});
    // `time` seconds of game time from now; reads the frame clock, so main thread only for a
    // non-zero delay (workers use the immediate form).
    static void QueueOnMainThread(Action taction, Orvex::Value tparam, float time);

    // Waits while maxThreads items run (woken when one ends, and looking again every 100 ms),
    // then runs `a` on the thread pool. An exception in `a` is logged. Returns nothing.
    static void RunAsync(std::function<void()> a);
    // Callers of RunAsync waiting for a place now. Any thread.
    static int Waiting() { return waiting.load(); }

    const char* TypeName() const override { return "Loom"; }

    // Forgets the dispatcher; for tests that build several worlds in one process.
    static void ResetForTesting();

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    struct NoDelayedQueueItem {
        Action action;
        Orvex::Value param;
    };
    struct DelayedQueueItem {
        float time;
        Action action;
        Orvex::Value param;
    };

    static bool TryClaimPlace();
    static void RunAction(const std::function<void()>& action);
    static void RunItems(std::vector<NoDelayedQueueItem>& items);

    struct Places {
        std::mutex mutex;
        std::condition_variable freed;
    };
    static Places& ThePlaces();

    static inline std::atomic<int> numThreads{0};
    static inline std::atomic<int> waiting{0};
    static inline std::atomic<Loom*> _current{nullptr};
    static inline bool initialized = false;

    std::mutex m_actionsLock;
    std::vector<NoDelayedQueueItem> _actions;
    std::mutex m_delayedLock;
    std::vector<DelayedQueueItem> _delayed;
    std::vector<DelayedQueueItem> _currentDelayed;
    std::vector<NoDelayedQueueItem> _currentActions;
    std::vector<NoDelayedQueueItem> m_dueDelayed;
};
