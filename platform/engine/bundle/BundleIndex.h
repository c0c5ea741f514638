#pragma once
// The index entry of a bundle file ("orvex-bundle.json"): the bundle's key, every asset with its
// name, type and zip entry, and the bundle's direct dependencies (docs/bundle-format.md).

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/Asset.h"

namespace engine {

inline constexpr std::string_view kBundleIndexEntry = "orvex-bundle.json";
// An index larger than this is refused before it is read; a real one is a few hundred bytes.
inline constexpr std::size_t kMaxBundleIndexBytes = 1 << 20;

struct BundleIndex {
    struct Entry {
        std::string name;
        AssetType type = AssetType::Text;
        std::string entry;  // zip entry holding the asset's data
    };

    std::string name;
    std::vector<Entry> assets;
    std::vector<std::string> dependencies;

    // Throws BundleError naming `source` unless the text is a well-formed index: format tag,
    // version 1, known types, non-empty and unique asset names.
    static BundleIndex Parse(std::string_view json, const std::string& source);
    std::string Serialize() const;
};

}  // namespace engine
