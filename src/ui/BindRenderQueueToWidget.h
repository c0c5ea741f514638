#pragma once
// Draws an effect (the renderers on its object and below) at a widget's place in the UI's
// drawing order: each time the effect is about to be drawn, it gives every one of its
// renderers' materials the render queue of the bound widget's draw call in this frame. Bound to
// a UIInvisibleWidget (UIUtil.SetInvisible), the effect shows above the widgets drawn before
// that widget and below the ones drawn after it. The renderers are collected once, before the
// first frame; renderers added later are not bound. The moment comes from drawing the binder's
// own object, so that object carries a renderer itself. A widget drawn outside every panel has
// no draw call to borrow. Main thread.

#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Object.h"

namespace engine {
class Renderer;
}
namespace ui {
class Widget;
}

namespace Orvex {

class BindRenderQueueToWidget : public engine::Behaviour {
public:
    engine::Handle<ui::Widget> bindTarget;
    // The last render queue given to the renderers.
    int renderQueue_ReadOnly = 0;
    std::vector<engine::Handle<engine::Renderer>> _renderer;

    const char* TypeName() const override { return "BindRenderQueueToWidget"; }

protected:
    void Start() override;
    void OnWillRenderObject() override;
};

}  // namespace Orvex
