/*
 * Exposes the UI event listener to scripts, with static calls that attach or remove a script
 * function for a named event on a target. The target may be a scene object, a transform or a
 * component, and each kind has its own overload. LuaBehaviour is the base, so its registered
 * members belong to the listener's chain too.
 */
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/script/LuaBehaviour.h"
#include "src/script/LuaUIEventListener.h"

namespace Orvex::bind {

// Called as `LuaUIEventListener.RegisterDelegate(target, key, f)`, or on a listener object as
// `listener:RegisterDelegate(key, f)`: the object is then the target, and both end on the same
// listener.
void BindLuaUIEventListener(lua::Registry& r) {
    using engine::Component;
    using engine::SceneObject;
    using engine::Transform;
    using L = LuaUIEventListener;
    // RegisterDelegate and RemoveDelegate are overloaded, so a bare &L::RegisterDelegate would be
    // ambiguous; each static_cast picks one signature. Params names the arguments of the Static
    // just before it, so the two must move together: three names for RegisterDelegate, two for
    // RemoveDelegate.
    lua::ClassBuilder<L>(r, "", "LuaUIEventListener")
        .Base<LuaBehaviour>()
        .Property("isColliderEnabled", &L::isColliderEnabled)
        .Static("RegisterDelegate",
                static_cast<void (*)(SceneObject*, const std::string&, lua::FunctionRef)>(
                    &L::RegisterDelegate))
        .Params("target", "eventName", "luafunc")
        .Static("RegisterDelegate",
                static_cast<void (*)(Transform*, const std::string&, lua::FunctionRef)>(
                    &L::RegisterDelegate))
        .Params("target", "eventName", "luafunc")
        .Static("RegisterDelegate",
                static_cast<void (*)(Component*, const std::string&, lua::FunctionRef)>(
                    &L::RegisterDelegate))
        .Params("target", "eventName", "luafunc")
        .Static("RemoveDelegate",
                static_cast<void (*)(SceneObject*, const std::string&)>(&L::RemoveDelegate))
        .Params("target", "eventName")
        .Static("RemoveDelegate",
                static_cast<void (*)(Transform*, const std::string&)>(&L::RemoveDelegate))
        .Params("target", "eventName")
        .Static("RemoveDelegate",
                static_cast<void (*)(Component*, const std::string&)>(&L::RemoveDelegate))
        .Params("go", "eventName");
}

}  // namespace Orvex::bind
