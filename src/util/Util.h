#pragma once
// The static function library offered to the scripts and used by a few framework parts. Each
// group of operations lives in its own source file (UtilFiles.cpp, UtilCipher.cpp, ...).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/Value.h"

namespace Orvex {

class Util {
public:
    // ---- Scripts -------------------------------------------------------------------------
    // Calls the script function `func` of the global table `module` with `args` through the
    // script host registered as "LuaScriptMgr"; none when no host is registered (or it has no
    // running runtime), otherwise the function's results.
    static std::optional<std::vector<Value>> CallMethod(const std::string& module, const std::string& func,
                                                        const std::vector<Value>& args);

    // ---- Locations (each ends with "/") -----------------------------------------------------
    // Writable data directory on a mobile platform, packaged assets directory elsewhere.
    static std::string SandBoxPath();
    static std::string AppContentPath();
    // Packaged assets directory, except on the desktop development platform (code 0): the
    // directory that contains the application data directory.
    static std::string DataPath();

    // ---- Files relative to SandBoxPath ----------------------------------------------------
    // `path` must be relative and free of ".." segments (a clear error otherwise).
    // Writes Encrypt(value) to a temporary file beside the target and renames it into place, so
    // the old content survives a failed write.
    static void WriteFile(const std::string& path, const std::string& value);
    // "" for a missing or empty file; Decrypt of its text otherwise.
    static std::string ReadFile(const std::string& path);
    static void DeleteFile(const std::string& path);
    static bool IsFileExists(const std::string& path);

    // ---- Full paths -----------------------------------------------------------------------
    static std::int64_t FileSize(const std::string& file);
    // 32 lower-case hexadecimal digits; raises "md5file() fail, error:" + reason.
    static std::string md5file(const std::string& file);
    static std::string md5(std::string_view source);

    // ---- The file cipher: AES-256-ECB, PKCS#7, Base64; key from the setting "cipher_key" ----
    static std::string Encrypt(std::string_view rawString);
    static std::string Decrypt(std::string_view encString);
    // Checks the cipher key setting (32 characters); a clear error otherwise. Called at start-up.
    static void CheckCipherKey();
};

}  // namespace Orvex
