/*
 * Replaces the code of an already loaded script module while the runtime keeps running. ModuleName
 * turns a file path into the name `require` uses, and Reload compiles and runs the new text,
 * stores the result in `package.loaded` and then calls the module's OnReload if it has one.
 * Failures are logged and reported through the outcome.
 */
#include "src/script/ScriptReloader.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/lua/Call.h"
#include "platform/lua/Error.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/State.h"

namespace Orvex {

std::string ScriptReloader::ModuleName(const std::string& relativePath) {
    constexpr std::string_view kExt = ".lua";
    // "ui/Panel.lua" gives "ui.Panel". Other extensions, and a path that is only ".lua", give an
    // empty name.
    if (relativePath.size() <= kExt.size() ||
        relativePath.compare(relativePath.size() - kExt.size(), kExt.size(), kExt) != 0)
        return {};
    std::string name = relativePath.substr(0, relativePath.size() - kExt.size());
    std::replace(name.begin(), name.end(), '/', '.');
    return name;
}

ScriptReloader::Outcome ScriptReloader::Reload(lua::State& state, const std::string& module,
                                               const std::string& text,
                                               const std::string& chunkName) {
    lua_State* L = state.L();
    if (!L) return Outcome::Failed;
    lua::StackGuard guard(L);
    const int base = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_getfield(L, -1, module.c_str());
    const bool loaded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!loaded) {
        lua_settop(L, base);
        engine::Log::Info("watch: " + module +
                          " is not loaded yet; require will read the new file");
        return Outcome::NotLoaded;
    }
    // Compiling runs nothing, so a syntax error leaves the loaded module untouched. The leading
    // "@" tells Lua that the chunk name is a file name, which it then shows in messages.
    if (luaL_loadbuffer(L, text.data(), text.size(), ("@" + chunkName).c_str()) != 0) {
        engine::Log::Error("watch: " + module + " keeps its old code: " + lua_tostring(L, -1));
        lua_settop(L, base);
        return Outcome::Failed;
    }
    // A module's chunk gets its name as `require` gives it.
    lua_pushstring(L, module.c_str());
    try {
        lua::PCall(L, 1, 1);
    } catch (const lua::Error& e) {
        lua_settop(L, base);
        engine::Log::Error("watch: " + module + " keeps its old code: " + e.what());
        return Outcome::Failed;
    }
    // As `require` does: a module that returns nothing and set no entry of its own counts as
    // loaded with true.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        // The popped nil leaves the `loaded` table on top. Its entry is either one the chunk has
        // just set or the earlier one, since nothing here clears it first.
        lua_getfield(L, -1, module.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushboolean(L, 1);
        }
    }
    // The copy is consumed by the assignment, and the value itself stays on top for the OnReload
    // lookup. With both on the stack, `loaded` is at -3.
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, module.c_str());
    engine::Log::Info("watch: reloaded " + module);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "OnReload");
        if (lua_isfunction(L, -1)) {
            // OnReload receives the new module table as its only argument.
            lua_pushvalue(L, -2);
            try {
                lua::PCall(L, 1, 0);
            } catch (const lua::Error& e) {
                lua_settop(L, base);
                engine::Log::Error("watch: " + module + ".OnReload failed: " + e.what());
                // Still counts as reloaded, because the new value was stored before OnReload ran.
                return Outcome::Reloaded;
            }
        } else {
            lua_pop(L, 1);
        }
    }
    lua_settop(L, base);
    return Outcome::Reloaded;
}

}  // namespace Orvex
