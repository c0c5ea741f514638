/*
 * Turns widget events into calls of script functions stored by event name. The static functions
 * reduce each kind of target to its transform and store or remove the function on the listener of
 * that scene object. When an event arrives, its handler passes its key to Deliver, which applies
 * the collider gate where asked and calls the function with the listener's own scene object first
 * and the event's value, if any, second. OnClick does the same steps itself because it has more to
 * do afterwards.
 */
#include "src/script/LuaUIEventListener.h"

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/BoxCollider.h"
#include "src/ui/Effects.h"

namespace {

LuaUIEventListener& ListenerOf(engine::SceneObject& o) {
    if (auto* listener = o.GetComponent<LuaUIEventListener>()) return *listener;
    return o.AddComponent<LuaUIEventListener>();
}

}  // namespace

bool LuaUIEventListener::isColliderEnabled() const {
    const auto* collider = GetSceneObject().GetComponent<ui::BoxCollider>();
    return collider && collider->Enabled();
}

void LuaUIEventListener::RegisterDelegate(engine::Transform* target, const std::string& eventName,
                                          lua::FunctionRef luafunc) {
    if (!target) return;
    ListenerOf(target->GetSceneObject())
        .LuaBehaviour::RegisterDelegate(eventName, std::move(luafunc));
}
void LuaUIEventListener::RegisterDelegate(engine::SceneObject* target, const std::string& eventName,
                                          lua::FunctionRef luafunc) {
    // Both branches have the type engine::Transform*, so a null target still selects the transform
    // overload, which ignores it.
    RegisterDelegate(target ? &target->GetTransform() : nullptr, eventName, std::move(luafunc));
}
void LuaUIEventListener::RegisterDelegate(engine::Component* target, const std::string& eventName,
                                          lua::FunctionRef luafunc) {
    RegisterDelegate(target ? &target->GetTransform() : nullptr, eventName, std::move(luafunc));
}

void LuaUIEventListener::RemoveDelegate(engine::Transform* target, const std::string& eventName) {
    if (!target) return;
    if (auto* listener = target->GetSceneObject().GetComponent<LuaUIEventListener>())
        listener->LuaBehaviour::RemoveDelegate(eventName);
}
void LuaUIEventListener::RemoveDelegate(engine::SceneObject* target, const std::string& eventName) {
    RemoveDelegate(target ? &target->GetTransform() : nullptr, eventName);
}
void LuaUIEventListener::RemoveDelegate(engine::Component* go, const std::string& eventName) {
    RemoveDelegate(go ? &go->GetTransform() : nullptr, eventName);
}

void LuaUIEventListener::Deliver(const char* key, bool gated) {
    // A scene object without a box collider counts as disabled, so gated events are dropped there
    // too.
    if (gated && !isColliderEnabled()) return;
    _CallDelegate(key, {Arg(&GetSceneObject())});
}
void LuaUIEventListener::Deliver(const char* key, bool gated, const Arg& value) {
    if (gated && !isColliderEnabled()) return;
    _CallDelegate(key, {Arg(&GetSceneObject()), value});
}

void LuaUIEventListener::OnPress(bool isPressed) {
    Deliver("onPress", true, Arg(isPressed));
}
void LuaUIEventListener::OnSubmit() {
    Deliver("onSubmit", true);
}
void LuaUIEventListener::OnDoubleClick() {
    Deliver("onDoubleClick", true);
}
void LuaUIEventListener::OnHover(bool isOver) {
    Deliver("onHover", true, Arg(isOver));
}
void LuaUIEventListener::OnSelect(bool selected) {
    Deliver("onSelect", true, Arg(selected));
}
void LuaUIEventListener::OnScroll(float delta) {
    Deliver("onScroll", true, Arg(delta));
}
void LuaUIEventListener::OnDragStart() {
    Deliver("onDragStart", false);
}
void LuaUIEventListener::OnDrag(const engine::Vector2& delta) {
    Deliver("onDrag", false, Arg(delta));
}
void LuaUIEventListener::OnDragOver(engine::SceneObject*) {
    // The dragged object is not passed on; the script receives only the object that owns this
    // listener.
    Deliver("onDragOver", true);
}
void LuaUIEventListener::OnDragOut(engine::SceneObject*) {
    Deliver("onDragOut", true);
}
void LuaUIEventListener::OnDragEnd() {
    Deliver("onDragEnd", false);
}
void LuaUIEventListener::OnDrop(engine::SceneObject* go) {
    // The dropped object becomes the script's second argument, after the object it was dropped on.
    Deliver("onDrop", true, Arg(static_cast<engine::Object*>(go)));
}
void LuaUIEventListener::OnKey(int key) {
    Deliver("onKey", true, Arg(key));
}
void LuaUIEventListener::OnTooltip(bool show) {
    Deliver("onTooltip", true, Arg(show));
}

void LuaUIEventListener::OnClick() {
    // Testing the gate here, not through Deliver, makes a disabled collider suppress the feedback
    // as well as the script call. The test is not repeated, so a script that disables the collider
    // during its click still gets the feedback.
    if (!isColliderEnabled()) return;
    _CallDelegate("onClick", {Arg(&GetSceneObject())});
    // The script runs first, then the press feedback, whether or not a function was there.
    if (auto* effect = GetSceneObject().GetComponent<ButtonScaleEffect>()) effect->PlayTween();
}
