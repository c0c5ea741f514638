/*
 * Lets the user set a progress bar's value with the pointer or the arrow keys. A press and each
 * drag go through FollowPointer, which turns the pointer's place along the fill direction into a
 * fraction. Both paths end in SetValue, which does the clamping, the snapping and the calls to
 * listeners.
 */
#include "platform/ui/Slider.h"

#include "platform/engine/Input.h"
#include "platform/engine/Transform.h"
#include "platform/ui/UICamera.h"

namespace ui {

void Slider::OnPress(bool pressed) {
    if (pressed) FollowPointer();
}

void Slider::OnDrag(const engine::Vector2&) {
    FollowPointer();
}

void Slider::OnKey(int key) {
    // One key press must cover a whole gap between steps, or SetValue could round back to the old
    // value: 5 steps give 0.25.
    const float step = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.1f;
    const bool horizontal =
        fillDirection == FillDirection::LeftToRight || fillDirection == FillDirection::RightToLeft;
    const bool reversed =
        fillDirection == FillDirection::RightToLeft || fillDirection == FillDirection::TopToBottom;
    int dir = 0;
    if (horizontal && key == engine::KeyCode::LeftArrow) dir = -1;
    if (horizontal && key == engine::KeyCode::RightArrow) dir = 1;
    if (!horizontal && key == engine::KeyCode::DownArrow) dir = -1;
    if (!horizontal && key == engine::KeyCode::UpArrow) dir = 1;
    // Reversed bars flip the sign, so the filled edge moves the way the arrow points: on a
    // RightToLeft bar the left arrow raises the value.
    if (dir != 0) SetValue(value() + step * static_cast<float>(reversed ? -dir : dir));
}

void Slider::FollowPointer() {
    // Brings the pointer into the space of LocalBounds, so the slider's position and scale drop
    // out.
    const engine::Vector3 local =
        GetTransform().InverseTransformPoint(UICamera::currentTouch.worldPosition);
    const LocalRect r = LocalBounds();
    float v = 0;
    switch (fillDirection) {
        case FillDirection::LeftToRight:
            v = (local.x - r.xMin) / r.Width();
            break;
        case FillDirection::RightToLeft:
            v = (r.xMax - local.x) / r.Width();
            break;
        case FillDirection::BottomToTop:
            v = (local.y - r.yMin) / r.Height();
            break;
        case FillDirection::TopToBottom:
            v = (r.yMax - local.y) / r.Height();
            break;
    }
    // The pointer may be outside the bar: with bounds from -100 to 100, local.x 50 gives 0.75 and
    // 150 gives 1.25, which SetValue cuts to 1.
    SetValue(v);
}

}  // namespace ui
