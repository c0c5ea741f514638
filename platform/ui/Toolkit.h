#pragma once
// The toolkit's general functions over scene objects, for code that builds screens without a
// widget at hand: making children, switching a row of children at once, measuring the widgets
// below an object and moving a scroll panel. Main thread.

#include <string>

#include "platform/engine/Math.h"

namespace engine {
class SceneObject;
}

namespace ui {

class Toolkit {
public:
    // A new empty object named `name` under `parent`, at its local origin with scale 1, active.
    static engine::SceneObject& AddChild(engine::SceneObject& parent, std::string name);
    // Sets the own active flag of each direct child of `object`; `object` itself is untouched.
    static void SetActiveChildren(engine::SceneObject& object, bool state);
    // Whether `object` is active in the hierarchy; false for none.
    static bool GetActive(const engine::SceneObject* object);
    // The centre and the size of the bounds of the widgets at or below `content`, expressed in
    // `space`'s local space; both zero when there is no widget.
    static engine::Vector3 WidgetBoundsCenter(const engine::SceneObject& space,
                                              const engine::SceneObject& content);
    static engine::Vector3 WidgetBoundsSize(const engine::SceneObject& space,
                                            const engine::SceneObject& content);
    // Moves the panel on `panelObject` by `delta` while its clip region stays where it is on
    // screen (MovePanelRelative).
    static void MovePanel(engine::SceneObject& panelObject, const engine::Vector3& delta);
};

}  // namespace ui
