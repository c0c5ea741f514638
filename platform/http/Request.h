#pragma once
// One HTTP transfer and, once it has ended, its outcome. A request is created by http::Client,
// shared between the caller and the HTTP thread, and kept alive by the HTTP thread until the
// transfer ends, so a caller may drop its reference at any time.
//
// Threads: IsDone, WaitFor, Url and GetMethod may be called from any thread at any time. The
// result accessors may be called from any thread once IsDone() has returned true on that thread
// (the outcome is then immutable); calling them earlier throws http::Error.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/Download.h"
#include "platform/http/Headers.h"
#include "platform/http/Options.h"

namespace http {

namespace detail {
class Transfer;
}

enum class Method { Get, Post };

class Request {
public:
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    ~Request();

    const std::string& Url() const { return m_url; }
    Method GetMethod() const { return m_method; }
    // True for a request made by Client::Download.
    bool IsDownload() const { return m_downloadPath.has_value(); }

    // True once the transfer has ended, successfully or not. Never blocks; this is what the
    // main thread polls once per frame.
    bool IsDone() const noexcept { return m_done.load(std::memory_order_acquire); }
    // Blocks until the request is done or `timeout` has passed; returns IsDone(). For worker
    // threads and tests; never call it on the main thread of a frame loop or on the HTTP thread.
    bool WaitFor(std::chrono::milliseconds timeout) const;

    // The transfer did not complete: refused or failed connection, time-out, too many
    // redirects, a scheme that is not allowed, a file that cannot be read or written, or the
    // client shutting down. The status and body are then meaningless.
    bool IsNetworkError() const;
    // A response arrived with a status of 400 or more.
    bool IsHttpError() const;
    // The status of the final response; 0 without one (network errors, file:// reads).
    long StatusCode() const;
    // The body of the final response. A download keeps its body only for an HTTP error; on
    // success the data is in the file.
    const std::vector<std::uint8_t>& Body() const;
    // The body as text, the bytes unchanged.
    std::string BodyText() const;
    // The final response's headers in the order received (see Headers.h).
    const std::vector<Header>& Headers() const;
    // The first header of that name, ignoring letter case; none when absent.
    std::optional<std::string> FindHeader(std::string_view name) const;
    // Why the request failed; empty on success.
    const std::string& ErrorText() const;

private:
    friend class Client;
    friend class detail::Transfer;

    struct Outcome {
        bool networkError = false;
        bool httpError = false;
        long status = 0;
        std::vector<std::uint8_t> body;
        std::vector<Header> headers;
        std::string errorText;
    };

    Request(Method method, std::string url, RequestOptions options,
            std::optional<std::filesystem::path> downloadPath, DownloadCallbacks callbacks);

    // Records the outcome and turns the request done; called once, on the HTTP thread (or on
    // the caller's thread for a request refused by a client that has shut down).
    void Complete(Outcome outcome);
    const Outcome& Checked() const;

    const Method m_method;
    const std::string m_url;
    const RequestOptions m_options;
    const std::optional<std::filesystem::path> m_downloadPath;
    const DownloadCallbacks m_callbacks;

    Outcome m_outcome;  // written once before m_done turns true, read-only afterwards
    std::atomic<bool> m_done{false};
    mutable std::mutex m_waitMutex;
    mutable std::condition_variable m_waitCondition;
};

}  // namespace http
