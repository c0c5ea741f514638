/*
 * Runs each compiled-in script with one shared table as its argument, then keeps that table in the
 * registry, where PushFrameHooks finds it.
 */
#include "platform/lua/BaseLibrary.h"

#include <cstddef>

#include "platform/lua/Call.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"

namespace lua {
namespace {

struct Script {
    const char* name;
    const unsigned char* code;
    std::size_t size;
};

#include "BaseLibraryScripts.inc"

// Only the address matters: it is a registry key that no other object shares.
char g_hooksKey;

}  // namespace

void LoadBaseLibrary(lua_State* L, int (*logError)(lua_State*)) {
    StackGuard guard(L);
    lua_newtable(L);
    lua_pushcfunction(L, logError);
    lua_setfield(L, -2, "logError");
    for (const Script& script : kBaseScripts) {
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(script.code), script.size,
                            script.name) != 0) {
            // Copied before the pop, which drops message and table, since Lua may then collect the
            // string.
            std::string message = lua_tostring(L, -1);
            lua_pop(L, 2);
            throw Error(message);
        }
        lua_pushvalue(L, -2);
        try {
            PCall(L, 1, 0);
        } catch (...) {
            lua_pop(L, 1);
            throw;
        }
    }
    lua_pushlightuserdata(L, &g_hooksKey);
    // lua_rawset wants the key below the value.
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes nil until LoadBaseLibrary has completed in this state.
void PushFrameHooks(lua_State* L) {
    lua_pushlightuserdata(L, &g_hooksKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

}  // namespace lua
