#include "platform/lua/Call.h"

#include <cstring>
#include <span>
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

// Pushes container[key] for the container on top of the stack, which stays (the key is the
// interned string the registry holds at `key`); false, nothing pushed, when the step gives nil
// or the container cannot be indexed. `ranScript` is set when an __index ran.
bool Field(lua_State* L, int key, bool& ranScript) {
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, key);
        lua_rawget(L, -2);
        // A raw hit is what indexing gives; only a miss asks the metatable.
        if (!lua_isnil(L, -1)) return true;
        lua_pop(L, 1);
    }
    if (!lua_getmetatable(L, -1)) return false;
    lua_pop(L, 1);
    // The metamethod may raise: run the step protected.
    lua_pushcfunction(L, IndexStep);
    lua_pushvalue(L, -2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, key);
    ranScript = true;
    PCall(L, 2, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

void PushTracebackOf(lua_State* L, detail::Context& ctx) {
    if (ctx.tracebackRef == LUA_NOREF) {
        lua_pushcfunction(L, Traceback);
        lua_pushvalue(L, -1);
        ctx.tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ctx.tracebackRef);
}

// Pushes the value `path` names with the containers on the way below it (one value per part);
// false with the stack as it was when a step gives nil or cannot index. The containers are
// left to the caller to drop at once, which saves moving each value over its container.
bool PushChain(lua_State* L, detail::Context& ctx, std::string_view path) {
    std::span<const int> parts = ctx.names.Parts(L, path);
    const int top = lua_gettop(L);
    // An __index may make calls by name of its own, which can reuse the entry `parts` lies in:
    // after one ran, the parts are asked for again.
    bool ranScript = false;
    const auto refetch = [&] {
        if (!ranScript) return;
        parts = ctx.names.Parts(L, path);
        ranScript = false;
    };
    try {
        // The first step straight from the globals; their metatable only on a miss.
        lua_rawgeti(L, LUA_REGISTRYINDEX, parts[0]);
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushvalue(L, LUA_GLOBALSINDEX);
            const bool found = Field(L, parts[0], ranScript);
            lua_remove(L, -1 - static_cast<int>(found));
            if (!found) return false;
            refetch();
        }
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (!Field(L, parts[i], ranScript)) {
                lua_settop(L, top);
                return false;
            }
            refetch();
        }
        return true;
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

}  // namespace

void PushTraceback(lua_State* L) {
    PushTracebackOf(L, detail::ContextOf(L));
}

bool PushPath(lua_State* L, std::string_view path) {
    const int top = lua_gettop(L);
    if (!PushChain(L, detail::ContextOf(L), path)) return false;
    if (lua_gettop(L) > top + 1) {
        lua_replace(L, top + 1);
        lua_settop(L, top + 1);
    }
    return true;
}

void PCallWith(lua_State* L, int nargs, int nresults, int handler) {
    if (lua_pcall(L, nargs, nresults, handler) != 0) throw MakeError(L);
}

int detail::PushCall(lua_State* L, Context& ctx, std::string_view path) {
    const int top = lua_gettop(L);
    PushTracebackOf(L, ctx);
    bool found = false;
    try {
        found = PushChain(L, ctx, path);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
    if (found && lua_isfunction(L, -1)) return lua_gettop(L);
    lua_settop(L, top);
    return 0;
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
