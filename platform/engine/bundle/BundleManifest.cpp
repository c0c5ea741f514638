/*
 * Converts a bundle dependency graph to and from JSON and answers lookups on it. Parsing checks
 * the document's tag and version before its entries and returns the graph after the last entry has
 * passed, so a caller gets no half-filled one. The lookups return copies and leave the stored
 * graph unchanged.
 */
#include "platform/engine/bundle/BundleManifest.h"

#include <nlohmann/json.hpp>

#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

constexpr std::string_view kFormat = "orvex-manifest";
constexpr int kVersion = 1;

}  // namespace

BundleManifest::Graph BundleManifest::ParseGraph(std::string_view json, const std::string& source) {
    auto fail = [&](const std::string& reason) -> BundleError {
        return BundleError(source + ": bad bundle manifest (" + reason + ")");
    };
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw fail("not JSON");
    if (!doc.is_object() || doc.value("format", "") != kFormat) throw fail("wrong format tag");
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<std::int64_t>() != kVersion) {
        throw fail("unsupported version");
    }
    // Indexing a missing key of a non-const document inserts a null, so an absent list and one of
    // the wrong type both end at the array check.
    const auto& bundles = doc["bundles"];
    if (!bundles.is_array()) throw fail("'bundles' is not a list");
    Graph graph;
    for (const auto& entry : bundles) {
        if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_string() ||
            !entry.contains("dependencies") || !entry["dependencies"].is_array()) {
            throw fail("a bundle entry needs a 'key' text and a 'dependencies' list");
        }
        std::string key = entry["key"].get<std::string>();
        if (key.empty()) throw fail("empty bundle key");
        std::vector<std::string> deps;
        for (const auto& dep : entry["dependencies"]) {
            if (!dep.is_string() || dep.get_ref<const std::string&>().empty()) {
                throw fail("dependency of '" + key + "' is not a bundle key");
            }
            deps.push_back(dep.get<std::string>());
        }
        // The key is copied, not moved, because the message still needs it when emplace finds it
        // already present. Dependencies are not looked up here, so one may name a bundle that has
        // no entry of its own.
        if (!graph.emplace(key, std::move(deps)).second) throw fail("'" + key + "' listed twice");
    }
    return graph;
}

std::string BundleManifest::SerializeGraph(const Graph& graph) {
    nlohmann::json bundles = nlohmann::json::array();
    // The map iterates in key order, so the order of insertion does not show in the output; each
    // dependency list keeps its own order.
    for (const auto& [key, deps] : graph) {
        bundles.push_back({{"key", key}, {"dependencies", deps}});
    }
    nlohmann::json doc = {{"format", kFormat}, {"version", kVersion}, {"bundles", bundles}};
    return doc.dump(1, '\t') + "\n";
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> keys;
    keys.reserve(m_graph.size());
    for (const auto& [key, deps] : m_graph) keys.push_back(key);
    return keys;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(std::string_view key) const {
    auto it = m_graph.find(std::string(key));
    return it == m_graph.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace engine
