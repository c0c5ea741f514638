#pragma once
// Looks at the network state on a thread of its own at a set period and reports each change,
// so that the main thread never makes the system call and a game hears of a network that came
// back instead of polling for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class NetworkStateWatch {
public:
    using Source = std::function<std::int32_t()>;
    using Changed = std::function<void(std::int32_t state)>;

    NetworkStateWatch() = default;
    ~NetworkStateWatch() { Stop(); }
    NetworkStateWatch(const NetworkStateWatch&) = delete;
    NetworkStateWatch& operator=(const NetworkStateWatch&) = delete;

    // Takes the state once now (no report for it), then every `period` on the watch thread;
    // `changed` is called on that thread with each state that differs from the last one.
    // Restarts a running watch. Any thread but the watch's own.
    void Start(std::chrono::milliseconds period, Source source, Changed changed);
    // Ends the watch; no report after it returns.
    void Stop();
    // The state last taken.
    std::int32_t Last() const;

private:
    void Run(std::chrono::milliseconds period);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    Source m_source;
    Changed m_changed;
    std::int32_t m_last = 0;
    std::thread m_thread;
};
