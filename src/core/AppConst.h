#pragma once
// Build settings, fixed for a build, and the two server addresses, which come from the
// application settings ("resource_server") and which scripts may overwrite.

#include <string>

namespace Orvex {

class AppConst {
public:
    // The packaged resource version: "1.0.2", or the version text the package carries
    // ("version.txt", written by orvex-pack --version), set by the runner at start-up.
    static inline std::string m_packagedVersion = "1.0.2";
    static inline const std::string& appVersion = m_packagedVersion;
    // The setting "update_mode" (false by default), set by the runner at start-up.
    static inline bool UpdateMode = false;
    static constexpr int GameFrameRate = 60;
    static constexpr int TimerInterval = 1;
    static constexpr bool LuaBundleMode = false;
    static constexpr bool DebugMode = false;
    static constexpr bool UpdateVersion = true;
    static constexpr bool is_platform = true;
    static constexpr bool isWin = false;
    static constexpr bool LuaByteMode = true;

    // The resource server's base address followed by "/resources/tarvo".
    static inline std::string updateUrl;
    // The resource server's base address alone.
    static inline std::string loginUrl;

    // Derives both addresses from the resource server's base address (a trailing "/" is not
    // doubled before the path). Main thread, at start-up.
    static void SetResourceServer(std::string baseAddress);
};

}  // namespace Orvex
