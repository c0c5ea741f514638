#pragma once
// A box collider: the rectangle (centre and size, in the object's local space) where the UI
// camera finds the object under the pointer. Only enabled colliders on active objects are hit.

#include "platform/engine/Math.h"
#include "platform/ui/Collider.h"

namespace ui {

class BoxCollider : public Collider {
public:
    engine::Vector3 center;
    engine::Vector3 size{100, 100, 0};

    // Sizes the box to the widget on the same object (its rectangle around the pivot); nothing
    // when there is none.
    void ResizeToWidget();

    void CopyFrom(const BoxCollider& other) {
        center = other.center;
        size = other.size;
        SetEnabled(other.Enabled());
    }

    const char* TypeName() const override { return "BoxCollider"; }

protected:
    void Awake() override;
};

}  // namespace ui
