#pragma once
// Base of every asset taken out of a bundle. Assets are engine objects, so a Handle<Asset>
// reads as null once the asset is unloaded. Loaded assets are shared: the bundle that made an
// asset keeps one shared_ptr to it until the bundle is unloaded, holders keep their own.
// Unloading a bundle together with its loaded objects marks each of them unloaded
// (IsUnloaded() true, IsAlive() false); their data stays readable until the last shared_ptr
// goes, but an unloaded asset must not be used for anything new.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/Object.h"

namespace engine {

enum class AssetType {
    SceneTemplate,
    Texture,
    AudioClip,
    Text,
    Material,
    BundleManifest,
    Atlas,
    Font
};

// "scene", "texture", "audio", "text", "material", "manifest", "atlas", "font": the names used in
// bundle indexes.
std::string_view AssetTypeName(AssetType type);
// The type of one of the names above; empty for any other text.
std::optional<AssetType> ParseAssetType(std::string_view name);

class Bundle;

class Asset : public Object, public std::enable_shared_from_this<Asset> {
public:
    Asset(std::string name, AssetType type) : Object(std::move(name)), m_type(type) {}

    AssetType Type() const { return m_type; }
    // A share of this asset, for code handed a plain pointer (a script's argument) that must
    // keep it; null for an asset not held by a shared_ptr.
    template <class T = Asset>
    std::shared_ptr<T> Share() {
        return std::static_pointer_cast<T>(weak_from_this().lock());
    }
    bool IsUnloaded() const { return !IsAlive(); }

private:
    friend class Bundle;
    void MarkUnloaded() { MarkDestroyed(); }

    AssetType m_type;
};

}  // namespace engine
