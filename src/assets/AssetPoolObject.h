#pragma once
// One instance parked in the path-keyed pool of the asset bundle manager. Its count and times
// are not used: the instance still carries the count its first holder took on the asset.

#include <cstdint>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "src/assets/AssetRefCount.h"

namespace Orvex {

class AssetPoolObject final : public AssetRefCount {
public:
    AssetPoolObject(IAssetRecordOwner& owner, std::string assetKey, std::string assetName);

    // The node pooled instances are parked under. It is the UI's ("Gamepool" under the UI
    // root), which sits above the asset layer, so the composition root installs the lookup;
    // without one (or when it answers none) instances are parked at the scene's top level.
    using PoolParent = engine::Transform* (*)();
    static void SetPoolParent(PoolParent parent);

    const engine::Handle<engine::SceneObject>& asset() const { return m_Asset; }
    const std::string& bundleName() const { return m_BundleName; }
    // The instance while it exists, else null.
    engine::SceneObject* GetLoadObject() const { return m_Asset.Get(); }
    // Stores the instance and moves it under the game pool node ("Gamepool" under the UI root)
    // keeping its world placement and its active state. Not owned.
    void SetLoadObject(engine::SceneObject* go);
    void LoadAssetAsync(Callback callback) override;
    // The instance's identity, readable after its destruction (0 before SetLoadObject).
    std::uint64_t instanceId() const { return m_instanceId; }

private:
    static PoolParent& PoolParentSlot();
    std::uint64_t m_instanceId = 0;
    engine::Handle<engine::SceneObject> m_Asset;
    std::string m_BundleName;
};

}  // namespace Orvex
