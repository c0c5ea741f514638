#pragma once
// What every collider shares: a behaviour that marks where its object can be hit, which the UI
// camera asks only while it is enabled and its object is active. Box colliders are the one
// shape there is.

#include "platform/engine/Behaviour.h"

namespace ui {

class Collider : public engine::Behaviour {
public:
    const char* TypeName() const override { return "Collider"; }

protected:
    Collider() = default;
};

}  // namespace ui
