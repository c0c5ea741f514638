#pragma once
// The toolkit's events as a component receives them. The event system delivers each event to
// every live component of the target scene object that derives from EventHandler, in component
// order; a component overrides the events it cares about. Main thread, inside the UI camera's
// per-frame input processing.

#include <string>

#include "platform/engine/Math.h"

namespace engine {
class SceneObject;
}

namespace ui {

class EventHandler {
public:
    virtual ~EventHandler() = default;

    virtual void OnPress(bool pressed) {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnHover(bool over) {}
    virtual void OnSelect(bool selected) {}
    virtual void OnSubmit() {}
    virtual void OnScroll(float delta) {}
    virtual void OnDragStart() {}
    // `delta` is the pointer's movement since the last drag event, in UI root units (y up).
    virtual void OnDrag(const engine::Vector2& delta) {}
    // `dragged` is the object being dragged over or out of this one.
    virtual void OnDragOver(engine::SceneObject* dragged) {}
    virtual void OnDragOut(engine::SceneObject* dragged) {}
    virtual void OnDragEnd() {}
    // `dropped` is the object that was dragged and released over this one.
    virtual void OnDrop(engine::SceneObject* dropped) {}
    virtual void OnKey(int key) {}
    virtual void OnTooltip(bool show) {}
    // Text typed while this object is selected (UTF-8).
    virtual void OnTextInput(const std::string& text) {}
};

}  // namespace ui
