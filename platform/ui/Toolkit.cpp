/*
 * Gives screen-building code a few operations on scene objects: making and switching children
 * here, while measuring and panel moves are passed on to the bounds and panel functions. It keeps
 * no state of its own.
 */
#include "platform/ui/Toolkit.h"

#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Bounds.h"
#include "platform/ui/SpringPanel.h"

namespace ui {

engine::SceneObject& Toolkit::AddChild(engine::SceneObject& parent, std::string name) {
    engine::SceneObject& child = engine::SceneObject::Create(std::move(name));
    engine::Transform& t = child.GetTransform();
    t.SetParent(&parent.GetTransform(), false);
    // Set after parenting, so the child ends at the parent's origin with scale 1 whatever local
    // values the parenting left.
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale({1, 1, 1});
    return child;
}

void Toolkit::SetActiveChildren(engine::SceneObject& object, bool state) {
    // Activating a child runs its behaviours, which may change the list of children.
    const std::vector<engine::Transform*> children = object.GetTransform().Children();
    // Handles let the loop skip a child that an earlier activation has destroyed. Children added
    // meanwhile are not switched, as the list was taken beforehand.
    std::vector<engine::Handle<engine::SceneObject>> objects;
    objects.reserve(children.size());
    for (engine::Transform* c : children) objects.emplace_back(&c->GetSceneObject());
    for (auto& o : objects)
        if (o) o->SetActive(state);
}

bool Toolkit::GetActive(const engine::SceneObject* object) {
    return object && object->IsAlive() && object->ActiveInHierarchy();
}

engine::Vector3 Toolkit::WidgetBoundsCenter(const engine::SceneObject& space,
                                            const engine::SceneObject& content) {
    const Bounds b = CalculateRelativeWidgetBounds(space.GetTransform(), content.GetTransform());
    // Empty bounds have no meaningful centre, so the zero vector stands for them.
    return b.empty ? engine::Vector3{} : b.Center();
}

engine::Vector3 Toolkit::WidgetBoundsSize(const engine::SceneObject& space,
                                          const engine::SceneObject& content) {
    const Bounds b = CalculateRelativeWidgetBounds(space.GetTransform(), content.GetTransform());
    return b.empty ? engine::Vector3{} : b.Size();
}

void Toolkit::MovePanel(engine::SceneObject& panelObject, const engine::Vector3& delta) {
    MovePanelRelative(panelObject, delta);
}

}  // namespace ui
