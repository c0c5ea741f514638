#include "platform/lua/Call.h"

#include <cstring>
#include <string>

#include "platform/lua/LuaApi.h"

namespace lua {
namespace {

constexpr const char* kTracebackHeader = "\nstack traceback:";

// The message handler of every protected call: turns the error value into text and appends the
// stack at the point of the error. Written against the C API only, so it does not depend on the
// scripts leaving the `debug` library alone.
int Traceback(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring"))
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    lua_pushvalue(L, 1);
    luaL_addvalue(&b);
    luaL_addstring(&b, kTracebackHeader);
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (level > 22) {
            luaL_addstring(&b, "\n\t...");
            break;
        }
        lua_getinfo(L, "Snl", &ar);
        lua_pushfstring(L, "\n\t%s:", ar.short_src);
        luaL_addvalue(&b);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%d:", ar.currentline);
            luaL_addvalue(&b);
        }
        if (ar.name && *ar.name) {
            lua_pushfstring(L, " in function '%s'", ar.name);
        } else if (*ar.what == 'm') {
            lua_pushliteral(L, " in main chunk");
        } else if (*ar.what == 'C') {
            lua_pushliteral(L, " in native function");
        } else {
            lua_pushfstring(L, " in function <%s:%d>", ar.short_src, ar.linedefined);
        }
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    return 1;
}

Error MakeError(lua_State* L) {
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    std::string all = text ? std::string(text, len) : std::string("(error without message)");
    lua_pop(L, 1);
    const auto at = all.rfind(kTracebackHeader);
    if (at == std::string::npos) return Error(all);
    return Error(all.substr(0, at), all.substr(at + 1));
}

}  // namespace

bool TryPCall(lua_State* L, int nargs, int nresults, Error* error) noexcept {
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, Traceback);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status == 0) return true;
    if (error) {
        try {
            *error = MakeError(L);
            return false;
        } catch (...) {
        }
    }
    lua_pop(L, 1);
    return false;
}

void PCall(lua_State* L, int nargs, int nresults) {
    const int base = lua_gettop(L) - nargs;
    lua_pushcfunction(L, Traceback);
    lua_insert(L, base);
    const int status = lua_pcall(L, nargs, nresults, base);
    lua_remove(L, base);
    if (status != 0) throw MakeError(L);
}

void Run(lua_State* L, const char* code, const char* chunkName) {
    if (luaL_loadbuffer(L, code, std::strlen(code), chunkName) != 0) throw MakeError(L);
    PCall(L, 0, 0);
}

}  // namespace lua
