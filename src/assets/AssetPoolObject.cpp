#include "src/assets/AssetPoolObject.h"

#include "src/ui/UIUtil.h"

namespace Orvex {

AssetPoolObject::AssetPoolObject(std::string assetKey, std::string assetName)
    : AssetRefCount(std::move(assetKey)), m_BundleName(std::move(assetName)) {}

void AssetPoolObject::SetLoadObject(engine::SceneObject* go) {
    m_Asset = engine::Handle<engine::SceneObject>(go);
    if (!go) return;
    m_instanceId = go->InstanceId();
    engine::Transform* pool = UIUtil::GetGamePool();
    go->GetTransform().SetParent(pool, true);
}

void AssetPoolObject::LoadAssetAsync(Callback callback) {
    if (callback) callback();
}

}  // namespace Orvex
