#pragma once
// One request's life on the HTTP thread: the curl handle set up from the request's options,
// the data and header callbacks, the partial download file and the final outcome. Owned and
// used only by the HTTP thread; it holds the request, which keeps the request alive until it
// is done.

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/Download.h"
#include "platform/http/Headers.h"
#include "platform/http/PartialFile.h"
#include "platform/http/Request.h"

namespace http::detail {

// `url` as a log line may show it: without its query and fragment, and without credentials.
std::string LoggableUrl(std::string_view url);

// The lower-case scheme of an absolute URL, or none when the URL cannot be parsed or has none.
std::optional<std::string> SchemeOf(const std::string& url);

class Transfer {
public:
    explicit Transfer(std::shared_ptr<Request> request);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // A GET of an allowed file:// URL naming a local path is read here and now, without curl
    // (whose set-up costs more than reading a small file): returns true once the request has
    // ended, successfully or not; false leaves the request to Prepare.
    bool ReadLocalFile();
    // Checks the URL against the allowed schemes, opens the download file and sets up the curl
    // handle. Returns false when the transfer cannot start; Fail() then ends it.
    bool Prepare();
    // The handle to add to the multi interface; valid after a successful Prepare.
    CURL* Easy() const { return m_easy; }

    // Ends the transfer with curl's result: records the outcome, puts a download into place or
    // removes it, completes the request and runs the completion callback.
    void Finish(CURLcode code);
    // Ends the transfer as a network error with `reason`, or with the reason Prepare found.
    void Fail(std::string reason = {});

private:
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    bool Receive(const char* data, std::size_t size);
    void Report(const DownloadProgress& progress);
    // On the first data of a resumed download: whether the response continues at the offset
    // asked for (206 with a matching Content-Range), restarting the file for a whole answer.
    bool CheckRange(long status);
    void End(Request::Outcome outcome, bool succeeded);

    std::shared_ptr<Request> m_request;
    CURL* m_easy = nullptr;
    curl_slist* m_requestHeaders = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    std::string m_failure;  // our own reason for stopping, which outranks curl's
    HeaderCollector m_headers;
    std::vector<std::uint8_t> m_body;
    PartialFile m_file;
    std::uint64_t m_received = 0;
    std::uint64_t m_offset = 0;  // bytes a resumed download already had
    bool m_rangeChecked = false;
    std::optional<DownloadProgress> m_finalProgress;
    bool m_ended = false;
};

}  // namespace http::detail
