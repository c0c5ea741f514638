#pragma once
// The bounds of the widgets below an object, in the space of another transform: what scroll
// views, tables and grids measure content with.

#include "platform/engine/Math.h"

namespace engine {
class Transform;
}

namespace ui {

struct Bounds {
    engine::Vector3 min, max;
    bool empty = true;
    void Encapsulate(const engine::Vector3& p);
    engine::Vector3 Size() const { return max - min; }
    engine::Vector3 Center() const { return (min + max) * 0.5f; }
};

// Every enabled widget on active objects at or below `content` (itself included unless
// `includeSelf` is false), expressed in `space`.
Bounds CalculateRelativeWidgetBounds(const engine::Transform& space,
                                     const engine::Transform& content, bool includeSelf = true);

}  // namespace ui
