/*
 * Carries one request from its URL to its outcome. The worker first offers it to ReadLocalFile,
 * which answers plain file URLs without curl; otherwise Prepare builds an easy handle, and curl
 * then calls OnHeader and OnData, the latter passing chunks through Receive into memory or the
 * partial file. Every ending goes through End, directly or by way of Finish or Fail. A step that
 * refuses leaves its reason in m_failure and returns false or 0, and Fail prefers that reason to
 * the text it is given.
 */
#include "platform/http/Transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include "platform/engine/Log.h"

namespace http::detail {
namespace {

// Owns the parser handle so that each early return in SchemeOf releases it; curl accepts null in
// the cleanup.
struct UrlHandle {
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup(handle); }
};

// Builds the comma-separated form curl expects for protocol lists: "http" and "https" give
// "http,https".
std::string Join(const std::vector<std::string>& items) {
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty()) joined += ',';
        joined += item;
    }
    return joined;
}

// Progress reports run inside curl's write callback. An exception let through here would reach
// OnData and end the transfer, or, if not a std::exception, unwind through curl's C code; caught
// here, it costs only a log line.
template <typename F>
void RunCallback(const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("HTTP ") + what + " callback failed: " + e.what());
    } catch (...) {
        engine::Log::Error(std::string("HTTP ") + what + " callback failed");
    }
}

}  // namespace

// Cuts the query and fragment first, then the credentials. After the scheme,
// "user:secret@host/a@b?x=1" becomes "host/a@b": the search for '@' stops at the first slash, so
// one in the path stays.
std::string LoggableUrl(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    // Credentials in the authority ("user:secret@host") are left out too.
    const std::size_t authority = url.find("://");
    if (authority != std::string_view::npos) {
        const std::size_t hostEnd = url.find('/', authority + 3);
        const std::size_t at = url.substr(0, hostEnd).rfind('@');
        if (at != std::string_view::npos && at > authority)
            return std::string(url.substr(0, authority + 3)) + std::string(url.substr(at + 1));
    }
    return std::string(url);
}

