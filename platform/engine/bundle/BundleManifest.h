#pragma once
// The bundle manifest: every bundle key of a package with its direct dependencies in order.
// It travels as the asset "AssetBundleManifest" of the bundle "StreamingAssets"; its data form
// is a small JSON document (docs/bundle-format.md).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/Asset.h"

namespace engine {

class BundleManifest : public Asset {
public:
    static constexpr AssetType kType = AssetType::BundleManifest;

    // Bundle key -> direct dependency keys, in the order the packer found them.
    using Graph = std::map<std::string, std::vector<std::string>>;

    BundleManifest(std::string name, Graph graph)
        : Asset(std::move(name), AssetType::BundleManifest), m_graph(std::move(graph)) {}

    // Parses the data form. Throws BundleError naming `source` when it is not a manifest.
    static Graph ParseGraph(std::string_view json, const std::string& source);
    // The data form of a graph; the same graph always gives the same bytes.
    static std::string SerializeGraph(const Graph& graph);

    // Every bundle key, sorted.
    std::vector<std::string> GetAllAssetBundles() const;
    // The direct dependencies of a bundle key in order; empty for an unknown key.
    std::vector<std::string> GetDirectDependencies(std::string_view key) const;

private:
    Graph m_graph;
};

}  // namespace engine
