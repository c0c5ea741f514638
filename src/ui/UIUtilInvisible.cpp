// UIUtil.SetInvisible: places an effect in the UI's drawing order at an invisible widget.

#include "platform/engine/SceneObject.h"
#include "src/core/Error.h"
#include "src/ui/BindRenderQueueToWidget.h"
#include "src/ui/UIInvisibleWidget.h"
#include "src/ui/UIUtil.h"

namespace Orvex {

// Both arguments and both components are checked before the single write at the end, so any throw
// leaves the binder's earlier target in place. The binder is read from `go`, the widget from the
// transform's own object.
void UIUtil::SetInvisible(engine::Transform* tran, engine::SceneObject* go) {
    if (!tran) throw Error("SetInvisible: no transform");
    if (!go) throw Error("SetInvisible: no object");
    auto* binder = go->GetComponent<BindRenderQueueToWidget>();
    if (!binder) throw Error("SetInvisible: the object has no BindRenderQueueToWidget");
    auto* widget = tran->GetSceneObject().GetComponent<UIInvisibleWidget>();
    if (!widget) throw Error("SetInvisible: the transform's object has no UIInvisibleWidget");
    // A later call simply replaces this target.
    binder->bindTarget = engine::Handle<ui::Widget>(widget);
}

}  // namespace Orvex
