#pragma once
// Named pools on the managers' scene object: template pools (GameObjectPool) by name under the
// node "ObjectPool", and generic pools of plain elements, one per element type. Main thread
// only. No framework code uses them; they are offered to games.

#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "src/assets/GameObjectPool.h"
#include "src/assets/ObjectPool.h"
#include "src/core/Error.h"
#include "src/core/Manager.h"

namespace Orvex {

class ObjectPoolManager : public Manager {
public:
    const char* TypeName() const override { return "ObjectPoolManager"; }

    // The node "ObjectPool" under this manager's scene object, made on first use.
    engine::Transform& PoolRootObject();

    // Builds a pool of `initSize` copies of `prefab` under `poolName`, replacing any pool of
    // that name (whose objects stay where they are). The manager owns the pool.
    GameObjectPool& CreatePool(const std::string& poolName, int initSize, int maxSize,
                               std::shared_ptr<engine::SceneTemplateAsset> prefab);
    GameObjectPool* GetPool(const std::string& poolName);
    // An activated object of the pool, or none (logged).
    engine::SceneObject* Get(const std::string& poolName);
    // Parks `go` in the named pool; an unknown name or none is logged and ignored.
    void Release(const std::string& poolName, engine::SceneObject* go);

    // Generic pools, one per element type T.
    template <class T>
    ObjectPool<T>& CreatePool(typename ObjectPool<T>::Action actionOnGet,
                              typename ObjectPool<T>::Action actionOnRelease) {
        auto pool =
            std::make_shared<ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
        m_ObjectPools[std::type_index(typeid(T))] = pool;
        return *pool;
    }
    template <class T>
    ObjectPool<T>* GetPool() {
        auto it = m_ObjectPools.find(std::type_index(typeid(T)));
        return it == m_ObjectPools.end() ? nullptr : static_cast<ObjectPool<T>*>(it->second.get());
    }
    // Throws Orvex::Error when no pool of T exists or it is empty.
    template <class T>
    T Get() {
        ObjectPool<T>* pool = GetPool<T>();
        if (!pool)
            throw Error(std::string("ObjectPoolManager.Get: no pool of ") + typeid(T).name());
        return pool->Get();
    }
    // Throws Orvex::Error when no pool of T exists.
    template <class T>
    void Release(T obj) {
        ObjectPool<T>* pool = GetPool<T>();
        if (!pool)
            throw Error(std::string("ObjectPoolManager.Release: no pool of ") + typeid(T).name());
        pool->Release(std::move(obj));
    }

private:
    engine::Handle<engine::SceneObject> m_PoolRootObject;
    std::map<std::type_index, std::shared_ptr<void>> m_ObjectPools;
    std::map<std::string, std::unique_ptr<GameObjectPool>> m_GameObjectPools;
};

}  // namespace Orvex
