/*
 * Measures a widget tree by walking it depth first and growing one box around the widget corners,
 * each converted from world space into the requested space.
 */
#include "platform/ui/Bounds.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/ui/Widget.h"

namespace ui {

void Bounds::Encapsulate(const engine::Vector3& p) {
    if (empty) {
        // The first point replaces both corners, so the starting values never stretch the box.
        min = max = p;
        empty = false;
        return;
    }
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

Bounds CalculateRelativeWidgetBounds(const engine::Transform& space,
                                     const engine::Transform& content, bool includeSelf) {
    Bounds b;
    // The lambda receives itself as an argument because it can't call itself by name.
    auto add = [&](auto& self, const engine::Transform& t, bool own) -> void {
        const engine::SceneObject& object = t.GetSceneObject();
        // An inactive object ends the walk for its whole subtree.
        if (!object.ActiveInHierarchy()) return;
        if (own)
            for (const Widget* w : object.GetComponents<Widget>())
                if (w->Enabled())
                    for (const auto& c : w->WorldCorners())
                        b.Encapsulate(space.InverseTransformPoint(c));
        for (const engine::Transform* child : t.Children()) self(self, *child, true);
    };
    add(add, content, includeSelf);
    // Still marked empty when no widget was found, so check that before using the size.
    return b;
}

}  // namespace ui
