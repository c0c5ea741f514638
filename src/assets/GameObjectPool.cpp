/*
 * Moves copies of one template between a stack of parked, inactive objects and their users. The
 * constructor fills the stack, NextAvailableObject pops and activates, and ReturnObjectToPool
 * deactivates and pushes back. Parked objects are held by handle, so one destroyed elsewhere is
 * noticed when it is popped.
 */
#include "src/assets/GameObjectPool.h"

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Instantiate.h"
#include "src/assets/GResources.h"

namespace Orvex {

GameObjectPool::GameObjectPool(std::string poolName_,
                               std::shared_ptr<engine::SceneTemplateAsset> prefab, int initCount,
                               int maxSize_, engine::Transform* pool)
    : maxSize(maxSize_),
      poolSize(initCount),
      poolName(std::move(poolName_)),
      poolRoot(pool),
      poolObjectPrefab(std::move(prefab)) {
    // Without a prefab NewObjectInstance gives null, which AddObjectToPool drops: the stack stays
    // empty although poolSize still equals initCount.
    for (int i = 0; i < initCount; ++i) AddObjectToPool(NewObjectInstance());
}

engine::SceneObject* GameObjectPool::NewObjectInstance() {
    if (!poolObjectPrefab) return nullptr;
    engine::SceneObject& copy =
        engine::Instantiate(*poolObjectPrefab, GResources::componentTypes());
    copy.SetName(engine::CloneName(poolObjectPrefab->Name()));
    return &copy;
}

// An object must come back once per take: nothing here looks for it in the stack, and a second
// push would hand it to two users.
void GameObjectPool::AddObjectToPool(engine::SceneObject* go) {
    if (!go) return;
    go->SetActive(false);
    availableObjStack.push(engine::Handle<engine::SceneObject>(go));
    go->GetTransform().SetParent(poolRoot.Get(), false);
}

engine::SceneObject* GameObjectPool::NextAvailableObject() {
    // An object destroyed while parked is skipped rather than handed out as a dead handle.
    while (!availableObjStack.empty()) {
        engine::SceneObject* go = availableObjStack.top().Get();
        availableObjStack.pop();
        if (!go) continue;
        // The object is still a child of poolRoot here; a user that wants it elsewhere must move
        // it.
        go->SetActive(true);
        return go;
    }
    engine::Log::Warning("No object available & cannot grow pool: " + poolName);
    return nullptr;
}

void GameObjectPool::ReturnObjectToPool(const std::string& pool, engine::SceneObject* po) {
    if (pool == poolName) {
        AddObjectToPool(po);
    } else {
        engine::Log::Error("Trying to add object to incorrect pool " + poolName + " ");
    }
}

}  // namespace Orvex
