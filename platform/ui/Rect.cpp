/*
 * Clamps a rect's own alpha, bumping the revision only on a change, and finds the enclosing panel
 * by walking up the parents, where a panel skips itself.
 */
#include "platform/ui/Rect.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/Panel.h"

namespace ui {

void Rect::SetAlpha(float value) {
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    if (value == m_alpha) return;
    m_alpha = value;
    Touch();
}

Panel* Rect::FindPanel() const {
    for (engine::Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* p = t->GetSceneObject().GetComponent<Panel>(); p && p != this) return p;
    return nullptr;
}

}  // namespace ui
