#include "platform/lua/Call.h"

#include <cstring>
#include <string>

#include "platform/lua/Context.h"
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

// Protected body of one indexing step: (container, key) -> container[key].
int IndexStep(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Replaces the container on top of the stack by container[key]; false (container popped) when
// the step gives nil.
bool Step(lua_State* L, std::string_view key) {
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, -2);
        // A raw hit is what indexing gives; only a miss asks the metatable.
        if (!lua_isnil(L, -1)) {
            lua_remove(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pop(L, 1);
    // The metamethod may raise: run the step protected.
    lua_pushcfunction(L, IndexStep);
    lua_insert(L, -2);
    lua_pushlstring(L, key.data(), key.size());
    PCall(L, 2, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

}  // namespace

void PushTraceback(lua_State* L) {
    detail::Context& ctx = detail::ContextOf(L);
    if (ctx.tracebackRef == LUA_NOREF) {
        lua_pushcfunction(L, Traceback);
        lua_pushvalue(L, -1);
        ctx.tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx.tracebackRef);
}

void PCallWith(lua_State* L, int nargs, int nresults, int handler) {
    if (lua_pcall(L, nargs, nresults, handler) != 0) throw MakeError(L);
}

bool PushPath(lua_State* L, std::string_view path) {
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    try {
        for (;;) {
            const std::size_t dot = path.find('.');
            if (!Step(L, path.substr(0, dot))) return false;
            if (dot == std::string_view::npos) return true;
            path.remove_prefix(dot + 1);
        }
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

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
