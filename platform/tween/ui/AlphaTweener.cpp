/*
 * Fades the widget on the tweener's own object by writing only the alpha of its colour, and
 * registers the component with its template fields. Playing and easing come from TweenerBase,
 * which passes the eased progress to Apply.
 */
#include "platform/tween/ui/AlphaTweener.h"

#include <string_view>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypes.h"
#include "platform/tween/TweenerFields.h"
#include "platform/ui/Widget.h"

namespace tween {

void AlphaTweener::Apply(float value) {
    auto* w = GetSceneObject().GetComponent<ui::Widget>();
    if (!w) return;
    engine::Color c = w->color();
    // Not clamped here: from 1 to 0, a value of 0.25 gives 0.75, and 1.1 gives -0.1.
    c.a = from + (to - from) * value;
    w->SetColor(c);
}

void AlphaTweener::CopyFrom(const AlphaTweener& other) {
    CopyTweenerState(other);
    from = other.from;
    to = other.to;
}

void RegisterWidgetComponentTypes(engine::ComponentTypeRegistry& registry) {
    engine::RegisterComponentType<AlphaTweener>(
        registry, "UI", "AlphaTweener",
        [](AlphaTweener& t, std::string_view field, const engine::TemplateValue& v) {
            const char* type = "UI.AlphaTweener";
            // The shared fields are tried first; a name that is neither shared nor from or to ends
            // in NoTweenerField, which throws.
            if (ReadTweenerField(t, type, field, v)) return;
            if (field == "from")
                t.from = ReadTweenerNumber(type, field, v);
            else if (field == "to")
                t.to = ReadTweenerNumber(type, field, v);
            else
                NoTweenerField(type, field);
        },
        [](const AlphaTweener& from, AlphaTweener& to) { to.CopyFrom(from); });
}

}  // namespace tween
