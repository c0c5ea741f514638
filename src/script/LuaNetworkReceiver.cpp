/*
 * Forwards each network event to a script function in the runtime of the script manager. The
 * manager is found through the facade and kept in a handle; an event that arrives without a
 * manager or an open runtime is dropped silently.
 */
#include "src/script/LuaNetworkReceiver.h"

#include "platform/engine/Log.h"
#include "platform/lua/Call.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/script/LuaManager.h"

namespace Orvex {

LuaNetworkReceiver& LuaNetworkReceiver::Instance() {
    static LuaNetworkReceiver receiver;
    return receiver;
}

void LuaNetworkReceiver::OnSocket(std::int32_t code, std::int32_t msgId,
                                  std::optional<std::string_view> text) {
    LuaManager* host = m_host.Get();
    if (!host) {
        host = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
        if (!host) return;
        m_host = host;
    }
    lua::State* state = host->State();
    if (!state || !state->IsOpen()) return;
    lua_State* L = state->L();
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_GLOBALSINDEX, "Network");
    // A missing `Network` is nil, and indexing nil outside a protected call would raise an error
    // nothing catches. The nil stays on top and fails the next test.
    if (lua_istable(L, -1)) lua_getfield(L, -1, "OnSocket");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        engine::Log::Warning("Lua function Network.OnSocket not exists");
        return;
    }
    lua_pushinteger(L, code);
    lua_pushinteger(L, msgId);
    if (text) {
        // The explicit length keeps embedded zero bytes. An empty text arrives as an empty string,
        // an absent one as nil.
        lua_pushlstring(L, text->data(), text->size());
    } else {
        lua_pushnil(L);
    }
    lua::Error error("");
    if (!lua::TryPCall(L, 3, 0, &error)) engine::Log::Error(error.Full());
    lua_settop(L, top);
}

}  // namespace Orvex
