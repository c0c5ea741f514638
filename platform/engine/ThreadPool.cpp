/*
 * Runs posted work on a fixed set of threads. Post queues a function under m_mutex and wakes one
 * worker; Worker takes from the front, runs it unlocked and wakes WaitIdle once nothing is queued
 * or running. The destructor lets the queue drain before joining.
 */
#include "platform/engine/ThreadPool.h"

#include <exception>

#include "platform/engine/Log.h"

namespace engine {

ThreadPool::ThreadPool(unsigned threads, bool awaitedByFrames) : m_awaited(awaitedByFrames) {
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this] { Worker(); });
    if (m_awaited) BackgroundWork::Register(*this);
}

ThreadPool::~ThreadPool() {
    // Unregistering comes first, so that a frame loop no longer waits on a pool that is shutting
    // down.
    if (m_awaited) BackgroundWork::Unregister(*this);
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

void ThreadPool::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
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
            // Counted under the same lock as the removal; otherwise WaitIdle could see an empty
            // queue and no running work while this item had yet to run.
            ++m_running;
        }
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Thread pool work failed: ") + e.what());
        }
        work = nullptr;  // what the work captured goes before the pool reports idle
        {
            std::lock_guard lock(m_mutex);
            --m_running;
            if (m_queue.empty() && m_running == 0) m_idle.notify_all();
        }
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(8);
    return pool;
}

}  // namespace engine
