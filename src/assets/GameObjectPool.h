#pragma once
// A pool of inactive copies of a scene template, parked under a root node: the initial count
// is made at construction and never more; objects come back through ReturnObjectToPool.

#include <memory>
#include <stack>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/SceneTemplate.h"

namespace Orvex {

class GameObjectPool {
public:
    // Makes `initCount` copies of `poolObjectPrefab` (built with GResources::componentTypes())
    // and parks them, inactive, under `pool`.
    GameObjectPool(std::string poolName,
                   std::shared_ptr<engine::SceneTemplateAsset> poolObjectPrefab, int initCount,
                   int maxSize, engine::Transform* pool);

    // The most recently parked object, activated; none (with a warning) when the stack is empty.
    engine::SceneObject* NextAvailableObject();
    // Parks `po` when `pool` is this pool's name; logs an error otherwise.
    void ReturnObjectToPool(const std::string& pool, engine::SceneObject* po);

    int maxSize;
    int poolSize;
    std::string poolName;
    engine::Handle<engine::Transform> poolRoot;
    std::shared_ptr<engine::SceneTemplateAsset> poolObjectPrefab;
    std::stack<engine::Handle<engine::SceneObject>> availableObjStack;

private:
    engine::SceneObject* NewObjectInstance();
    void AddObjectToPool(engine::SceneObject* go);
};

}  // namespace Orvex
