/*
 * Ties a parked instance to its asset key and moves it under a node found through one shared
 * lookup, asked again at each parking rather than cached.
 */
#include "src/assets/AssetPoolObject.h"

namespace Orvex {

AssetPoolObject::PoolParent& AssetPoolObject::PoolParentSlot() {
    static PoolParent parent = nullptr;
    return parent;
}

void AssetPoolObject::SetPoolParent(PoolParent parent) {
    PoolParentSlot() = parent;
}

AssetPoolObject::AssetPoolObject(IAssetRecordOwner& owner, std::string assetKey,
                                 std::string assetName)
    : AssetRefCount(owner, std::move(assetKey)), m_BundleName(std::move(assetName)) {}

void AssetPoolObject::SetLoadObject(engine::SceneObject* go) {
    m_Asset = engine::Handle<engine::SceneObject>(go);
    if (!go) return;
    // Copied while the instance exists, because the pool later erases its parked id by this value
    // even if the instance is gone.
    m_instanceId = go->InstanceId();
    const PoolParent parent = PoolParentSlot();
    engine::Transform* pool = parent ? parent() : nullptr;
    go->GetTransform().SetParent(pool, true);
}

void AssetPoolObject::LoadAssetAsync(Callback callback) {
    if (callback) callback();
}

}  // namespace Orvex
