/*
 * Builds one checked settings value from the application settings and answers how much disk space
 * is free. Reading starts from the struct's defaults and overwrites them key by key; the first
 * value out of range throws, so a caller never gets a half-filled result. The free-space part asks
 * a replaceable query first and the file system otherwise, with a mutex guarding the query.
 */
#include "src/launch/UpdateSettings.h"

#include <sys/statvfs.h>

#include <mutex>
#include <string_view>

#include "platform/engine/AppSettings.h"

namespace Orvex {

namespace {

std::mutex g_queryLock;
FreeSpaceQuery g_query;

[[noreturn]] void OutOfRange(const char* key, const std::string& range) {
    throw engine::AppSettingsError("application setting \"" + std::string(key) + "\" must be " +
                                   range);
}

}  // namespace

UpdateSettings UpdateSettings::Read() {
    return From(engine::AppSettings::Current());
}

UpdateSettings UpdateSettings::From(const engine::AppSettings* app) {
    UpdateSettings s;
    // Without application settings the defaults are returned and nothing can throw.
    if (!app) return s;
    s.updateMode = app->GetBoolOr("update_mode", false);
    const std::int64_t parallel =
        app->GetIntOr("update_parallel_downloads", kDefaultParallelDownloads);
    // Checked while still 64 bits wide: 4294967297 cast to int first would typically become 1 and
    // pass.
    if (parallel < 1 || parallel > kMaxParallelDownloads)
        OutOfRange("update_parallel_downloads", "from 1 to 64");
    s.parallelDownloads = static_cast<int>(parallel);
    s.publicKey = app->Get("update_public_key");
    // A key set to empty text counts as no key, so users of the field need only test the optional.
    if (s.publicKey && s.publicKey->empty()) s.publicKey.reset();
    s.allowUnsigned = app->GetBoolOr("allow_unsigned_update", false);
    s.retryPause = app->GetDoubleOr("update_retry_pause", kDefaultRetryPause);
    if (s.retryPause < 0 || s.retryPause > 3600) OutOfRange("update_retry_pause", "0 to 3600");
    const std::int64_t margin = app->GetIntOr("update_space_margin", 0);
    // Must come before the cast, which would turn -1 into 18446744073709551615 bytes.
    if (margin < 0) OutOfRange("update_space_margin", "0 or more");
    s.spaceMargin = static_cast<std::uint64_t>(margin);
    const std::int64_t reads = app->GetIntOr("extract_parallel_reads", kDefaultParallelReads);
    if (reads < 1 || reads > kMaxParallelReads)
        OutOfRange("extract_parallel_reads", "from 1 to 1024");
    s.parallelReads = static_cast<int>(reads);
    // Every request of the update ends: a hang at the launch is the fault, not a patient wait.
    const auto seconds = [&](std::string_view key, std::int64_t fallback) {
        const std::int64_t value = app->GetIntOr(key, fallback);
        if (value < 1 || value > 86400) OutOfRange(std::string(key).c_str(), "from 1 to 86400");
        return value;
    };
    // The HTTP keys are the network manager's too, where 0 means "none": the update keeps its
    // bound then, and the extraction, which reads these settings as well, is not stopped.
    const auto shared = [&](std::string_view key, std::int64_t fallback) {
        const std::int64_t value = app->GetIntOr(key, fallback);
        return value >= 1 && value <= 86400 ? value : fallback;
    };
    s.connectTimeout = shared(engine::AppSettings::kHttpConnectTimeout,
                              engine::AppSettings::kDefaultHttpConnectTimeout);
    s.requestTimeout = shared(engine::AppSettings::kHttpTotalTimeout,
                              engine::AppSettings::kDefaultHttpTotalTimeout);
    s.downloadTimeout = seconds("update_download_timeout", kDefaultDownloadTimeout);
    s.minSpeed = app->GetIntOr("update_min_speed", kDefaultMinSpeed);
    if (s.minSpeed < 1 || s.minSpeed > (std::int64_t{1} << 30))
        OutOfRange("update_min_speed", "from 1 to 1073741824");
    s.minSpeedTime = seconds("update_min_speed_time", kDefaultMinSpeedTime);
    return s;
}

std::optional<std::uint64_t> FreeSpaceAt(const std::filesystem::path& path) {
    {
        std::lock_guard<std::mutex> lock(g_queryLock);
        // Runs with the lock held, so a query must not call FreeSpaceAt or SetFreeSpaceQuery
        // itself: the mutex is not recursive.
        if (g_query) return g_query(path);
    }
    struct statvfs info {};
    // A failed call gives no value, which callers can tell apart from a full disk's 0.
    if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
    // Counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096 give
    // 4096000 bytes. The cast makes the product 64 bits wide.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

void SetFreeSpaceQuery(FreeSpaceQuery query) {
    std::lock_guard<std::mutex> lock(g_queryLock);
    g_query = std::move(query);
}

}  // namespace Orvex
