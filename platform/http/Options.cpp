#include "platform/http/Options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/http/Error.h"

namespace http {

void ValidateOptions(const RequestOptions& options) {
    if (options.connectTimeout.count() < 0 || options.totalTimeout.count() < 0) {
        throw Error("HTTP time-outs must not be negative");
    }
    if (options.maxRedirects < 0) throw Error("HTTP redirect limit must not be negative");
    if (options.allowedSchemes.empty()) throw Error("HTTP options allow no URL scheme");
    static constexpr std::array<std::string_view, 3> kKnown{"http", "https", "file"};
    for (const std::string& scheme : options.allowedSchemes) {
        if (std::find(kKnown.begin(), kKnown.end(), scheme) == kKnown.end()) {
            throw Error("unsupported URL scheme in HTTP options: \"" + scheme + "\"");
        }
    }
}

}  // namespace http
