/*
 * Gives scripts one static table of helpers: lookups for the managers, and wrappers that deal with
 * script functions. Every entry forwards straight to LuaHelper, and no state is kept here.
 */
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/script/LuaHelper.h"

namespace Orvex::bind {

// VoidDelegate hands out the toolkit's one-object callback type, registered with the toolkit.
void BindLuaHelper(lua::Registry& r) {
    // StaticLibrary with no constructor registered: scripts call these on the table, not on an
    // object.
    lua::ClassBuilder<LuaHelper>(r, "Orvex", "LuaHelper")
        .StaticLibrary()
        .Static("GetType", &LuaHelper::GetType)
        .Static("GetNetManager", &LuaHelper::GetNetManager)
        .Static("GetSoundManager", &LuaHelper::GetSoundManager)
        .Static("GetConfigManager", &LuaHelper::GetConfigManager)
        .Static("GetGameManager", &LuaHelper::GetGameManager)
        .Static("Action", &LuaHelper::Action)
        .Static("VoidDelegate", &LuaHelper::VoidDelegate)
        .Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
        .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}

}  // namespace Orvex::bind