std::optional<std::string> SchemeOf(const std::string& url) {
    UrlHandle parsed;
    if (parsed.handle == nullptr) return std::nullopt;
    // No guessing: a URL without a scheme is refused rather than taken for http.
    if (curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    // curl allocates this string, so it is copied and then released with curl_free.
    char* scheme = nullptr;
    if (curl_url_get(parsed.handle, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string result(scheme);
    curl_free(scheme);
    return result;
}

Transfer::Transfer(std::shared_ptr<Request> request) : m_request(std::move(request)) {}

Transfer::~Transfer() {
    // The handle goes first because curl keeps only a pointer to the header list and does not copy
    // it.
    if (m_easy != nullptr) curl_easy_cleanup(m_easy);
    if (m_requestHeaders != nullptr) curl_slist_free_all(m_requestHeaders);
}

// Returns true when the request has ended here, whether read or failed; the worker must then not
// call Prepare. False means nothing was touched and curl takes the request. Downloads, POSTs and
// URLs with a query or fragment are left to curl, as is a list without "file", which Prepare then
// refuses.
bool Transfer::ReadLocalFile() {
    const Request& request = *m_request;
    const RequestOptions& options = request.m_options;
    const std::string& url = request.Url();
    constexpr std::string_view kScheme = "file://";
    if (request.GetMethod() != Method::Get || request.m_downloadPath ||
        url.compare(0, kScheme.size(), kScheme) != 0 ||
        url.find_first_of("?#") != std::string::npos ||
        std::find(options.allowedSchemes.begin(), options.allowedSchemes.end(), "file") ==
            options.allowedSchemes.end())
        return false;
    std::string_view rest = std::string_view(url).substr(kScheme.size());
    // Drops nine characters, not ten, to keep the slash: "localhost/tmp/a" becomes "/tmp/a".
    if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return false;  // a host of its own: curl decides
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        const auto hex = [](char c) {
            return c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
        };
        // Needs two more characters after the percent sign. "%41" gives 4 * 16 + 1 = 65, the
        // letter A. "%00" is refused below, since a zero byte would cut the path short when it is
        // passed to open.
        const int high = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
        const int low = high >= 0 ? hex(rest[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) {
            Fail("malformed URL: " + url);
            return true;
        }
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = fd < 0 ? errno : EISDIR;
        if (fd >= 0) ::close(fd);
        Fail("cannot read " + path + ": " + std::generic_category().message(error));
        return true;
    }
    // Checked before the buffer is sized, so a huge file costs no memory. A file of exactly the
    // limit passes.
    if (static_cast<std::uint64_t>(st.st_size) > options.maxBodyBytes) {
        ::close(fd);
        Fail("response body larger than " + std::to_string(options.maxBodyBytes) + " bytes");
        return true;
    }
    Request::Outcome outcome;
    outcome.body.resize(static_cast<std::size_t>(st.st_size));
    std::size_t have = 0;
    // A read may return less than asked for or be interrupted by a signal, so it repeats until the
    // size seen by fstat is reached. Bytes added to the file since then are not read.
    while (have < outcome.body.size()) {
        const ssize_t n = ::read(fd, outcome.body.data() + have, outcome.body.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Fail("cannot read " + path + ": " + std::generic_category().message(error));
            return true;
        }
        if (n == 0) break;  // shorter than it was a moment ago
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    outcome.body.resize(have);
    // The status stays 0 and the headers stay empty, as no server answered.
    End(std::move(outcome), true);
    return true;
}

// Returns false with the reason in m_failure; the worker then calls Fail, which reports it. The
// URL and scheme are checked before the partial file is opened, so a refused request leaves no
// file behind.
bool Transfer::Prepare() {
    const Request& request = *m_request;
    const RequestOptions& options = request.m_options;

    const auto scheme = SchemeOf(request.Url());
    if (!scheme) {
        m_failure = "malformed URL: " + request.Url();
        return false;
    }
    const auto& allowed = options.allowedSchemes;
    if (std::find(allowed.begin(), allowed.end(), *scheme) == allowed.end()) {
        m_failure = "URL scheme not allowed: " + *scheme;
        return false;
    }
    if (request.m_downloadPath) {
        if (options.resumeDownload) {
            if (!m_file.OpenResumable(*request.m_downloadPath, m_failure)) return false;
            // What an earlier transfer left at or past the bound cannot be a prefix to resume.
            const std::uint64_t bound = options.maxDownloadBytes;
            if (bound > 0 && m_file.Size() >= bound && !m_file.Restart(m_failure)) return false;
            // m_offset stays at the point where this transfer begins, while m_received grows with
            // each chunk. With 600 bytes left from before, both start at 600.
            m_offset = m_received = m_file.Size();
        } else if (!m_file.Open(*request.m_downloadPath, m_failure)) {
            return false;
        }
    }

    m_easy = curl_easy_init();
    if (m_easy == nullptr) {
        m_failure = "cannot create a transfer handle";
        return false;
    }
    // With only "file" allowed this list ends up empty, and redirects are then not followed at
    // all.
    std::vector<std::string> redirectable;
    for (const std::string& name : allowed) {
        if (name != "file") redirectable.push_back(name);
    }
    // curl copies string options as they are set, so these locals need not outlive this function.
    // The POST body is the exception: curl keeps only the pointer.
    const std::string protocols = Join(allowed);
    const std::string redirectProtocols = Join(redirectable);
    const bool follow = options.maxRedirects > 0 && !redirectable.empty();

    CURLcode code = CURLE_OK;
    // Keeps the first error and skips every later option, so a single check of code after the last
    // one is enough.
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(m_easy, option, value);
    };
    set(CURLOPT_URL, request.Url().c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_ERRORBUFFER, m_errorBuffer);
    set(CURLOPT_WRITEFUNCTION, &Transfer::OnData);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeout.count()));
    if (options.minSpeedBytes > 0 && options.minSpeedTime.count() > 0) {
        set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.minSpeedBytes));
        set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.minSpeedTime.count()));
    }
    set(CURLOPT_PROTOCOLS_STR, protocols.c_str());
    set(CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    if (follow) {
        set(CURLOPT_MAXREDIRS, options.maxRedirects);
        set(CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols.c_str());
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_USERAGENT, "Orvex");
    // A plain range rather than curl's resume, which fails outright when a server answers the
    // whole file: that answer is taken and written from the start instead.
    const std::string range = std::to_string(m_offset) + "-";
    // With an offset of 600 this asks for "600-", everything from byte 600 to the end.
    if (m_offset > 0) set(CURLOPT_RANGE, range.c_str());
    // A body turns even a GET into a POST, unless options.method names another verb below. The
    // size is given explicitly, so zero bytes within the body are sent too.
    if (options.body) {
        // The options live as long as the request, so curl may read the body in place.
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, options.body->data());
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.body->size()));
    } else if (request.GetMethod() == Method::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDS, "");
        set(CURLOPT_POSTFIELDSIZE, 0L);
    }
    // HEAD needs its own option: sent merely as a custom verb, it would leave curl waiting for a
    // body that never comes.
    if (options.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (!options.method.empty()) {
        set(CURLOPT_CUSTOMREQUEST, options.method.c_str());
    }
    for (const Header& h : options.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // A failed append returns null and leaves the old list intact, so m_requestHeaders is
        // replaced only on success and the destructor can still free it.
        if (curl_slist* grown = curl_slist_append(m_requestHeaders, line.c_str())) {
            m_requestHeaders = grown;
        } else {
            m_failure = "cannot set up the transfer: out of memory";
            return false;
        }
    }
    if (m_requestHeaders != nullptr) set(CURLOPT_HTTPHEADER, m_requestHeaders);
    if (code != CURLE_OK) {
        m_failure = std::string("cannot set up the transfer: ") + curl_easy_strerror(code);
        return false;
    }
    return true;
}

