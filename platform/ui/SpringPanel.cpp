/*
 * Eases a panel's object towards a target and keeps its clip region in place. Begin sets up or
 * retargets the object's one spring, and Update then moves it each frame through MovePanelRelative
 * until it arrives and disables itself.
 */
#include "platform/ui/SpringPanel.h"

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Panel.h"

namespace ui {

void MovePanelRelative(engine::SceneObject& panelObject, const engine::Vector3& delta) {
    engine::Transform& t = panelObject.GetTransform();
    t.SetLocalPosition(t.LocalPosition() + delta);
    if (Panel* panel = panelObject.GetComponent<Panel>()) {
        const engine::Vector2& o = panel->clipOffset();
        // The region is the base region plus this offset in panel space, so a move by +30 needs
        // -30 here.
        panel->SetClipOffset({o.x - delta.x, o.y - delta.y});
    }
}

SpringPanel& SpringPanel::Begin(engine::SceneObject& object, const engine::Vector3& target,
                                float strength) {
    SpringPanel* spring = object.GetComponent<SpringPanel>();
    if (!spring) spring = &object.AddComponent<SpringPanel>();
    spring->target = target;
    spring->strength = strength;
    // Drops the listeners of an earlier run; a caller adds its own after Begin returns.
    spring->onFinished.RemoveAll();
    spring->SetEnabled(true);
    return *spring;
}

void SpringPanel::Update() {
    const engine::Vector3 at = GetTransform().LocalPosition();
    const float dt = static_cast<float>(engine::Time::deltaTime());
    // At strength 13 and a frame of 1/60 s this covers about 19% of the remaining way.
    const float k = 1 - std::exp(-strength * dt);
    engine::Vector3 next = at + (target - at) * k;
    const bool arrived = (target - next).Magnitude() < 0.01f;
    if (arrived) next = target;
    MovePanelRelative(GetSceneObject(), next - at);
    if (arrived) {
        // Disabled before the callbacks run, so that one of them can call Begin again and leave
        // the spring enabled.
        SetEnabled(false);
        onFinished.Invoke();
    }
}

}  // namespace ui
