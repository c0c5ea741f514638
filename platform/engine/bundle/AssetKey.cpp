/*
 * Derives bundle keys and asset names from request paths by plain byte operations, with LowerAscii
 * as the one case rule under both lower-casing and comparison.
 */
#include "platform/engine/bundle/AssetKey.h"

namespace engine {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

bool EndsWithBundleExtension(std::string_view text) {
    // The size test comes first so that the subtraction cannot wrap round on a text shorter than
    // the extension.
    return text.size() >= kBundleExtension.size() &&
           AsciiEqualsIgnoreCase(text.substr(text.size() - kBundleExtension.size()),
                                 kBundleExtension);
}

std::string AssetKeyOf(std::string_view requestPath) {
    std::string key = AsciiLower(requestPath);
    if (!EndsWithBundleExtension(key)) key += kBundleExtension;
    return key;
}

std::string AssetNameOf(std::string_view requestPath) {
    std::string_view segment = requestPath;
    // The directory part goes first, so a dot in it is never taken for an extension: "v1.2/icon"
    // gives "icon", and "ui/a.b.png" gives "a.b".
    if (auto slash = segment.rfind('/'); slash != std::string_view::npos) {
        segment.remove_prefix(slash + 1);
    }
    if (auto dot = segment.rfind('.'); dot != std::string_view::npos) {
        segment = segment.substr(0, dot);
    }
    return std::string(segment);
}

}  // namespace engine
