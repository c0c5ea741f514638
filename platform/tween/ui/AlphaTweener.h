#pragma once
// The tweener component that fades the widget on its own object (the first ui::Widget found
// there), settable in scene templates as "UI.AlphaTweener"; see TweenerComponents.h for how a
// tweener plays. Main thread.

#include "platform/tween/TweenerComponents.h"

namespace engine {
class ComponentTypeRegistry;
}

namespace tween {

class AlphaTweener final : public TweenerBase {
public:
    float from = 1, to = 1;
    const char* TypeName() const override { return "AlphaTweener"; }
    void CopyFrom(const AlphaTweener& other);

protected:
    void Apply(float value) override;
};

// Registers "UI.AlphaTweener" (fields: from, to and those of every tweener). Throws
// std::invalid_argument when the name is already registered.
void RegisterWidgetComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace tween
