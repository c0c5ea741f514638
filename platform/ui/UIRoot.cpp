/*
 * Finds the UI root for a transform or for the current world, and converts points between world
 * space and the draw list by way of the root's local space.
 */
#include "platform/ui/UIRoot.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace ui {

UIRoot* UIRoot::Above(const engine::Transform& t) {
    for (const engine::Transform* at = &t; at; at = at->Parent())
        if (auto* root = at->GetSceneObject().GetComponent<UIRoot>()) return root;
    return nullptr;
}

UIRoot* UIRoot::First() {
    // Roots on inactive objects are passed over here; Above takes the nearest one without that
    // test.
    for (engine::SceneObject* object : engine::World::Current().Objects())
        if (object->ActiveInHierarchy())
            if (auto* root = object->GetComponent<UIRoot>()) return root;
    return nullptr;
}

engine::Vector2 UIRoot::WorldToScreen(const engine::Vector3& world) const {
    return ToScreen(GetTransform().InverseTransformPoint(world));
}

engine::Vector3 UIRoot::ScreenToWorld(const engine::Vector2& screen) const {
    return GetTransform().TransformPoint(FromScreen(screen));
}

}  // namespace ui
