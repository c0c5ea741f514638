#include "platform/lua/ClassBuilder.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/script/LuaManager.h"
#include "src/script/bind/BindAll.h"
#include "src/script/bind/ScriptResults.h"
#include "src/util/Util.h"

namespace Orvex::bind {

namespace {

// Util.CallMethod(module, func, ...): the results as one array table, nil when no host or no
// such function. The host passes on three arguments at most.
template <class... V>
lua::Value CallMethod(const std::string& module, const std::string& func, const V&... args) {
    auto* host = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
    if (!host || !host->State()) return {};
    const std::vector<lua::Value> list{args...};
    return ResultTable(host->State()->L(), host->CallFunctionValues(module + "." + func, list));
}

}  // namespace

// Only CallMethod so far; the other members of Util are registered with their owners' work.
void BindUtil(lua::Registry& r) {
    using V = const lua::Value&;
    lua::ClassBuilder<Util>(r, "Orvex", "Util")
        .Static("CallMethod", [](const std::string& m, const std::string& f) { return CallMethod(m, f); })
        .Static("CallMethod", [](const std::string& m, const std::string& f, V a) { return CallMethod(m, f, a); })
        .Static("CallMethod",
                [](const std::string& m, const std::string& f, V a, V b) { return CallMethod(m, f, a, b); })
        .Static("CallMethod", [](const std::string& m, const std::string& f, V a, V b, V c) {
            return CallMethod(m, f, a, b, c);
        })
        .Static("CallMethod", [](const std::string& m, const std::string& f, V a, V b, V c, V d) {
            return CallMethod(m, f, a, b, c, d);
        });
}

}  // namespace Orvex::bind
