#pragma once
// A fixed set of worker threads running posted work in order of posting. The shared pool has
// eight workers, started on first use; at process exit it finishes the work already posted and
// joins its threads.
//
// A pool made with `awaitedByFrames` registers as a background source (BackgroundWork.h): a
// repeatable frame loop then waits for its work before each frame. Only work that never waits
// for the main thread may go to such a pool.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/BackgroundWork.h"

namespace engine {

class ThreadPool final : public BackgroundSource {
public:
    explicit ThreadPool(unsigned threads, bool awaitedByFrames = false);
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Any thread. The work must not throw (an escaping exception is logged and dropped).
    void Post(std::function<void()> work);
    // Blocks until nothing is queued or running. Not on one of the pool's own workers.
    void WaitIdle() override;
    unsigned Threads() const { return static_cast<unsigned>(m_threads.size()); }

    static ThreadPool& Shared();

private:
    void Worker();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    unsigned m_running = 0;
    bool m_stopping = false;
    bool m_awaited = false;
    std::vector<std::thread> m_threads;
};

}  // namespace engine
