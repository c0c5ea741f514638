/*
 * Holds the outcome of one transfer and hands it from the completing thread to the readers.
 * Complete stores the outcome before it sets m_done with release order, and the acquire load in
 * IsDone pairs with that, so a thread that sees true also sees the whole outcome. The result
 * accessors go through Checked, which throws until then.
 */
#include "platform/http/Request.h"

#include <utility>

#include "platform/http/Error.h"

namespace http {

Request::Request(Method method, std::string url, RequestOptions options,
                 std::optional<std::filesystem::path> downloadPath, DownloadCallbacks callbacks)
    : m_method(method),
      m_url(std::move(url)),
      m_options(std::move(options)),
      m_downloadPath(std::move(downloadPath)),
      m_callbacks(std::move(callbacks)) {}

Request::~Request() = default;

bool Request::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_waitMutex);
    // The predicate is tested before the first sleep and after each wake-up, so a finished request
    // returns at once and a spurious wake-up does not end the wait.
    return m_waitCondition.wait_for(lock, timeout, [this] { return IsDone(); });
}

void Request::Complete(Outcome outcome) {
    m_outcome = std::move(outcome);
    {
        // Publishing under the wait mutex keeps a waiter from missing the notification.
        std::lock_guard lock(m_waitMutex);
        m_done.store(true, std::memory_order_release);
    }
    m_waitCondition.notify_all();
}

const Request::Outcome& Request::Checked() const {
    if (!IsDone()) throw Error("HTTP request to " + m_url + " is not done yet");
    return m_outcome;
}

bool Request::IsNetworkError() const {
    return Checked().networkError;
}
bool Request::IsHttpError() const {
    return Checked().httpError;
}
long Request::StatusCode() const {
    return Checked().status;
}
const std::vector<std::uint8_t>& Request::Body() const {
    return Checked().body;
}

std::string Request::BodyText() const {
    const auto& body = Checked().body;
    return std::string(body.begin(), body.end());
}

const std::vector<Header>& Request::Headers() const {
    return Checked().headers;
}

std::optional<std::string> Request::FindHeader(std::string_view name) const {
    // The qualification is needed: inside the class, the plain name finds this member and hides
    // the free function.
    return http::FindHeader(Checked().headers, name);
}

const std::string& Request::ErrorText() const {
    return Checked().errorText;
}

}  // namespace http
