/*
 * Splits dotted version texts into numbers and compares them by value; the equality checks build
 * on that comparison and fall back to the raw texts when either side does not parse.
 */
#include "src/launch/UpdateVersion.h"

#include <algorithm>

namespace Orvex {

std::optional<std::vector<long>> ParseVersion(std::string_view version) {
    std::vector<long> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = version.find('.', start);
        if (end == std::string_view::npos) end = version.size();
        std::string_view part = version.substr(start, end - start);
        // The empty check also rejects "", "1..2" and a trailing dot; nine digits keep the value
        // at most 999999999, which fits even a 32-bit long.
        if (part.empty() || part.size() > 9) return std::nullopt;
        long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        parts.push_back(value);
        if (end == version.size()) return parts;
        start = end + 1;
    }
}

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
    auto pa = ParseVersion(a);
    auto pb = ParseVersion(b);
    if (!pa || !pb) return std::nullopt;
    const std::size_t n = std::max(pa->size(), pb->size());
    for (std::size_t i = 0; i < n; ++i) {
        // Padding the shorter version with 0 makes "1.0" against "1.0.1" compare 0 with 1 at the
        // third place, giving -1.
        const long x = i < pa->size() ? (*pa)[i] : 0;
        const long y = i < pb->size() ? (*pb)[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string_view FirstVersionComponent(std::string_view version) {
    return version.substr(0, version.find('.'));
}

bool SameVersion(std::string_view a, std::string_view b) {
    const std::optional<int> order = CompareVersions(a, b);
    return order ? *order == 0 : a == b;
}

bool SameApp(std::string_view a, std::string_view b) {
    // "01.5" and "1.2" yield "01" and "1", which match as numbers.
    return SameVersion(FirstVersionComponent(a), FirstVersionComponent(b));
}

}  // namespace Orvex
