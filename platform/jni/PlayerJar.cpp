/*
 * Finds the player jar by checking places relative to the running executable, then an optional
 * path set at build time.
 */
#include "platform/jni/PlayerJar.h"

#include <system_error>

namespace jni {

namespace fs = std::filesystem;

std::filesystem::path PlayerJarPath() {
    constexpr const char* kJar = "orvex-player.jar";
    std::error_code ec;
    // This link names the running binary, so the search does not depend on the working directory.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path dir = exe.parent_path();
        for (const fs::path& candidate :
             {dir / ".." / "lib" / kJar, dir / kJar, dir / ".." / "share" / "orvex" / kJar}) {
            // Normalising turns /opt/app/bin/../lib into /opt/app/lib.
            if (fs::is_regular_file(candidate, ec)) return candidate.lexically_normal();
        }
    }
#ifdef ORVEX_JNI_PLAYER_JAR
    if (fs::is_regular_file(ORVEX_JNI_PLAYER_JAR, ec)) return ORVEX_JNI_PLAYER_JAR;
#endif
    return {};
}

}  // namespace jni
