/*
 * Runs a bundle open on a pool worker and passes the outcome back through a state block shared by
 * the request and the posted work. The worker stores a bundle or an exception and wakes a waiting
 * taker, which receives the bundle or has the exception rethrown on its own thread.
 */
#include "platform/engine/bundle/BundleOpenRequest.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "platform/engine/AppSettings.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleLimits.h"

namespace engine {

struct BundleOpenRequest::State {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::unique_ptr<Bundle> bundle;
    std::exception_ptr error;
};

namespace {
std::atomic<std::uint64_t> g_posted{0};
}  // namespace

std::uint64_t BundleOpenRequest::PostedCount() {
    return g_posted.load();
}

ThreadPool& BundleOpenRequest::Pool() {
    static ThreadPool pool(static_cast<unsigned>(BundleLimits::Current().openThreads), true);
    return pool;
}

BundleOpenRequest::BundleOpenRequest(std::string path)
    : m_path(std::move(path)), m_state(std::make_shared<State>()) {
    g_posted.fetch_add(1);
    // The work captures copies of the state pointer and the path, not `this`, so it can outlive
    // the request.
    Pool().Post([state = m_state, path = m_path] {
        std::unique_ptr<Bundle> bundle;
        std::exception_ptr error;
        try {
            bundle = Bundle::Open(path);
        } catch (...) {
            error = std::current_exception();
        }
        // Locked after the open has ended, so IsDone() is not held up while the file is read.
        std::lock_guard lock(state->mutex);
        state->bundle = std::move(bundle);
        state->error = error;
        state->done = true;
        state->finished.notify_all();
    });
}

BundleOpenRequest::~BundleOpenRequest() = default;

bool BundleOpenRequest::IsDone() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

std::unique_ptr<Bundle> BundleOpenRequest::TakeResult() {
    if (m_taken) throw std::logic_error("bundle open result of " + m_path + " already taken");
    std::unique_lock lock(m_state->mutex);
    m_state->finished.wait(lock, [this] { return m_state->done; });
    // Set before the rethrow, so a failed open counts as taken too.
    m_taken = true;
    if (m_state->error) std::rethrow_exception(m_state->error);
    return std::move(m_state->bundle);
}

}  // namespace engine
