#pragma once
// Response headers as the server sent them: one name/value pair per header line, in the order
// received, duplicates kept. Names keep their letter case; lookups that ignore case are helpers.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

struct Header {
    std::string name;
    std::string value;
    bool operator==(const Header&) const = default;
};

// True when the two names are equal ignoring ASCII letter case.
bool HeaderNameEquals(std::string_view a, std::string_view b);

// Returns the value of the first header named `name` (ASCII case ignored), or none.
std::optional<std::string> FindHeader(const std::vector<Header>& headers, std::string_view name);

// Turns the raw header lines of a transfer into the headers of its last response. A transfer
// that follows redirects or receives an interim "100 Continue" sees several responses; each
// status line starts the list afresh, so only the final response's headers remain. Not
// thread-safe: one collector belongs to one transfer.
class HeaderCollector {
public:
    // Feeds one raw line as the transport delivers it, with or without its CR LF.
    void Feed(std::string_view line);

    const std::vector<Header>& Headers() const { return m_headers; }
    std::vector<Header> Take() { return std::move(m_headers); }

private:
    std::vector<Header> m_headers;
};

}  // namespace http
