#pragma once
// For threads that give no signal to wait on (a device's thread, Loom's waiters): a test looks at
// its condition until it holds, and a thread that stops must fail the test, not hang it.

#include <chrono>
#include <thread>

namespace orvex_test {

// Looks at `done` until it holds; false once `limit` has passed.
template <class Pred>
bool Eventually(Pred done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace orvex_test
