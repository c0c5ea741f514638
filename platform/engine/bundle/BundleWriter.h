#pragma once
// Writes one bundle file: the index entry first, then one entry per asset in the order added.
// The same content always gives the same bytes (fixed entry times, fixed order, fixed
// compression level), so packages can be compared and cached by digest.

#include <string>
#include <vector>

#include "platform/engine/bundle/Asset.h"
#include "platform/engine/bundle/BundleIndex.h"

namespace engine {

class BundleWriter {
public:
    // `bundleKey` is recorded in the index ("gui/launchpanel.assetbundle").
    explicit BundleWriter(std::string bundleKey);

    // Adds an asset under the entry "assets/<name>". `compress` deflates it; already compressed
    // data (PNG, Ogg) is better stored. Throws BundleError for an empty or repeated name.
    void AddAsset(std::string name, AssetType type, std::string bytes, bool compress);
    void SetDependencies(std::vector<std::string> dependencyKeys);

    // Writes the file at `path`, replacing any file there. Throws BundleError naming the path.
    void Write(const std::string& path) const;

private:
    struct Payload {
        std::string bytes;
        bool compress;
    };
    BundleIndex m_index;
    std::vector<Payload> m_payloads;  // parallel to m_index.assets
};

}  // namespace engine
