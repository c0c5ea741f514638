#pragma once
// The settings supplied with the application: the file "orvex.settings" next to the packaged
// assets, each key overridable by an environment variable. They hold addresses and secrets
// (the cipher key), so nothing here ever logs or reports a value, only keys.
//
// File format: UTF-8 text, one "key = value" per line; blank lines and lines whose first
// non-space character is "#" are ignored; spaces and tabs around key and value are trimmed.
// A value runs from the first "=" to the end of the line, so it may itself hold "=" or "#".
// Keys are letters, digits, ".", "-" and "_"; a key may appear once.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A settings file that cannot be read or parsed, or a value that does not convert. The message
// names the file and line, or the key; it never quotes a value.
class AppSettingsError : public std::runtime_error {
public:
    explicit AppSettingsError(const std::string& message) : std::runtime_error(message) {}
};

class AppSettings {
public:
    static constexpr std::string_view kFileName = "orvex.settings";

    // The keys the framework reads (see docs/settings.md).
    static constexpr std::string_view kResourceServer = "resource_server";
    static constexpr std::string_view kCipherKey = "cipher_key";
    static constexpr std::string_view kCrashAppId = "crash_app_id";
    static constexpr std::string_view kJvmClassPath = "jvm_class_path";
    static constexpr std::string_view kHttpConnectTimeout = "http_connect_timeout";
    static constexpr std::string_view kHttpTotalTimeout = "http_total_timeout";
    static constexpr std::int64_t kDefaultHttpConnectTimeout = 10;
    static constexpr std::int64_t kDefaultHttpTotalTimeout = 30;

    // No file values; only the environment answers.
    AppSettings() = default;

    // Reads `assetsDirectory`/"orvex.settings". Throws AppSettingsError when the file cannot be
    // read or a line is malformed ("<path>:<line>: ...").
    static AppSettings Load(const std::filesystem::path& assetsDirectory);
    // Parses settings text; `sourceName` names it in error messages.
    static AppSettings Parse(std::string_view text, std::string_view sourceName);
    // True for a key that names a secret (the cipher key), in any spelling that reaches the
    // same setting or environment variable: what scripts may never read.
    static bool IsSecret(std::string_view key);

    // The environment variable that overrides `key`: "ORVEX_" + the key upper-cased, with "."
    // and "-" turned into "_" (cipher_key -> ORVEX_CIPHER_KEY).
    static std::string EnvironmentName(std::string_view key);

    // The value of `key`: the environment variable if it is set (even to ""), else the file's
    // value, else nullopt. Reads the environment on every call; safe on any thread as long as
    // nobody changes the environment meanwhile.
    std::optional<std::string> Get(std::string_view key) const;
    std::string GetOr(std::string_view key, std::string_view fallback) const;

    // The value as a decimal integer / a finite decimal number, nullopt when absent. Throws
    // AppSettingsError naming the key when the value does not parse or is out of range.
    std::optional<std::int64_t> GetInt(std::string_view key) const;
    std::int64_t GetIntOr(std::string_view key, std::int64_t fallback) const;
    // A limit or a count: the value when it is an integer from 1 to `max`, `fallback` when the
    // key is absent; throws AppSettingsError naming the key otherwise.
    std::uint64_t GetPositiveOr(std::string_view key, std::uint64_t fallback,
                                std::uint64_t max = INT64_MAX) const;
    std::optional<double> GetDouble(std::string_view key) const;
    // "true" or "false" (also "1" and "0"); throws AppSettingsError naming the key otherwise.
    std::optional<bool> GetBool(std::string_view key) const;
    bool GetBoolOr(std::string_view key, bool fallback) const;
    double GetDoubleOr(std::string_view key, double fallback) const;

    // The keys given by the file, in name order (environment-only keys are not listed).
    std::vector<std::string> FileKeys() const;

    // The engine-wide instance that the runner loads; null until set. Not owned (an instance
    // destroyed while current stops being current). Any thread may call.
    static const AppSettings* Current();
    static void SetCurrent(const AppSettings* settings);
    // Counts the changes of the current instance (SetCurrent, or the current one destroyed), so
    // that a reader that keeps a value read from the settings (the cipher key) knows when to
    // read it again. Any thread.
    static std::uint64_t Generation();

    AppSettings(const AppSettings&) = default;
    AppSettings& operator=(const AppSettings&) = default;
    AppSettings(AppSettings&&) = default;
    AppSettings& operator=(AppSettings&&) = default;
    ~AppSettings();

private:
    std::map<std::string, std::string, std::less<>> m_values;
};

}  // namespace engine
