/*
 * Supplies the default body limit and rejects option values the transfer code cannot act on.
 * Client runs ValidateOptions on its defaults and again in Submit, before the request is created,
 * so a bad value throws to the caller instead of ending as a network error.
 */
#include "platform/http/Options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/engine/AppSettings.h"
#include "platform/http/Error.h"

namespace http {

std::uint64_t MaxBodyBytesSetting() {
    // Current() may return null; a default-constructed object then takes its place, so the lookup
    // and its fallback run the same way.
    const engine::AppSettings environmentOnly;
    const engine::AppSettings* settings = engine::AppSettings::Current();
    return (settings ? settings : &environmentOnly)
        ->GetPositiveOr(kMaxBodyBytesKey, kDefaultMaxBodyBytes);
}

void ValidateOptions(const RequestOptions& options) {
    if (options.connectTimeout.count() < 0 || options.totalTimeout.count() < 0 ||
        options.minSpeedTime.count() < 0) {
        throw Error("HTTP time-outs must not be negative");
    }
    if (options.maxRedirects < 0) throw Error("HTTP redirect limit must not be negative");
    if (options.allowedSchemes.empty()) throw Error("HTTP options allow no URL scheme");
    if (options.maxBodyBytes == 0) throw Error("HTTP body limit must be at least one byte");
    // An empty method passes, which leaves the request's own GET or POST in force; "Put" fails at
    // its "u".
    for (const char c : options.method) {
        if (c < 'A' || c > 'Z') throw Error("HTTP method \"" + options.method + "\" is not a word");
    }
    // A line break in a header would let the value write headers (or a body) of its own.
    for (const Header& h : options.headers) {
        if (h.name.empty() || h.name.find_first_of(":\r\n \t") != std::string::npos)
            throw Error("HTTP header name \"" + h.name + "\" is not a token");
        if (h.value.find_first_of("\r\n") != std::string::npos)
            throw Error("HTTP header " + h.name + " holds a line break");
    }
    static constexpr std::array<std::string_view, 3> kKnown{"http", "https", "file"};
    for (const std::string& scheme : options.allowedSchemes) {
        // The match is exact, so "HTTP" is refused.
        if (std::find(kKnown.begin(), kKnown.end(), scheme) == kKnown.end()) {
            throw Error("unsupported URL scheme in HTTP options: \"" + scheme + "\"");
        }
    }
}

}  // namespace http
