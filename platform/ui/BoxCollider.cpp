#include "platform/ui/BoxCollider.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/Widget.h"

namespace ui {

void BoxCollider::Awake() {
    // A collider added to a widget starts with the widget's rectangle.
    ResizeToWidget();
}

void BoxCollider::ResizeToWidget() {
    const Widget* w = GetSceneObject().GetComponent<Widget>();
    if (!w) return;
    const LocalRect r = w->LocalBounds();
    center = {(r.xMin + r.xMax) / 2, (r.yMin + r.yMax) / 2, 0};
    size = {r.Width(), r.Height(), 0};
}

}  // namespace ui
