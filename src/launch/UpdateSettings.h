#pragma once
// The application settings that steer the remote update and the extraction (docs/settings.md),
// read once when the launch needs them. Main thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine {
class AppSettings;
}

namespace Orvex {

struct UpdateSettings {
    static constexpr int kDefaultParallelDownloads = 8;
    static constexpr int kMaxParallelDownloads = 64;
    static constexpr double kDefaultRetryPause = 1.0;
    static constexpr int kDefaultParallelReads = 1024;
    static constexpr int kMaxParallelReads = 1024;

    static constexpr std::int64_t kDefaultDownloadTimeout = 600;
    static constexpr std::int64_t kDefaultMinSpeed = 1024;
    static constexpr std::int64_t kDefaultMinSpeedTime = 30;

    bool updateMode = false;                            // "update_mode"
    int parallelDownloads = kDefaultParallelDownloads;  // "update_parallel_downloads"
    std::optional<std::string> publicKey;       // "update_public_key", Base64 of the raw key
    bool allowUnsigned = false;                 // "allow_unsigned_update"
    double retryPause = kDefaultRetryPause;     // "update_retry_pause", seconds of game time
    std::uint64_t spaceMargin = 0;              // "update_space_margin", bytes kept free
    int parallelReads = kDefaultParallelReads;  // "extract_parallel_reads"
    // Seconds: the connect time-out of every update request ("http_connect_timeout"), the
    // whole time of its small requests ("http_total_timeout") and of one file's download
    // ("update_download_timeout"); a download slower than `minSpeed` bytes a second
    // ("update_min_speed") for `minSpeedTime` seconds ("update_min_speed_time") fails its try.
    std::int64_t connectTimeout = 10;
    std::int64_t requestTimeout = 30;
    std::int64_t downloadTimeout = kDefaultDownloadTimeout;
    std::int64_t minSpeed = kDefaultMinSpeed;
    std::int64_t minSpeedTime = kDefaultMinSpeedTime;

    // The current application settings (engine::AppSettings::Current()); the defaults without
    // any. Throws engine::AppSettingsError naming the key of a value out of range.
    static UpdateSettings Read();
    // The same from `app`; the start-up calls it to refuse a wrong value before anything runs.
    static UpdateSettings From(const engine::AppSettings* app);
};

// Free bytes on the file system that holds `path`, or none when it cannot be asked. Replaceable
// (tests stand in a query of their own; an empty function restores the real one).
using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;
std::optional<std::uint64_t> FreeSpaceAt(const std::filesystem::path& path);
void SetFreeSpaceQuery(FreeSpaceQuery query);

}  // namespace Orvex
