#include "src/launch/LaunchFiles.h"
#include "platform/engine/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Orvex {

namespace {

// A damaged manifest may hold one huge line: the log gets a prefix, not the whole of it.
constexpr std::size_t kQuotedPrefix = 80;

[[noreturn]] void BadLine(int lineNumber, const std::string& line, const char* why) {
    std::string quoted = line.size() > kQuotedPrefix ? line.substr(0, kQuotedPrefix) + "..." : line;
    // A NUL left in the message would end it early for a reader that takes it as a C string.
    for (char& c : quoted)
        if (c == '\0') c = '?';
    throw ExtractError(
        "files.dat line " + std::to_string(lineNumber) + " " + why + ": \"" + quoted + "\"",
        ExtractError::kBadManifest);
}

[[noreturn]] void WriteFailed(const fs::path& path, const std::string& why) {
    throw ExtractError("Cannot write " + path.string() + ": " + why, ExtractError::kWriteFailed);
}

}  // namespace

std::vector<std::string> ManifestLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // "a\r\nb\n" gives "a" (end 2, next 3), then "b" (end 4, next 5); 5 is the size, so no
        // empty line follows. Empty lines in the middle are kept, so index + 1 stays the line
        // number.
        std::size_t end = text.find('\n', start);
        std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Only a "\r" right before a "\n" goes; one at the very end of the text stays part of its
        // line.
        if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = next;
    }
    return lines;
}

std::string ManifestPath(const std::string& line, int lineNumber) {
    if (line.empty()) BadLine(lineNumber, line, "is empty");
    std::size_t first = line.find('|');
    if (first == std::string::npos) BadLine(lineNumber, line, "has no \"|\"");
    // The second "|" is optional. In "a|lua/x.lua|9" the bars are at 1 and 11, so the path is the
    // 9 characters from 2; without the second bar it runs to the end of the line.
    std::size_t second = line.find('|', first + 1);
    std::string path = line.substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (path.empty()) BadLine(lineNumber, line, "has an empty path");
    // A NUL would cut the path short when it reaches the file system.
    if (path.front() == '/' || path.find('\\') != std::string::npos || path.find(':') == 1 ||
        path.find('\0') != std::string::npos)
        BadLine(lineNumber, line, "has an unsafe path");
    // Whole segments are compared, so "a..b" passes while "a/.." fails on its second segment. The
    // last step puts segStart past the size, which ends the loop.
    std::size_t segStart = 0;
    while (segStart <= path.size()) {
        std::size_t segEnd = path.find('/', segStart);
        if (segEnd == std::string::npos) segEnd = path.size();
        if (path.compare(segStart, segEnd - segStart, "..") == 0)
            BadLine(lineNumber, line, "has an unsafe path");
        segStart = segEnd + 1;
    }
    return path;
}

namespace {

// Writes all of `bytes` to `fd` and closes it; on failure deletes `written` (the file behind
// `fd`) and throws the write error for `target`.
void WriteAllAndClose(int fd, std::string_view bytes, const fs::path& written,
                      const fs::path& target) {
    // Takes the error code by value, because unlink may overwrite errno before the message is
    // built.
    const auto fail = [&](int err) {
        ::unlink(written.c_str());
        WriteFailed(target, std::generic_category().message(err));
    };
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // A signal interrupted the call before it wrote anything, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno and would loop forever, so it counts as a full
            // disk. The code is saved before close can change it.
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            fail(err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result decides success too.
    if (::close(fd) != 0) fail(errno);
}

}  // namespace

void WriteFileReplacing(const fs::path& target, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = target;
    // The process id and the counter keep concurrent writers of one target apart, as in
    // "x.tmp42-0" and "x.tmp42-1". The same directory means the same file system, which rename
    // needs.
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) WriteFailed(target, std::generic_category().message(errno));
    WriteAllAndClose(fd, bytes, temp, target);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        WriteFailed(target, std::generic_category().message(err));
    }
}

void WriteFileFresh(const fs::path& target, std::string_view bytes) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // Created first, deleted only when it is there: a first start finds no file to delete.
    int fd = ::open(target.c_str(), kFlags, 0644);
    if (fd < 0 && errno == EEXIST) {
        // ENOENT means the file vanished in between, which is the state wanted here. The second
        // open is still exclusive, so it fails if the name has been taken again.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT)
            throw ExtractError(
                "Cannot delete " + target.string() + ": " + std::generic_category().message(errno),
                ExtractError::kWriteFailed);
        fd = ::open(target.c_str(), kFlags, 0644);
    }
    if (fd < 0) WriteFailed(target, std::generic_category().message(errno));
    // The target is also the file to delete, so a failed write leaves no partial file under its
    // name.
    WriteAllAndClose(fd, bytes, target, target);
}

void CreateDirectoriesOrThrow(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        throw ExtractError("Cannot create " + dir.string() + ": " + ec.message(),
                           ExtractError::kWriteFailed);
}

std::string ReadWholeFile(const fs::path& file) {
    try {
        return engine::ReadWholeFile(file);
    } catch (const engine::FileReadError& e) {
        throw ExtractError("Cannot read " + file.string() + ": " + e.reason(),
                           ExtractError::kReadFailed);
    }
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    // Reached when either file is missing or the comparison failed: the paths are compared as
    // text, so "d/../x" equals "x".
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

std::string FileUrl(const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    std::error_code ec;
    std::string path = fs::absolute(location, ec).string();
    if (ec) path = location;
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, since a negative char would index outside `hex`. Encoding goes byte by byte: a
    // space (0x20) becomes "%20", and a "%" in the path becomes "%25".
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace Orvex
