/*
 * Runs each extension module's opener under PCall and files its result in package.loaded, or only
 * puts the opener in package.preload for a later `require` to run. OpenModules decides which way
 * each module goes; a failing opener ends the run there, with the modules opened before it left in
 * place.
 */
#include "platform/lua/Modules.h"

#include "platform/lua/Call.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"

// The Debian module libraries are C without extern "C" in their headers.
extern "C" {
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_bit(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace lua {
namespace {

void OpenInto(lua_State* L, const char* name, lua_CFunction opener) {
    StackGuard guard(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushcfunction(L, opener);
    lua_pushstring(L, name);
    PCall(L, 1, 1);
    // An opener may return nothing. True is stored then, as `require` itself does, because
    // assigning nil would leave package.loaded without the entry.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

void Preload(lua_State* L, const char* name, lua_CFunction opener) {
    StackGuard guard(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, opener);
    lua_setfield(L, -2, name);
    lua_pop(L, 2);
}

}  // namespace

void OpenModules(lua_State* L) {
    OpenInto(L, "pb", OpenPb);
    OpenInto(L, "lpeg", luaopen_lpeg);
    OpenInto(L, "bit", luaopen_bit);
    OpenInto(L, "socket.core", luaopen_socket_core);
    Preload(L, "socket.core", luaopen_socket_core);
    Preload(L, "mime.core", luaopen_mime_core);
    OpenInto(L, "cjson", luaopen_cjson);
    OpenInto(L, "cjson.safe", luaopen_cjson_safe);
}

}  // namespace lua
