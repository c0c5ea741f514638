#include "src/script/LuaManager.h"

namespace Orvex {

std::optional<std::vector<Value>> LuaManager::CallFunction(const std::string&, const std::vector<Value>&) {
    // The runtime does not exist until InitLua; with none there is nothing to call.
    return std::nullopt;
}

}  // namespace Orvex
