/*
 * Keeps template pools by name and passes each request to the pool found under that name.
 * CreatePool must come before Get or Release for a name; both look the pool up on every call and
 * log an unknown name instead of throwing. All pools park their objects under one shared root
 * node.
 */
#include "src/assets/ObjectPoolManager.h"

#include "platform/engine/Log.h"

namespace Orvex {

engine::Transform& ObjectPoolManager::PoolRootObject() {
    // The handle reads as empty once the node is destroyed, so the next call builds another; pools
    // made earlier keep their handle to the old node.
    if (!m_PoolRootObject) {
        engine::SceneObject& root = engine::SceneObject::Create("ObjectPool");
        engine::Transform& t = root.GetTransform();
        t.SetParent(&GetTransform());
        t.SetLocalScale(engine::Vector3(1, 1, 1));
        t.SetLocalPosition(engine::Vector3(0, 0, 0));
        m_PoolRootObject = engine::Handle<engine::SceneObject>(&root);
    }
    return m_PoolRootObject->GetTransform();
}

GameObjectPool& ObjectPoolManager::CreatePool(const std::string& poolName, int initSize,
                                              int maxSize,
                                              std::shared_ptr<engine::SceneTemplateAsset> prefab) {
    auto pool = std::make_unique<GameObjectPool>(poolName, std::move(prefab), initSize, maxSize,
                                                 &PoolRootObject());
    // Taken before the move below empties `pool`; the object itself keeps its address.
    GameObjectPool& ref = *pool;
    // Overwriting a name destroys the pool it held, so pointers and references to that pool must
    // not be used afterwards.
    m_GameObjectPools[poolName] = std::move(pool);
    return ref;
}

GameObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) {
    auto it = m_GameObjectPools.find(poolName);
    return it == m_GameObjectPools.end() ? nullptr : it->second.get();
}

engine::SceneObject* ObjectPoolManager::Get(const std::string& poolName) {
    GameObjectPool* pool = GetPool(poolName);
    if (!pool) {
        engine::Log::Error("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    engine::SceneObject* go = pool->NextAvailableObject();
    // NextAvailableObject has already logged a warning, so an empty pool leaves two lines in the
    // log.
    if (!go) {
        engine::Log::Warning("No object available in pool. Consider setting fixedSize to false.: " +
                             poolName);
    }
    return go;
}

void ObjectPoolManager::Release(const std::string& poolName, engine::SceneObject* go) {
    if (!go) {
        engine::Log::Warning("Release: no object to return to pool " + poolName);
        return;
    }
    if (GameObjectPool* pool = GetPool(poolName)) {
        pool->ReturnObjectToPool(poolName, go);
    } else {
        engine::Log::Warning("No pool available with name: " + poolName);
    }
}

}  // namespace Orvex
