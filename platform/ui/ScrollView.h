#pragma once
// A scroll view sits on a clipping panel's object and moves the panel's content when dragged:
// by pressing and dragging the view's own collider, or any object below it that carries a
// DragScrollView. Movement is horizontal, vertical or unrestricted. After a release the content
// keeps gliding with the drag's speed, slowing down; with restrictWithinPanel, content dragged
// past its edges springs back so that it fills the clip region from its top left (or, when it is
// smaller than the region, starts at the region's top left).

#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/ui/Bounds.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/EventHandler.h"

namespace ui {

class Panel;

enum class Movement { Horizontal, Vertical, Unrestricted };

class ScrollView : public engine::Behaviour, public EventHandler {
public:
    Movement movement = Movement::Horizontal;
    bool restrictWithinPanel = true;
    // How far a release throws the content: the speed is kept this many times the drag speed.
    float momentumAmount = 1;
    // Speed lost per second, as a rate (speed *= e^(-dampen * dt)).
    float dampen = 6;
    float scrollWheelFactor = 20;

    CallbackList<> onDragStarted, onDragFinished, onMomentumMoved, onStoppedMoving;

    Panel* panel() const;
    bool isDragging() const { return m_pressed; }
    const engine::Vector2& velocity() const { return m_velocity; }
    bool canMoveHorizontally() const { return movement != Movement::Vertical; }
    bool canMoveVertically() const { return movement != Movement::Horizontal; }

    // The content's widgets in the panel's space, recomputed on each call.
    Bounds bounds() const;
    // Moves the content by `delta` (root units, y up) along the allowed axes.
    void MoveRelative(const engine::Vector3& delta);
    // Back to where the content was when the view started; stops any motion.
    void ResetPosition();
    // The offset that would bring the content within the clip region (zero when it is).
    engine::Vector3 ConstrainOffset() const;
    // Springs the content back inside when it is outside; true when it had to.
    bool RestrictWithinBounds(bool instant);

    void Press(bool pressed);
    void Drag(const engine::Vector2& delta);
    void Scroll(float delta);

    void OnPress(bool pressed) override { Press(pressed); }
    void OnDrag(const engine::Vector2& delta) override { Drag(delta); }
    void OnScroll(float delta) override { Scroll(delta); }

    void CopyFrom(const ScrollView& other);

    const char* TypeName() const override { return "ScrollView"; }

protected:
    void Start() override;
    void Update() override;

private:
    engine::Vector3 Allowed(const engine::Vector3& v) const;
    bool m_pressed = false;
    bool m_moving = false;
    bool m_startKnown = false;
    engine::Vector3 m_startPosition;
    engine::Vector2 m_startClipOffset;
    engine::Vector2 m_velocity;
    engine::Vector2 m_dragSinceFrame;  // drag movement gathered in the current frame
};

// Put on an item below a scroll view: pressing and dragging the item drags the view.
class DragScrollView : public engine::Behaviour, public EventHandler {
public:
    ScrollView* scrollView() const;
    void OnPress(bool pressed) override;
    void OnDrag(const engine::Vector2& delta) override;
    void OnScroll(float delta) override;

    const char* TypeName() const override { return "DragScrollView"; }
};

}  // namespace ui
