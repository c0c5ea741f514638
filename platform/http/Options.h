#pragma once
// Settings of one transfer. A client holds a default set and every request may bring its own.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/Headers.h"

namespace http {

// The setting that bounds a response body read into memory (docs/settings.md), and its default.
inline constexpr std::string_view kMaxBodyBytesKey = "http_max_body_bytes";
inline constexpr std::uint64_t kDefaultMaxBodyBytes = std::uint64_t{64} << 20;
// The setting's value, else the default; throws engine::AppSettingsError for a value that is not
// a positive integer. Any thread.
std::uint64_t MaxBodyBytesSetting();

struct RequestOptions {
    // Longest wait for the connection to be set up; a time-out is a network error.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
    // Longest time for the whole transfer, 0 for none. Large downloads usually want 0 here.
    std::chrono::milliseconds totalTimeout{std::chrono::seconds(30)};
    // A transfer slower than `minSpeedBytes` a second for `minSpeedTime` on end is a network
    // error: a server that stalls or drips after its headers cannot hold a request for ever.
    // 0 in either turns the check off.
    std::uint64_t minSpeedBytes = 0;
    std::chrono::seconds minSpeedTime{0};
    // Redirects followed at most; one more is a network error. 0 follows none: a redirect
    // response is then the final response.
    long maxRedirects = 5;
    // Lower-case URL schemes a request may use, out of "http", "https" and "file". A redirect
    // may only lead to http or https, whatever this list says, so that a server can never make
    // the client read a local file.
    std::vector<std::string> allowedSchemes{"http", "https"};
    // Downloads only: the data goes to a partial file with a fixed name beside the target
    // ("." + file name + ".part"), which a failed transfer keeps; the next download of the
    // same target asks for the rest with a range request and appends it. A server that
    // answers the whole file instead (status 200) gets it written from the start.
    bool resumeDownload = false;
    // Downloads only: the file is flushed to the disk before it is moved into place. A caller
    // that downloads many files and keeps them safe otherwise (a journal) sets false.
    bool flushDownload = true;
    // Longest response body kept in memory (a request's body, a download's error page); one
    // byte more ends the request as a network error. A download into a file is bounded by the
    // length its response declares instead.
    std::uint64_t maxBodyBytes = MaxBodyBytesSetting();
    // Requests other than downloads: the method sent in place of the request's GET or POST
    // (upper-case letters, "PUT", "DELETE", "HEAD", ...), empty for the request's own; header
    // lines sent besides the client's own; and the body sent in place of POST's empty form.
    std::string method;
    std::vector<Header> headers;
    std::optional<std::string> body;
    // Downloads only: the most bytes the whole file may have, 0 for no bound beyond the
    // declared length. A response that declares more, or whose body runs past it, ends as a
    // network error, and its partial file is removed (it is no prefix of the file expected).
    std::uint64_t maxDownloadBytes = 0;
};

// Throws http::Error when the options are out of range (negative times or redirect count, an
// empty or unknown scheme list). Any thread.
void ValidateOptions(const RequestOptions& options);

}  // namespace http
