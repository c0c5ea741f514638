#pragma once
// The bounds that bundle files and the assets in them are checked against before anything is
// allocated. Each is an application setting (docs/settings.md) with a default that no bundle of
// a game comes near; a bundle over a bound is refused as damaged.

#include <cstdint>
#include <string_view>

namespace engine {

class AppSettings;

struct BundleLimits {
    static constexpr std::string_view kMaxFileBytesKey = "bundle_max_file_bytes";
    static constexpr std::string_view kMaxEntryBytesKey = "bundle_max_entry_bytes";
    static constexpr std::string_view kMaxTextureSideKey = "texture_max_side";
    static constexpr std::string_view kOpenThreadsKey = "bundle_open_threads";

    std::uint64_t maxFileBytes = std::uint64_t{1} << 30;     // a whole bundle file
    std::uint64_t maxEntryBytes = std::uint64_t{512} << 20;  // one entry, uncompressed
    std::uint32_t maxTextureSide = 16384;                    // Texture::kMaxDimension
    int openThreads = 4;                                     // bundle files opened at once
    // Each open thread is a real thread: more than this cannot be started on a phone.
    static constexpr int kMaxOpenThreads = 64;

    // The defaults above, each replaced by its setting when `settings` (with none: the
    // environment alone) has it. Throws AppSettingsError naming the key for a value that is not
    // a positive integer, or an open thread count above kMaxOpenThreads.
    static BundleLimits From(const AppSettings* settings);
    // From(AppSettings::Current()). Any thread.
    static BundleLimits Current();
};

// Deflate cannot expand data by more than about 1032 to 1, so a compressed size bounds what
// its data can decode to, whatever a header declares.
inline constexpr std::uint64_t kMaxDeflateRatio = 1032;

}  // namespace engine
