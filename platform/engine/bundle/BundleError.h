#pragma once
// Errors of the bundle layer: unreadable or malformed bundle files and asset data, and texts
// (scene templates, materials) that do not parse. Every message names the file or asset at fault.

#include <stdexcept>
#include <string>

namespace engine {

class BundleError : public std::runtime_error {
public:
    explicit BundleError(const std::string& message) : std::runtime_error(message) {}
};

// A bundle file that does not exist (an expected failure, unlike a damaged file).
class BundleMissingError : public BundleError {
public:
    explicit BundleMissingError(const std::string& message) : BundleError(message) {}
};

// A text asset that does not parse; the message reads "<source>:<line>: <reason>".
class TextParseError : public BundleError {
public:
    TextParseError(const std::string& source, int line, const std::string& reason)
        : BundleError(source + ":" + std::to_string(line) + ": " + reason), m_line(line) {}

    // 1-based line of the fault in the parsed text.
    int Line() const { return m_line; }

private:
    int m_line;
};

}  // namespace engine
