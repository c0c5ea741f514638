#include "platform/lua/ClassBuilder.h"
#include "src/script/LuaHelper.h"
#include "src/script/bind/BindAll.h"

namespace Orvex::bind {

// VoidDelegate needs the UI toolkit's callback type; it is registered with the UI bridge.
void BindLuaHelper(lua::Registry& r) {
    lua::ClassBuilder<LuaHelper>(r, "Orvex", "LuaHelper")
        .StaticLibrary()
        .Static("GetType", &LuaHelper::GetType)
        .Static("GetNetManager", &LuaHelper::GetNetManager)
        .Static("GetSoundManager", &LuaHelper::GetSoundManager)
        .Static("GetConfigManager", &LuaHelper::GetConfigManager)
        .Static("GetGameManager", &LuaHelper::GetGameManager)
        .Static("Action", &LuaHelper::Action)
        .Static("OnCallLuaFunc", &LuaHelper::OnCallLuaFunc)
        .Static("OnJsonCallFunc", &LuaHelper::OnJsonCallFunc);
}

}  // namespace Orvex::bind
