/*
 * Builds an ordered list of existing Java home directories and finds the first JVM library under
 * such a list. The file checks report through an error code, so a missing or unreadable path is
 * passed over instead of raising an exception.
 */
#include "platform/jni/JavaHome.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

namespace jni {

namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
constexpr const char* kArch = "amd64";
#elif defined(__aarch64__)
constexpr const char* kArch = "arm64";
#elif defined(__i386__)
constexpr const char* kArch = "i386";
#else
// On any other architecture the exact OpenJDK name is not tried, and the java-17-* scan has to
// find the directory.
constexpr const char* kArch = "";
#endif

// A repeated path keeps its first, higher-priority place. Paths are compared as written, so a link
// and its target can both be listed.
void AddIfDirectory(std::vector<fs::path>& homes, const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    if (std::find(homes.begin(), homes.end(), dir) == homes.end()) homes.push_back(dir);
}

}  // namespace

std::vector<fs::path> DefaultJavaHomes() {
    std::vector<fs::path> homes;
    if (const char* env = std::getenv("JAVA_HOME"); env != nullptr && *env != '\0') {
        AddIfDirectory(homes, env);
    }
    const fs::path jvmRoot = "/usr/lib/jvm";
    AddIfDirectory(homes, jvmRoot / "default-java");
    if (*kArch != '\0') AddIfDirectory(homes, jvmRoot / (std::string("java-17-openjdk-") + kArch));

    // Directory iteration has no defined order, so matches are collected and sorted before they
    // are added.
    std::vector<fs::path> others;
    std::error_code ec;
    // A missing root sets ec and the loop never runs; an error midway ends the scan but keeps the
    // matches so far.
    for (fs::directory_iterator it(jvmRoot, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("java-17-", 0) == 0) others.push_back(it->path());
    }
    std::sort(others.begin(), others.end());
    for (const auto& dir : others) AddIfDirectory(homes, dir);
    return homes;
}

std::optional<fs::path> FindLibJvm(const std::vector<fs::path>& homes) {
    static const char* const kRelative[] = {"lib/server/libjvm.so", "lib/client/libjvm.so",
                                            "jre/lib/server/libjvm.so"};
    // Home order outranks layout order: a client library in the first home wins over a server
    // library in the second.
    for (const auto& home : homes) {
        for (const char* relative : kRelative) {
            std::error_code ec;
            const fs::path candidate = home / relative;
            if (fs::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace jni
