#pragma once
// UICamera::Notify, kept apart so that UICamera.h stays readable.

#include <utility>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/ui/EventHandler.h"

namespace ui {

template <class F>
void UICamera::Notify(engine::SceneObject* target, F&& call) {
    if (!target || !target->IsAlive()) return;
    // Handlers may add or remove components: collect first, and check each is still alive.
    std::vector<std::pair<EventHandler*, engine::Handle<engine::Component>>> handlers;
    for (auto& c : target->Components()) {
        auto* h = dynamic_cast<EventHandler*>(c.get());
        if (!h || !c->IsAlive()) continue;
        if (auto* b = dynamic_cast<engine::Behaviour*>(c.get()); b && !b->Enabled()) continue;
        handlers.emplace_back(h, engine::Handle<engine::Component>(c.get()));
    }
    for (auto& [h, life] : handlers)
        if (life) call(*h);
}

}  // namespace ui
