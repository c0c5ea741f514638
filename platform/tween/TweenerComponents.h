#pragma once
// The toolkit's tweener components: behaviours that play one property of their own object from
// `from` to `to` while they are enabled, stepped by their own Update (not by the tween manager).
// A tweener waits `delay` seconds after it starts playing, then moves its factor over
// `duration` seconds through the easing curve: once (and then disables itself and calls its
// finished callbacks), in a loop, or back and forth. PlayForward / PlayReverse set the direction
// and enable it; ResetToBeginning puts it back at the start of the current direction. Settable
// in scene templates ("UI.PositionTweener", "UI.ScaleTweener"; "UI.AlphaTweener" comes with the
// widget bridge, platform/tween/ui). Main thread.

#include <functional>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/tween/Ease.h"

namespace engine {
class ComponentTypeRegistry;
}

namespace tween {

class TweenerBase : public engine::Behaviour {
public:
    enum class Style { Once = 0, Loop = 1, PingPong = 2 };

    Style style = Style::Once;
    Ease ease = Ease::Linear;
    float duration = 1;
    float delay = 0;
    bool ignoreTimeScale = false;

    // Progress from `from` (0) to `to` (1), before easing.
    float factor() const { return m_factor; }
    bool IsForward() const { return m_direction > 0; }

    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    // Back to the start of the current direction (from `from` forwards, `to` backwards), the
    // delay counting again; writes that value at once.
    void ResetToBeginning();
    // Writes the value at `factor` (0 to 1) without changing the play state.
    void Sample(float at);

    // Called, in order, each time a once-style play reaches its end.
    std::vector<std::function<void()>> onFinished;
    void AddOnFinished(std::function<void()> callback) {
        onFinished.push_back(std::move(callback));
    }
    void ClearOnFinished() { onFinished.clear(); }

    const char* TypeName() const override { return "TweenerBase"; }

protected:
    void OnEnable() override;
    void Update() override;
    // Writes the property for the eased progress `value` (0 at `from`, 1 at `to`).
    virtual void Apply(float value) = 0;

    void CopyTweenerState(const TweenerBase& from);

private:
    double Now() const;
    float m_factor = 0;
    float m_direction = 1;
    double m_startAt = 0;
    bool m_waiting = true;
};

class PositionTweener final : public TweenerBase {
public:
    engine::Vector3 from, to;
    bool worldSpace = false;
    const char* TypeName() const override { return "PositionTweener"; }
    void CopyFrom(const PositionTweener& other);

protected:
    void Apply(float value) override;
};

class ScaleTweener final : public TweenerBase {
public:
    engine::Vector3 from{1, 1, 1}, to{1, 1, 1};
    const char* TypeName() const override { return "ScaleTweener"; }
    void CopyFrom(const ScaleTweener& other);

protected:
    void Apply(float value) override;
};

// Registers the position and scale tweeners with the module "UI" (the alpha tweener, which needs
// the widget toolkit, is registered by platform/tween/ui); fields: from, to, duration, delay,
// style ("Once", "Loop", "PingPong" or 0-2), ease (a name such as "OutQuad", or a number),
// ignoreTimeScale, and worldSpace for the position tweener. Throws std::invalid_argument when a
// name is already registered.
void RegisterComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace tween
