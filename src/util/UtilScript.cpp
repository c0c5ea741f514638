/*
 * Forwards a call to the script runtime under one dotted name, so module "Bag" and func "Open" ask
 * for "Bag.Open"; with no runtime registered the result is nullopt.
 */
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/util/IScriptRuntime.h"
#include "src/util/Util.h"

namespace Orvex {

std::optional<std::vector<Value>> Util::CallMethod(const std::string& module,
                                                   const std::string& func,
                                                   const std::vector<Value>& args) {
    auto* lua = AppFacade::Instance().GetManager<IScriptRuntime>(ManagerName::Lua);
    if (!lua) return std::nullopt;
    return lua->CallFunction(module + "." + func, args);
}

}  // namespace Orvex
