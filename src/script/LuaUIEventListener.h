#pragma once
// The UI event bridge: a behaviour that receives the toolkit's fifteen widget events on its
// scene object and calls the script function registered under each event's key ("onClick",
// "onPress", ...). Twelve events pass only while the object's box collider is enabled (the
// collider gate); the three drag-progress events (start, drag, end) always pass, because a drag
// that began keeps going after the collider is switched off. After a click, the object's
// ButtonScaleEffect plays, if it has one. Main thread, inside the toolkit's event delivery.

#include <string>

#include "platform/lua/Ref.h"
#include "platform/ui/EventHandler.h"
#include "src/script/LuaBehaviour.h"

namespace engine {
class Component;
class SceneObject;
class Transform;
}  // namespace engine

class LuaUIEventListener : public Orvex::LuaBehaviour, public ui::EventHandler {
public:
    // True when the own scene object has a box collider and it is enabled.
    bool isColliderEnabled() const;

    // Stores `luafunc` under `eventName` on the listener of the target's scene object, adding
    // one when it has none. A key keeps its first function. Null targets are ignored.
    static void RegisterDelegate(engine::SceneObject* target, const std::string& eventName,
                                 lua::FunctionRef luafunc);
    static void RegisterDelegate(engine::Component* target, const std::string& eventName,
                                 lua::FunctionRef luafunc);
    static void RegisterDelegate(engine::Transform* target, const std::string& eventName,
                                 lua::FunctionRef luafunc);
    // Forgets the key on the object's listener; adds no listener. Null targets are ignored.
    static void RemoveDelegate(engine::SceneObject* target, const std::string& eventName);
    static void RemoveDelegate(engine::Component* go, const std::string& eventName);
    static void RemoveDelegate(engine::Transform* target, const std::string& eventName);

    void OnPress(bool isPressed) override;
    void OnClick() override;
    void OnDoubleClick() override;
    void OnHover(bool isOver) override;
    void OnSelect(bool selected) override;
    void OnSubmit() override;
    void OnScroll(float delta) override;
    void OnDragStart() override;
    void OnDrag(const engine::Vector2& delta) override;
    void OnDragOver(engine::SceneObject* dragged) override;
    void OnDragOut(engine::SceneObject* dragged) override;
    void OnDragEnd() override;
    void OnDrop(engine::SceneObject* go) override;
    void OnKey(int key) override;
    void OnTooltip(bool show) override;

    const char* TypeName() const override { return "LuaUIEventListener"; }

private:
    // Calls the key's function with the own scene object, and `value` when given.
    void Deliver(const char* key, bool gated);
    void Deliver(const char* key, bool gated, const Arg& value);
};
