#pragma once
// Moves a panel's object towards a target local position, fast at first and slowing down
// (each frame the remaining distance shrinks by 1 - e^(-strength * dt)), moving the panel's clip
// offset the other way so that its clip region stays on screen. Disables itself on arrival
// (within a hundredth of a unit) and calls onFinished.

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/ui/Callbacks.h"

namespace engine {
class SceneObject;
}

namespace ui {

class SpringPanel : public engine::Behaviour {
public:
    engine::Vector3 target;
    float strength = 10;
    CallbackList<> onFinished;

    // Starts (or retargets) the spring of `object`, adding one when it has none.
    static SpringPanel& Begin(engine::SceneObject& object, const engine::Vector3& target,
                              float strength);

    void CopyFrom(const SpringPanel& other) {
        target = other.target;
        strength = other.strength;
        SetEnabled(other.Enabled());
    }

    const char* TypeName() const override { return "SpringPanel"; }

protected:
    void Update() override;
};

// Moves a panel's object by `delta` in its parent's space and its clip offset back by the same,
// so that the content moves and the clip region does not.
void MovePanelRelative(engine::SceneObject& panelObject, const engine::Vector3& delta);

}  // namespace ui
