/*
 * Loads a file into a string in 64 KiB chunks and turns each failure it detects into a
 * FileReadError carrying a kind, the path and a reason. The path is classified first, then a
 * regular file's size is checked, and every chunk is tested against the limit again because the
 * size may change meanwhile.
 */
#include "platform/engine/WholeFile.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

FileReadError::FileReadError(Kind kind, const fs::path& path, const std::string& reason)
    : std::runtime_error(path.string() + ": " + reason),
      m_kind(kind),
      m_path(path),
      m_reason(reason) {}

namespace {

std::string TooLarge(std::uint64_t size, std::uint64_t maxBytes) {
    return std::to_string(size) + " bytes, more than the limit of " + std::to_string(maxBytes);
}

}  // namespace

std::string ReadWholeFile(const fs::path& path, std::uint64_t maxBytes) {
    using Kind = FileReadError::Kind;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, which may also be set for a missing path and would turn Missing into
    // Unreadable.
    if (status.type() == fs::file_type::not_found)
        throw FileReadError(Kind::Missing, path, "no such file");
    if (ec) throw FileReadError(Kind::Unreadable, path, ec.message());
    if (fs::is_directory(status)) throw FileReadError(Kind::Unreadable, path, "is a directory");

    // Checked before anything is allocated; pipes and other special files report no size and
    // are bounded while they are read.
    std::uint64_t expected = 0;
    if (fs::is_regular_file(status)) {
        expected = fs::file_size(path, ec);
        if (ec) throw FileReadError(Kind::Unreadable, path, ec.message());
        if (expected > maxBytes)
            throw FileReadError(Kind::TooLarge, path, TooLarge(expected, maxBytes));
    }

    // Cleared so that an older error is not reported; if the failed open leaves it zero, EIO
    // stands in.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int err = errno;
        throw FileReadError(Kind::Unreadable, path,
                            "cannot open: " + std::generic_category().message(err ? err : EIO));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(expected));
    char chunk[1 << 16];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        // The subtraction cannot wrap, as bytes never outgrows maxBytes: with a limit of 100 and
        // 70 held, a chunk of 40 is refused because 40 > 30.
        if (got > maxBytes - bytes.size())
            throw FileReadError(Kind::TooLarge, path,
                                "more than the limit of " + std::to_string(maxBytes) + " bytes");
        bytes.append(chunk, got);
    }
    // Reaching the end sets failbit too, so only badbit counts as a failed read.
    if (in.bad()) throw FileReadError(Kind::Unreadable, path, "read error");
    return bytes;
}

}  // namespace engine