// Returning a count other than the one delivered makes curl stop with a write error, which the
// worker hands to Finish. Exceptions must end here, since they cannot pass through curl's C code.
std::size_t Transfer::OnData(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t bytes = size * count;
    auto* transfer = static_cast<Transfer*>(self);
    try {
        return transfer->Receive(data, bytes) ? bytes : 0;
    } catch (const std::exception& e) {
        transfer->m_failure = std::string("cannot keep the response: ") + e.what();
        return 0;
    }
}

std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t bytes = size * count;
    auto* transfer = static_cast<Transfer*>(self);
    try {
        transfer->m_headers.Feed(std::string_view(data, bytes));
        return bytes;
    } catch (const std::exception& e) {
        transfer->m_failure = std::string("cannot keep the response headers: ") + e.what();
        return 0;
    }
}

// Takes one chunk, into m_body or the partial file. The limits are tested before the chunk is
// stored, so a refused chunk leaves nothing behind. False stops the transfer, with the reason in
// m_failure.
bool Transfer::Receive(const char* data, std::size_t size) {
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    // Remains -1 when the server gives no length, which is why each use first tests for a value
    // above 0.
    curl_off_t announced = -1;
    curl_easy_getinfo(m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // An error page is kept in memory for the caller and never reaches the download file.
    if (!m_file.IsOpen() || status >= 400) {
        const std::uint64_t limit = m_request->m_options.maxBodyBytes;
        // A body announced over the limit is refused before any of it is kept.
        if (m_body.size() + size > limit ||
            (announced > 0 && static_cast<std::uint64_t>(announced) > limit)) {
            m_failure = "response body larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        m_body.insert(m_body.end(), data, data + size);
        return true;
    }
    // Must come before the length checks: when the server sends the whole file, CheckRange sets
    // m_offset back to 0, and the sums below depend on it.
    if (!m_rangeChecked && !CheckRange(status)) return false;
    // Never more than the response declared: a server cannot fill the disk behind a length.
    if (announced > 0 && m_received + size > m_offset + static_cast<std::uint64_t>(announced)) {
        m_failure = "response body longer than its Content-Length of " + std::to_string(announced);
        return false;
    }
    // Nor more than the caller expects, whatever the server declares or leaves undeclared (a
    // chunked body that never ends).
    const std::uint64_t bound = m_request->m_options.maxDownloadBytes;
    // On a resumed download the announced length covers only the rest. With an offset of 600, 500
    // bytes announced and a bound of 1000, the file would reach 1100, so the first chunk is
    // already refused.
    if (bound > 0 &&
        (m_received + size > bound ||
         (announced > 0 && m_offset + static_cast<std::uint64_t>(announced) > bound))) {
        m_failure =
            "the file would be longer than the " + std::to_string(bound) + " bytes expected";
        m_file.Remove();
        return false;
    }
    if (!m_file.Write(data, size, m_failure)) return false;

    m_received += size;
    DownloadProgress progress;
    progress.bytesReceived = m_received;
    if (announced > 0) {
        progress.totalBytes = m_offset + static_cast<std::uint64_t>(announced);
        // Integer division rounds down: 999 of 1000 bytes give 99, not 100.
        progress.percentage =
            static_cast<int>(std::min<std::uint64_t>(100, m_received * 100 / progress.totalBytes));
    }
    if (progress.totalBytes > 0 && m_received >= progress.totalBytes) {
        m_finalProgress = progress;  // reported once the file is in place
    } else {
        Report(progress);
    }
    return true;
}

// Runs once, on the first chunk meant for the file; statuses of 400 and above have been dealt with
// in Receive by then. It decides whether the data continues the old part or replaces it.
bool Transfer::CheckRange(long status) {
    m_rangeChecked = true;
    if (m_offset == 0) return true;
    if (status != 206) {
        // The server sends the whole file: it replaces what an earlier transfer left.
        m_offset = m_received = 0;
        return m_file.Restart(m_failure);
    }
    const auto contentRange = FindHeader(m_headers.Headers(), "Content-Range");
    // The trailing hyphen makes the match exact: for an offset of 600, "bytes 6000-" does not
    // pass.
    const std::string expected = "bytes " + std::to_string(m_offset) + "-";
    if (!contentRange || contentRange->rfind(expected, 0) != 0) {
        m_failure = "the server resumed the download at another offset";
        m_file.Remove();
        return false;
    }
    return true;
}

void Transfer::Report(const DownloadProgress& progress) {
    const auto& onProgress = m_request->m_callbacks.onProgress;
    if (onProgress) RunCallback("download progress", [&] { onProgress(progress); });
}

// The worker has already taken the easy handle out of the multi handle, but this object still owns
// it, so the status can be read here.
void Transfer::Finish(CURLcode code) {
    if (code != CURLE_OK) {
        // The buffer holds curl's detailed message but may be empty; the general text for the code
        // then stands in.
        Fail(m_errorBuffer[0] != '\0' ? m_errorBuffer : curl_easy_strerror(code));
        return;
    }
    Request::Outcome outcome;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &outcome.status);
    outcome.httpError = outcome.status >= 400;
    if (outcome.httpError) outcome.errorText = "HTTP status " + std::to_string(outcome.status);
    if (m_file.IsOpen()) {
        std::string error;
        if (outcome.httpError) {
            // 416: what an earlier transfer left is no prefix of this file; start afresh.
            if (outcome.status == 416) m_file.Remove();
            // Discard keeps a resumable file, so an error such as 503 leaves the earlier part for
            // another try; that is why 416 needs the explicit Remove above.
            m_file.Discard();
        } else if (!m_file.Commit(error, m_request->m_options.flushDownload)) {
            Fail(error);
            return;
        }
    }
    outcome.headers = m_headers.Take();
    outcome.body = std::move(m_body);
    const bool succeeded = !outcome.httpError;
    End(std::move(outcome), succeeded);
}

// Also works on a Transfer that never reached Prepare, as when the worker aborts waiting requests
// or Submit finds the client shut down. The file is dealt with before End, so onComplete sees its
// final state.
void Transfer::Fail(std::string reason) {
    m_file.Discard();
    Request::Outcome outcome;
    outcome.networkError = true;
    // A reason of our own (file error, refused scheme) explains more than curl's follow-up.
    outcome.errorText = !m_failure.empty() ? m_failure : std::move(reason);
    if (outcome.errorText.empty()) outcome.errorText = "transfer failed";
    End(std::move(outcome), false);
}

void Transfer::End(Request::Outcome outcome, bool succeeded) {
    // A second call on the same Transfer does nothing, so the request is not completed twice.
    if (m_ended) return;
    m_ended = true;
    // A failure reaches the caller as a flag and a text; the log says which address and why,
    // without the query, which may carry a player's data.
    if (outcome.networkError || outcome.httpError)
        engine::Log::Warning(std::string("HTTP ") +
                             (!m_request->m_options.method.empty()
                                  ? m_request->m_options.method + " "
                              : m_request->GetMethod() == Method::Post ? "POST "
                                                                       : "GET ") +
                             LoggableUrl(m_request->Url()) + " failed: " + outcome.errorText);
    // The order is fixed: the last progress report, then Complete, which turns the request done,
    // then onComplete, which may therefore read the results.
    if (succeeded && m_finalProgress) Report(*m_finalProgress);
    m_request->Complete(std::move(outcome));
    const auto& onComplete = m_request->m_callbacks.onComplete;
    if (onComplete) RunCallback("download completion", [&] { onComplete(*m_request); });
}

}  // namespace http::detail
