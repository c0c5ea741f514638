/*
 * Exposes the script host itself to scripts, so that a running script can load files, call
 * functions by name, and collect or close the runtime.
 */
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/State.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/script/LuaManager.h"

namespace Orvex::bind {

void BindLuaManager(lua::Registry& r) {
    lua::ClassBuilder<LuaManager>(r, "Orvex", "LuaManager")
        .Base<::Manager>()
        .Function("InitLua", &LuaManager::InitLua)
        .Function("InitStart", &LuaManager::InitStart)
        .Function("DoFile", &LuaManager::DoFile)
        // CallFunction(name [, args]): the results as one array table, nil for none.
        .Function(
            "CallFunction",
            [](LuaManager& m, const std::string& name, const lua::TableRef& args) {
                // CallFunction(name) alone arrives with the default, empty TableRef.
                const std::vector<lua::Value> list = ArrayOf(args);
                // A manager without a runtime gives a null L instead of dereferencing a null
                // State.
                lua_State* L = m.State() ? m.State()->L() : nullptr;
                // The results are packed into a table of the manager's own runtime.
                return ResultTable(L, m.CallFunctionValues(name, list));
            },
            lua::Defaults(lua::TableRef()))
        .Function("LuaGC", &LuaManager::LuaGC)
        .Function("Close", &LuaManager::Close);
}

}  // namespace Orvex::bind
