/*
 * Turns presses, drags and wheel steps into movement of the panel's object, with the clip offset
 * moved the opposite way. Press and Drag move the content directly and gather the drag distance;
 * Update turns that into a speed while pressed and lets the content glide after the release.
 * ConstrainOffset measures how far the content is out of place, and RestrictWithinBounds corrects
 * it at once or through a SpringPanel. m_moving stays set until both the glide and the spring have
 * ended, and then onStoppedMoving is called.
 */
#include "platform/ui/ScrollView.h"

#include <cmath>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/Panel.h"
#include "platform/ui/SpringPanel.h"

namespace ui {

Panel* ScrollView::panel() const {
    return GetSceneObject().GetComponent<Panel>();
}

Bounds ScrollView::bounds() const {
    return CalculateRelativeWidgetBounds(GetTransform(), GetTransform(), false);
}

engine::Vector3 ScrollView::Allowed(const engine::Vector3& v) const {
    return {canMoveHorizontally() ? v.x : 0, canMoveVertically() ? v.y : 0, 0};
}

// Press and ResetPosition call this too, as either may come first. The flag keeps a later call
// from recording a position that has already been scrolled.
void ScrollView::Start() {
    if (m_startKnown) return;
    m_startKnown = true;
    m_startPosition = GetTransform().LocalPosition();
    if (Panel* p = panel()) m_startClipOffset = p->clipOffset();
}

void ScrollView::MoveRelative(const engine::Vector3& delta) {
    const engine::Vector3 d = Allowed(delta);
    if (d.x == 0 && d.y == 0) return;
    MovePanelRelative(GetSceneObject(), d);
}

void ScrollView::ResetPosition() {
    Start();
    m_velocity = {};
    m_moving = false;
    // A spring left running would pull the content away from the start position again.
    if (auto* spring = GetSceneObject().GetComponent<SpringPanel>()) spring->SetEnabled(false);
    GetTransform().SetLocalPosition(m_startPosition);
    if (Panel* p = panel()) p->SetClipOffset(m_startClipOffset);
}

engine::Vector3 ScrollView::ConstrainOffset() const {
    Panel* p = panel();
    const Bounds b = bounds();
    if (!p || b.empty) return {};
    ClipRegion r = p->FinalClipRegion();
    if (p->clipping() == Clipping::Soft) {
        // The fading edge is taken off both sides, so that content at rest is fully opaque:
        // softness 4 turns a width of 300 into 292.
        r.w -= p->clipSoftness().x * 2;
        r.h -= p->clipSoftness().y * 2;
    }
    const float rx0 = r.x - r.w / 2, rx1 = r.x + r.w / 2, ry0 = r.y - r.h / 2, ry1 = r.y + r.h / 2;
    // Take a region from -150 to 150 across. Content from -300 to 100 ends too early and gets +50;
    // content from -100 to 300 starts too late and gets -50; content from 0 to 200 fits and gets
    // -150, which puts it at the left edge.
    engine::Vector3 offset;
    // Content narrower than the region starts at its left; wider content must cover it.
    if (b.max.x - b.min.x <= rx1 - rx0 || b.min.x > rx0)
        offset.x = rx0 - b.min.x;
    else if (b.max.x < rx1)
        offset.x = rx1 - b.max.x;
    // Vertically the same from the top.
    if (b.max.y - b.min.y <= ry1 - ry0 || b.max.y < ry1)
        offset.y = ry1 - b.max.y;
    else if (b.min.y > ry0)
        offset.y = ry0 - b.min.y;
    // Drops the locked axis, so a vertical view is not pushed sideways by content that is wider or
    // off to one side.
    return Allowed(offset);
}

bool ScrollView::RestrictWithinBounds(bool instant) {
    const engine::Vector3 offset = ConstrainOffset();
    // Tiny remainders from float rounding count as inside; otherwise a spring could be started
    // again and again for nothing.
    if (offset.Magnitude() < 0.001f) return false;
    if (instant) {
        MoveRelative(offset);
    } else {
        // The target is the current position plus the remaining offset, so calling this again
        // while the spring runs aims at the same end point.
        SpringPanel::Begin(GetSceneObject(), GetTransform().LocalPosition() + offset, 13);
    }
    return true;
}

void ScrollView::Press(bool pressed) {
    if (!IsActiveAndEnabled()) return;
    Start();
    if (pressed) {
        m_pressed = true;
        m_velocity = {};
        m_dragSinceFrame = {};
        m_moving = false;
        // The spring would otherwise work against the finger.
        if (auto* spring = GetSceneObject().GetComponent<SpringPanel>()) spring->SetEnabled(false);
        onDragStarted.Invoke();
        return;
    }
    // A release without a press is dropped, so it starts no glide and calls no onDragFinished.
    if (!m_pressed) return;
    m_pressed = false;
    // Hands over to Update even when the speed is zero, so that a press without a drag also ends
    // in onStoppedMoving.
    m_moving = true;
    if (restrictWithinPanel && ConstrainOffset().Magnitude() >= 0.001f) {
        // Dragged past an edge: no gliding, straight back.
        m_velocity = {};
        RestrictWithinBounds(false);
    }
    onDragFinished.Invoke();
}

void ScrollView::Drag(const engine::Vector2& delta) {
    if (!m_pressed) return;
    engine::Vector3 d = Allowed({delta.x, delta.y, 0});
    // Past an edge the content follows the finger only half as far.
    if (restrictWithinPanel) {
        // The offset points back inside, so a drag of the opposite sign leads further out: with
        // c.x 40 a d.x of -10 becomes -5, while +10 stays whole.
        const engine::Vector3 c = ConstrainOffset();
        if ((c.x > 0 && d.x < 0) || (c.x < 0 && d.x > 0)) d.x *= 0.5f;
        if ((c.y > 0 && d.y < 0) || (c.y < 0 && d.y > 0)) d.y *= 0.5f;
    }
    MoveRelative(d);
    // Gathers the movement after halving, so the throw speed matches what the content did and not
    // the finger.
    m_dragSinceFrame.x += d.x;
    m_dragSinceFrame.y += d.y;
}

void ScrollView::Scroll(float delta) {
    if (!IsActiveAndEnabled()) return;
    // The wheel changes the speed, not the position: a delta of 1 with factor 20 adds or takes 200
    // units per second, and Update does the moving.
    const float amount = delta * scrollWheelFactor;
    // The wheel moves the content of a vertical view up and down, otherwise across.
    if (canMoveVertically())
        m_velocity.y -= amount * 10;
    else
        m_velocity.x += amount * 10;
    m_moving = true;
}

void ScrollView::Update() {
    const float dt = static_cast<float>(engine::Time::deltaTime());
    // The drag speed below divides by dt. Movement gathered so far is kept for the next frame that
    // has a duration.
    if (dt <= 0) return;
    if (m_pressed) {
        // The throw speed follows the recent drag speed.
        const engine::Vector2 speed{m_dragSinceFrame.x / dt * momentumAmount,
                                    m_dragSinceFrame.y / dt * momentumAmount};
        // Half old speed, half new smooths out uneven frames. Holding still before the release
        // also takes the throw away: 400 falls to 200, then 100.
        m_velocity = {m_velocity.x * 0.5f + speed.x * 0.5f, m_velocity.y * 0.5f + speed.y * 0.5f};
        m_dragSinceFrame = {};
        return;
    }
    if (!m_moving) return;
    if (std::hypot(m_velocity.x, m_velocity.y) > 1) {
        MoveRelative({m_velocity.x * dt, m_velocity.y * dt, 0});
        // The exponential makes the slowdown independent of the frame rate: at dampen 6 a frame of
        // 1/60 s keeps about 90% of the speed, and a full second keeps e^-6 however it is divided.
        const float k = std::exp(-dampen * dt);
        m_velocity = {m_velocity.x * k, m_velocity.y * k};
        onMomentumMoved.Invoke();
        if (restrictWithinPanel && ConstrainOffset().Magnitude() >= 0.001f) {
            // With the speed gone, the following frames take the slow path below and wait for the
            // spring.
            m_velocity = {};
            RestrictWithinBounds(false);
        }
        return;
    }
    m_velocity = {};
    if (restrictWithinPanel) RestrictWithinBounds(false);
    // The spring disables itself on arrival; until then the view still counts as moving.
    auto* spring = GetSceneObject().GetComponent<SpringPanel>();
    if (!spring || !spring->Enabled()) {
        m_moving = false;
        onStoppedMoving.Invoke();
    }
}

// Copies the settings only. Callbacks, the recorded start and any motion under way stay as they
// are.
void ScrollView::CopyFrom(const ScrollView& other) {
    movement = other.movement;
    restrictWithinPanel = other.restrictWithinPanel;
    momentumAmount = other.momentumAmount;
    dampen = other.dampen;
    scrollWheelFactor = other.scrollWheelFactor;
}

// Searched from the item's own object upwards on each event, so an item moved under another view
// drives that one.
ScrollView* DragScrollView::scrollView() const {
    for (engine::Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* view = t->GetSceneObject().GetComponent<ScrollView>()) return view;
    return nullptr;
}

void DragScrollView::OnPress(bool pressed) {
    if (ScrollView* view = scrollView(); view && view != dynamic_cast<ScrollView*>(this))
        view->Press(pressed);
}

void DragScrollView::OnDrag(const engine::Vector2& delta) {
    if (ScrollView* view = scrollView()) view->Drag(delta);
}

void DragScrollView::OnScroll(float delta) {
    if (ScrollView* view = scrollView()) view->Scroll(delta);
}

}  // namespace ui
