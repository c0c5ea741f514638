/*
 * Passes a widget's draw-call render queue on to the materials of the renderers that Start
 * collected. OnWillRenderObject reads the queue afresh on each call and leaves the materials as
 * they are while the target or its draw call is missing.
 */
#include "src/ui/BindRenderQueueToWidget.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/Renderer.h"
#include "platform/ui/DrawCall.h"
#include "platform/ui/Widget.h"

namespace Orvex {

void BindRenderQueueToWidget::Start() {
    _renderer.clear();
    for (engine::Renderer* r : GetSceneObject().GetComponentsInChildren<engine::Renderer>())
        _renderer.emplace_back(r);
}

void BindRenderQueueToWidget::OnWillRenderObject() {
    ui::Widget* target = bindTarget.Get();
    if (!target) return;
    const ui::DrawCall* call = target->drawCall();
    if (!call) return;
    renderQueue_ReadOnly = call->renderQueue;
    // Handles that yield no renderer, and renderers without a material, are skipped so the rest
    // still get the queue.
    for (auto& handle : _renderer)
        if (engine::Renderer* r = handle.Get())
            if (engine::Material* m = r->material()) m->SetRenderQueue(renderQueue_ReadOnly);
}

}  // namespace Orvex
