#pragma once
// A fixed set of worker threads running posted work in order of posting. The shared pool has
// eight workers, started on first use; at process exit it finishes the work already posted and
// joins its threads.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Any thread. The work must not throw (an escaping exception is logged and dropped).
    void Post(std::function<void()> work);

    static ThreadPool& Shared();

private:
    void Worker();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace engine
