#pragma once
// An asynchronous bundle open: reads and indexes the file on its own thread. The main thread
// polls IsDone() once per frame and then takes the result. Destroying the request waits for the
// thread (and drops a bundle that nobody took).

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace engine {

class Bundle;

class BundleOpenRequest {
public:
    // Starts the open of `path` at once.
    explicit BundleOpenRequest(std::string path);
    ~BundleOpenRequest();
    BundleOpenRequest(const BundleOpenRequest&) = delete;
    BundleOpenRequest& operator=(const BundleOpenRequest&) = delete;

    const std::string& Path() const { return m_path; }
    // True once the open has finished, successfully or not. Any thread.
    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    // Waits for the open if it is still running, then hands over the bundle (the caller owns
    // it) or throws the open's error (BundleError naming the file). Valid once; a second call
    // throws std::logic_error. Main thread.
    std::unique_ptr<Bundle> TakeResult();

private:
    std::string m_path;
    std::unique_ptr<Bundle> m_bundle;  // written by the worker before m_done is set
    std::exception_ptr m_error;        // likewise
    std::atomic<bool> m_done{false};
    bool m_taken = false;
    std::thread m_worker;
};

}  // namespace engine
