#pragma once
// The HTTP client: GET, POST and downloads into files, all run by one thread of the client's
// own so that no transfer ever blocks the caller. The thread starts with the first request and
// ends with Shutdown() or the destructor; requests still pending then end as network errors.
//
// Threads: every member may be called from any thread, except that Shutdown() and the
// destructor must not run on the HTTP thread itself (from a download callback).

#include <filesystem>
#include <memory>
#include <string>

#include "platform/http/Download.h"
#include "platform/http/Options.h"
#include "platform/http/Request.h"

namespace http {

class Client {
public:
    // `defaults` are used by the calls that take no options; throws http::Error when they are
    // out of range.
    explicit Client(RequestOptions defaults = {});
    // Shuts down (see Shutdown).
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    const RequestOptions& Defaults() const { return m_defaults; }

    // Starts a GET of `url`. Returns the request, shared with the HTTP thread, which keeps it
    // alive until it is done. Failures (bad URL, scheme not allowed, ...) are reported on the
    // request, never thrown; only options out of range throw http::Error.
    std::shared_ptr<Request> Get(std::string url);
    std::shared_ptr<Request> Get(std::string url, const RequestOptions& options);
    // The same, with `onComplete` called once on the HTTP thread when the request is done
    // (the rules of DownloadCallbacks::onComplete hold): a caller can chain the next request
    // without waiting for its own thread to look.
    std::shared_ptr<Request> Get(std::string url, const RequestOptions& options,
                                 std::function<void(const Request&)> onComplete);

    // Starts a POST of an empty form body to `url`; otherwise as Get.
    std::shared_ptr<Request> Post(std::string url);
    std::shared_ptr<Request> Post(std::string url, const RequestOptions& options);

    // Starts a GET of `url` whose body goes into `file`. The data is written to a new
    // temporary file in the same directory, which replaces `file` only when the transfer has
    // succeeded (no network error, no HTTP error); on failure it is removed, so `file` is never
    // left torn. Missing directories are not created (that is a failure). The callbacks run on
    // the HTTP thread (see Download.h).
    std::shared_ptr<Request> Download(std::string url, std::filesystem::path file,
                                      DownloadCallbacks callbacks);
    std::shared_ptr<Request> Download(std::string url, std::filesystem::path file,
                                      DownloadCallbacks callbacks, const RequestOptions& options);

    // At most `limit` transfers run at once (0: no limit, the default); further requests wait
    // in the client's queue, in the order they were made, and start on the HTTP thread as
    // earlier ones end.
    void SetTransferLimit(std::size_t limit);

    // Ends every transfer handed over before the call, running or waiting, as a network error
    // ("HTTP transfer cancelled"), with its download callbacks run on the HTTP thread as for
    // any end; a request made while the HTTP thread takes the cancel may end with them. The
    // client stays usable. Any thread; returns at once.
    void CancelAll();

    // Stops the HTTP thread and waits for it: every transfer in flight or queued ends as a
    // network error ("HTTP client shut down"), with its download callbacks run, before this
    // returns. Requests made afterwards end at once, the same way, on the caller's thread.
    // Idempotent. Throws http::Error when called on the HTTP thread.
    void Shutdown();

private:
    class Worker;

    std::shared_ptr<Request> Submit(Method method, std::string url, const RequestOptions& options,
                                    std::optional<std::filesystem::path> file,
                                    DownloadCallbacks callbacks);

    const RequestOptions m_defaults;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace http
