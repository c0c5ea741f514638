#include "platform/engine/bundle/BundleOpenRequest.h"

#include <stdexcept>

#include "platform/engine/bundle/Bundle.h"

namespace engine {

BundleOpenRequest::BundleOpenRequest(std::string path) : m_path(std::move(path)) {
    // m_path is copied so the worker never reads a member while the main thread may move on.
    m_worker = std::thread([this, path = m_path] {
        try {
            m_bundle = Bundle::Open(path);
        } catch (...) {
            m_error = std::current_exception();
        }
        m_done.store(true, std::memory_order_release);
    });
}

BundleOpenRequest::~BundleOpenRequest() {
    if (m_worker.joinable()) m_worker.join();
}

std::unique_ptr<Bundle> BundleOpenRequest::TakeResult() {
    if (m_taken) throw std::logic_error("bundle open result of " + m_path + " already taken");
    if (m_worker.joinable()) m_worker.join();
    m_taken = true;
    if (m_error) std::rethrow_exception(m_error);
    return std::move(m_bundle);
}

}  // namespace engine
