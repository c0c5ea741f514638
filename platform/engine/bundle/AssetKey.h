#pragma once
// Naming rules shared by the packer and the loader: a request path ("GUI/LaunchPanel") names a
// bundle file by its asset key ("gui/launchpanel.assetbundle") and the asset inside it by the
// path's last segment without extension ("LaunchPanel"). Lower-casing is ASCII only, so every
// user of these functions agrees on keys whatever the locale.

#include <string>
#include <string_view>

namespace engine {

inline constexpr std::string_view kBundleExtension = ".assetbundle";
inline constexpr std::string_view kManifestBundleName = "StreamingAssets";
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

// The text with A-Z mapped to a-z; every other byte (UTF-8 included) unchanged.
std::string AsciiLower(std::string_view text);

// True when both texts are equal after AsciiLower.
bool AsciiEqualsIgnoreCase(std::string_view a, std::string_view b);

// The asset key of a request path, and the one key function of requests, pools and counts:
// the lower-cased path followed by ".assetbundle", unless it ends so already (so that a key
// handed back to the loader names the same record and pool as its request path). The packer
// refuses request paths ending in ".assetbundle", so no asset's key is ambiguous.
std::string AssetKeyOf(std::string_view requestPath);
// Whether the lower-cased text ends in ".assetbundle".
bool EndsWithBundleExtension(std::string_view text);

// The last "/"-separated segment with its extension (from the last ".") removed, case kept.
std::string AssetNameOf(std::string_view requestPath);

}  // namespace engine
