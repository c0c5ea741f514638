/*
 * Turns raw response header lines into name/value pairs and looks names up without regard to ASCII
 * case. Lines go one at a time, in arrival order, into a collector whose list is the only state: a
 * status line empties it, a folded line extends its last entry, and a header line appends to it.
 */
#include "platform/http/Headers.h"

#include <algorithm>

namespace http {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

bool HeaderNameEquals(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal is given no end for `b` and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

std::optional<std::string> FindHeader(const std::vector<Header>& headers, std::string_view name) {
    for (const Header& header : headers) {
        if (HeaderNameEquals(header.name, name)) return header.value;
    }
    return std::nullopt;
}

void HeaderCollector::Feed(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return;  // the blank line that ends a header block

    if (line.starts_with("HTTP/")) {
        m_headers.clear();
        return;
    }
    // An obsolete folded line continues the previous header's value.
    if (IsBlank(line.front())) {
        // With no header stored yet there is nothing to extend, and back() on an empty vector is
        // undefined.
        if (!m_headers.empty()) {
            std::string_view more = TrimBlanks(line);
            if (!more.empty()) {
                std::string& value = m_headers.back().value;
                if (!value.empty()) value += ' ';
                value += more;
            }
        }
        return;
    }
    // Only the first colon splits, so "Host: a:80" gives the name "Host" and the value "a:80".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return;  // not a header: ignore it
    m_headers.push_back(Header{std::string(line.substr(0, colon)),
                               std::string(TrimBlanks(line.substr(colon + 1)))});
}

}  // namespace http
