#pragma once
// An asynchronous bundle open: reads and indexes the file on a worker of the bundle open pool
// (a bounded pool, awaited by repeatable frame loops; see ThreadPool.h). The main thread polls
// IsDone() once per frame and then takes the result. Destroying the request never waits: an
// open still running finishes on its worker and its bundle is dropped there.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Bundle;
class ThreadPool;

class BundleOpenRequest {
public:
    // Posts the open of `path` to the pool at once.
    explicit BundleOpenRequest(std::string path);
    ~BundleOpenRequest();
    BundleOpenRequest(const BundleOpenRequest&) = delete;
    BundleOpenRequest& operator=(const BundleOpenRequest&) = delete;

    const std::string& Path() const { return m_path; }
    // True once the open has finished, successfully or not. Any thread.
    bool IsDone() const;
    // Waits for the open if it is still running, then hands over the bundle (the caller owns
    // it) or throws the open's error (BundleError naming the file). Valid once; a second call
    // throws std::logic_error. Main thread.
    std::unique_ptr<Bundle> TakeResult();

    // The pool the opens run on: `bundle_open_threads` workers (docs/settings.md), started on
    // first use.
    static ThreadPool& Pool();
    // How many opens have been posted in this process (for tests and tools). Any thread.
    static std::uint64_t PostedCount();

private:
    struct State;
    std::string m_path;
    std::shared_ptr<State> m_state;  // shared with the posted work
    bool m_taken = false;
};

}  // namespace engine
