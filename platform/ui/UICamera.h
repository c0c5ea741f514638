#pragma once
// The UI's event system. Once per frame the camera reads the display's input queue, finds the
// object under each pointer (the enabled box colliders on active objects below its UI root,
// topmost by panel depth, then widget depth, then hierarchy order, inside their panel's clip; a
// rotated collider is hit inside its turned rectangle, not its bounding box) and
// delivers the toolkit's events (EventHandler) to the components of that object:
//   press and release; click (release over the pressed object without a drag) and double click
//   (a second click on it within doubleClickTime); hover (mouse pointer, not while pressed);
//   select (a press selects the object pressed, or nothing); submit (Return or keypad Enter) and
//   key (any other key) and typed text to the selected object; scroll (wheel) to the object under
//   the pointer; drag start once the pointer moved dragThreshold pixels away from the press,
//   drag for each move after, drag over and drag out to the objects the drag passes, drop to the
//   object under the pointer at release and drag end to the dragged object; tooltip (true) once
//   the mouse has rested tooltipDelay seconds over an object, false when it leaves or presses.
// A press and its drag keep going to the pressed object until release, even when its collider is
// disabled or removed in between; only its destruction ends them.
//
// Time comes from engine::Time (unscaled), so a test drives double clicks and tooltips with the
// manual clock.

#include <vector>

#include "platform/display/types/InputEvents.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace ui {

class BoxCollider;
class EventHandler;
class UIRoot;

class UICamera : public engine::Behaviour {
public:
    // What the event being delivered is about; valid during delivery.
    struct Touch {
        int pointer = 0;
        engine::Vector2 screenPosition;  // draw-list space
        engine::Vector3 worldPosition;
        engine::Vector2 delta;       // since the last event of this pointer, root units, y up
        engine::Vector2 totalDelta;  // since the press
        engine::SceneObject* pressed = nullptr;
        engine::SceneObject* current = nullptr;  // under the pointer
        bool dragStarted = false;
    };
    static Touch currentTouch;

    float dragThreshold = 5;        // pixels of the virtual screen
    double doubleClickTime = 0.25;  // seconds
    double tooltipDelay = 1.0;      // seconds

    // The queue read in Update (the display's, or a test's); not owned. Without one Update does
    // nothing.
    void SetInput(const display::InputQueue* queue) { m_input = queue; }
    // Processes one frame's events now (Update calls this with the queue set above).
    void ProcessEvents(const display::InputQueue& queue);

    // The object under a point of the virtual screen, or null; RefreshHitCache() first when
    // colliders moved since the last processing.
    engine::SceneObject* Raycast(const engine::Vector2& screen) const;
    void RefreshHitCache();

    engine::SceneObject* selectedObject() const { return m_selected.Get(); }
    // Selects an object (OnSelect false to the old, true to the new); null clears.
    void SetSelectedObject(engine::SceneObject* object);
    engine::SceneObject* hoveredObject() const { return m_hover.Get(); }
    // Whether any pointer is over an object or pressing one.
    bool isOverUI() const;
    // Whether a pointer is down on `object` or on an object below it.
    bool IsPressed(const engine::SceneObject& object) const;

    // Delivers one event to every enabled EventHandler component of `target`, in component
    // order. Null or destroyed targets get nothing.
    template <class F>
    static void Notify(engine::SceneObject* target, F&& call);

    // The first UI camera of the current world, or null.
    static UICamera* First();

    void CopyFrom(const UICamera& other) {
        dragThreshold = other.dragThreshold;
        doubleClickTime = other.doubleClickTime;
        tooltipDelay = other.tooltipDelay;
    }

    const char* TypeName() const override { return "Camera"; }

protected:
    void Update() override;

private:
    struct Pointer {
        int id = 0;
        bool down = false;
        bool dragging = false;
        engine::Vector2 position, pressPosition;
        engine::Handle<engine::SceneObject> pressed, dragOver, hover;
        engine::Handle<engine::SceneObject> lastClicked;
        double lastClickTime = -1e9;
    };
    struct HitEntry {
        float x0, y0, x1, y1;      // screen rectangle (of a turned collider: its bounding box)
        float cx0, cy0, cx1, cy1;  // clip of its panel (screen), or the whole plane
        int panelDepth, widgetDepth, order;
        int shape;  // index into m_shapes for a turned collider, else -1
        engine::SceneObject* object;
    };
    // A collider turned on the screen (rotated or skewed) is a parallelogram: a point p is inside
    // when (p - origin) = a * edge1 + b * edge2 with a and b in 0..1; the inverse of the edges'
    // matrix gives a and b. Kept apart so that the common unturned entries stay small.
    struct Shape {
        float ox, oy;              // the corner the edges start from
        float m00, m01, m10, m11;  // inverse of [edge1 edge2]
        bool Contains(const engine::Vector2& p) const {
            const float dx = p.x - ox, dy = p.y - oy;
            const float a = m00 * dx + m01 * dy, b = m10 * dx + m11 * dy;
            return a >= 0 && a <= 1 && b >= 0 && b <= 1;
        }
    };

    Pointer& PointerFor(int id);
    void SetTouch(Pointer& p, engine::SceneObject* current);
    void OnMove(Pointer& p, const engine::Vector2& position);
    void OnDown(Pointer& p, const engine::Vector2& position);
    void OnUp(Pointer& p, const engine::Vector2& position);
    void SetHover(Pointer& p, engine::SceneObject* object);
    void HideTooltip();
    UIRoot* Root() const;

    const display::InputQueue* m_input = nullptr;
    std::vector<Pointer> m_pointers;
    std::vector<HitEntry> m_hits;
    std::vector<Shape> m_shapes;
    engine::Handle<engine::SceneObject> m_selected;
    engine::Handle<engine::SceneObject> m_hover;  // the mouse's
    double m_hoverSince = 0;
    engine::Handle<engine::SceneObject> m_tooltip;
};

}  // namespace ui

#include "platform/ui/UICameraNotify.h"
