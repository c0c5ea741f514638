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

// Lower-cased path followed by ".assetbundle".
std::string AssetKeyOf(std::string_view requestPath);

// The last "/"-separated segment with its extension (from the last ".") removed, case kept.
std::string AssetNameOf(std::string_view requestPath);

}  // namespace engine
