#pragma once
// The per-object event listener: callback lists for the toolkit's events of one object, for code
// that wants to hear a widget's clicks without a component of its own. Get adds one when the
// object has none. Each click calls every onClick callback with the object, in the order added.

#include "platform/engine/Behaviour.h"
#include "platform/ui/Callbacks.h"
#include "platform/ui/EventHandler.h"

namespace engine {
class SceneObject;
}

namespace ui {

class EventListener : public engine::Behaviour, public EventHandler {
public:
    using VoidDelegate = CallbackList<engine::SceneObject*>;
    using BoolDelegate = CallbackList<engine::SceneObject*, bool>;
    using FloatDelegate = CallbackList<engine::SceneObject*, float>;
    using VectorDelegate = CallbackList<engine::SceneObject*, engine::Vector2>;
    using ObjectDelegate = CallbackList<engine::SceneObject*, engine::SceneObject*>;
    using KeyCodeDelegate = CallbackList<engine::SceneObject*, int>;

    // The listener of `object`, added when it has none. Main thread.
    static EventListener& Get(engine::SceneObject& object);

    VoidDelegate onClick, onDoubleClick, onSubmit, onDragStart, onDragEnd;
    BoolDelegate onPress, onHover, onSelect, onTooltip;
    FloatDelegate onScroll;
    VectorDelegate onDrag;
    ObjectDelegate onDrop, onDragOver, onDragOut;
    KeyCodeDelegate onKey;

    void OnClick() override { onClick.Invoke(Self()); }
    void OnDoubleClick() override { onDoubleClick.Invoke(Self()); }
    void OnSubmit() override { onSubmit.Invoke(Self()); }
    void OnDragStart() override { onDragStart.Invoke(Self()); }
    void OnDragEnd() override { onDragEnd.Invoke(Self()); }
    void OnPress(bool v) override { onPress.Invoke(Self(), v); }
    void OnHover(bool v) override { onHover.Invoke(Self(), v); }
    void OnSelect(bool v) override { onSelect.Invoke(Self(), v); }
    void OnTooltip(bool v) override { onTooltip.Invoke(Self(), v); }
    void OnScroll(float d) override { onScroll.Invoke(Self(), d); }
    void OnDrag(const engine::Vector2& d) override { onDrag.Invoke(Self(), d); }
    void OnDrop(engine::SceneObject* g) override { onDrop.Invoke(Self(), g); }
    void OnDragOver(engine::SceneObject* g) override { onDragOver.Invoke(Self(), g); }
    void OnDragOut(engine::SceneObject* g) override { onDragOut.Invoke(Self(), g); }
    void OnKey(int key) override { onKey.Invoke(Self(), key); }

    const char* TypeName() const override { return "EventListener"; }

private:
    engine::SceneObject* Self() const;
};

}  // namespace ui
