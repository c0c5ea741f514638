/*
 * Converts between the JSON index text and BundleIndex. Parse checks the top-level fields first,
 * then copies assets and dependencies in listed order and throws at the first fault, so a partly
 * filled index never reaches the caller. Serialize writes the same five fields with the same
 * format tag and version, but does not repeat Parse's checks.
 */
#include "platform/engine/bundle/BundleIndex.h"

#include <nlohmann/json.hpp>

#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

constexpr std::string_view kFormat = "orvex-bundle";
constexpr int kVersion = 1;

bool IsNonEmptyText(const nlohmann::json& doc, const char* key) {
    // The contains test must come first: operator[] on a const object requires the key to exist.
    return doc.contains(key) && doc[key].is_string() &&
           !doc[key].get_ref<const std::string&>().empty();
}

}  // namespace

BundleIndex BundleIndex::Parse(std::string_view json, const std::string& source) {
    auto fail = [&](const std::string& reason) {
        return BundleError(source + ": bad bundle index (" + reason + ")");
    };
    // The false turns off parse exceptions; bad text gives a discarded value instead, so the error
    // can name the source.
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw fail("not JSON");
    if (!doc.is_object() || doc.value("format", "") != kFormat) throw fail("wrong format tag");
    // Compared as 64 bits, so 4294967297 is refused rather than narrowed to 1.
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<std::int64_t>() != kVersion) {
        throw fail("unsupported version");
    }
    if (!IsNonEmptyText(doc, "name")) throw fail("no bundle name");
    if (!doc.contains("assets") || !doc["assets"].is_array()) throw fail("'assets' is not a list");
    if (!doc.contains("dependencies") || !doc["dependencies"].is_array()) {
        throw fail("'dependencies' is not a list");
    }
    BundleIndex index;
    index.name = doc["name"].get<std::string>();
    for (const auto& item : doc["assets"]) {
        if (!item.is_object() || !IsNonEmptyText(item, "name") || !IsNonEmptyText(item, "type") ||
            !IsNonEmptyText(item, "entry")) {
            throw fail("an asset needs 'name', 'type' and 'entry' texts");
        }
        Entry entry;
        entry.name = item["name"].get<std::string>();
        auto type = ParseAssetType(item["type"].get_ref<const std::string&>());
        if (!type) throw fail("asset '" + entry.name + "' has an unknown type");
        entry.type = *type;
        entry.entry = item["entry"].get<std::string>();
        // The comparison is exact, so "Icon" and "icon" may both be listed.
        for (const auto& seen : index.assets) {
            if (seen.name == entry.name) throw fail("asset '" + entry.name + "' listed twice");
        }
        index.assets.push_back(std::move(entry));
    }
    for (const auto& dep : doc["dependencies"]) {
        if (!dep.is_string() || dep.get_ref<const std::string&>().empty()) {
            throw fail("a dependency is not a bundle key");
        }
        index.dependencies.push_back(dep.get<std::string>());
    }
    return index;
}

std::string BundleIndex::Serialize() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& asset : assets) {
        list.push_back({{"name", asset.name},
                        {"type", std::string(AssetTypeName(asset.type))},
                        {"entry", asset.entry}});
    }
    nlohmann::json doc = {{"format", kFormat},
                          {"version", kVersion},
                          {"name", name},
                          {"assets", list},
                          {"dependencies", dependencies}};
    // Indents by one tab per level. nlohmann::json sorts object keys, so "assets" comes first in
    // the text whatever the order above. dump throws if a string is not valid UTF-8.
    return doc.dump(1, '\t') + "\n";
}

}  // namespace engine
