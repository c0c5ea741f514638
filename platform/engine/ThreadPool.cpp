#include "platform/engine/ThreadPool.h"

#include <exception>

#include "platform/engine/Log.h"

namespace engine {

ThreadPool::ThreadPool(unsigned threads) {
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Worker(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void ThreadPool::Post(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void ThreadPool::Worker() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) return;  // stopping, and everything posted has run
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Thread pool work failed: ") + e.what());
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(8);
    return pool;
}

}  // namespace engine
