#pragma once
// Reading a whole file into memory: the one place that does it, so that every reader reports a
// missing, unreadable or oversized file the same way, naming the path.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

namespace engine {

class FileReadError : public std::runtime_error {
public:
    enum class Kind {
        Missing,     // nothing at the path
        Unreadable,  // a directory, no permission, an I/O error
        TooLarge,    // larger than the reader's limit
    };
    FileReadError(Kind kind, const std::filesystem::path& path, const std::string& reason);
    Kind kind() const { return m_kind; }
    const std::filesystem::path& path() const { return m_path; }
    // The cause alone, without the path ("no such file", "is a directory", ...).
    const std::string& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::filesystem::path m_path;
    std::string m_reason;
};

// The bytes of the file at `path`, exactly as stored. A file larger than `maxBytes` is refused
// before its contents are read (and if it grows past the limit while being read). Throws
// FileReadError, whose text is "<path>: <reason>". Any thread.
std::string ReadWholeFile(const std::filesystem::path& path,
                          std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

}  // namespace engine
