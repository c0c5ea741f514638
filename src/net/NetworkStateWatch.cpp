/*
 * Polls a source from one background thread and passes on changed states. Start takes the baseline
 * on the caller's thread, Run compares against it, and Stop sets a flag, wakes the wait and joins.
 */
#include "src/net/NetworkStateWatch.h"

#include <utility>

void NetworkStateWatch::Start(std::chrono::milliseconds period, Source source, Changed changed) {
    Stop();
    const std::int32_t first = source();
    std::lock_guard lock(m_mutex);
    m_source = std::move(source);
    m_changed = std::move(changed);
    m_last = first;
    m_stop = false;
    m_thread = std::thread([this, period] { Run(period); });
}

void NetworkStateWatch::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

std::int32_t NetworkStateWatch::Last() const {
    std::lock_guard lock(m_mutex);
    return m_last;
}

void NetworkStateWatch::Run(std::chrono::milliseconds period) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_wake.wait_for(lock, period, [this] { return m_stop; })) return;
        // The source may make a system call: not under the lock, so Stop never waits for it
        // longer than one look.
        Source source = m_source;
        lock.unlock();
        const std::int32_t state = source();
        lock.lock();
        // Stop may have set the flag during the unlocked look; that late state is then discarded.
        if (m_stop) return;
        if (state == m_last) continue;
        m_last = state;
        // Runs with m_mutex held, so the callback must not call Last, Start or Stop.
        m_changed(state);
    }
}
