/*
 * Translates asset types to their index names and back by linear search through one table, so both
 * directions agree.
 */
#include "platform/engine/bundle/Asset.h"

#include <array>
#include <utility>

namespace engine {

namespace {

// The size must match the entries: a spare slot would be zero-filled, pairing SceneTemplate with
// an empty name.
constexpr std::array<std::pair<AssetType, std::string_view>, 8> kTypeNames{{
    {AssetType::SceneTemplate, "scene"},
    {AssetType::Texture, "texture"},
    {AssetType::AudioClip, "audio"},
    {AssetType::Text, "text"},
    {AssetType::Material, "material"},
    {AssetType::BundleManifest, "manifest"},
    {AssetType::Atlas, "atlas"},
    {AssetType::Font, "font"},
}};

}  // namespace

std::string_view AssetTypeName(AssetType type) {
    for (const auto& [t, name] : kTypeNames) {
        if (t == type) return name;
    }
    // Reached for a type without a table entry; ParseAssetType does not accept this text back.
    return "unknown";
}

std::optional<AssetType> ParseAssetType(std::string_view name) {
    for (const auto& [t, typeName] : kTypeNames) {
        if (typeName == name) return t;
    }
    return std::nullopt;
}

}  // namespace engine
