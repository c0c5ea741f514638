#pragma once
// File work of the first-run extraction: the manifest's lines and path field, replacing a file
// without ever leaving it torn, and file:// addresses for reading the package through the HTTP
// layer. Pure functions of their arguments; any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/Error.h"

namespace Orvex {

// An extraction failure: the message names the path or line for the log; ScreenText() is what
// the launch screen shows instead.
class ExtractError : public Error {
public:
    ExtractError(const std::string& message, std::string screenText)
        : Error(message), m_screenText(std::move(screenText)) {}
    const std::string& ScreenText() const { return m_screenText; }

    static constexpr const char* kReadFailed = "读取游戏资源失败，请重新启动游戏";
    static constexpr const char* kBadManifest = "游戏资源清单已损坏，请重新安装游戏";
    static constexpr const char* kWriteFailed = "写入游戏资源失败，请检查存储空间后重新启动游戏";
    // Shown when "Main.lua" is missing or "Main" fails.
    static constexpr const char* kScriptsFailed = "游戏脚本启动失败，请重新启动游戏";

private:
    std::string m_screenText;
};

// The lines of a manifest text. A line ends at "\n" or "\r\n" (both go); the break after the
// last line makes no empty line of its own.
std::vector<std::string> ManifestLines(std::string_view text);

// Field 1 (the relative path) of manifest line `lineNumber` (1-based). Throws ExtractError
// naming the line when it is empty, has no "|", or its path is empty, absolute, holds a
// backslash, a NUL or a ".." segment (any of which could write outside the data directory).
// The message quotes at most a short prefix of the line.
std::string ManifestPath(const std::string& line, int lineNumber);

// Whether a manifest path names a script to extract.
inline bool IsScriptPath(std::string_view path) {
    return path.find("lua/") != std::string_view::npos;
}

// Writes `bytes` to a temporary file beside `target` and renames it over `target`, so a crash
// or a full disk leaves either the old file or the new one. Throws ExtractError naming the path.
void WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes);

// Deletes `target` if it exists and writes `bytes` into a new file of that name (never
// through a link left in its place). Cheaper than WriteFileReplacing, for files whose whole
// set is only trusted once something written after them (a version file) says so: a crash
// can leave this one torn. Throws ExtractError naming the path.
void WriteFileFresh(const std::filesystem::path& target, std::string_view bytes);

// Creates `dir` and its parents when missing. Throws ExtractError naming the directory.
void CreateDirectoriesOrThrow(const std::filesystem::path& dir);

// The whole content of a file. Throws ExtractError naming the path.
std::string ReadWholeFile(const std::filesystem::path& file);

// Whether `a` and `b` are the same file (both exist and are equivalent, or the same path).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// `location` as a URL: unchanged when it already has a scheme ("file://", "http://", ...),
// otherwise "file://" + the absolute path, percent-encoded outside unreserved characters and "/".
std::string FileUrl(const std::string& location);

}  // namespace Orvex
