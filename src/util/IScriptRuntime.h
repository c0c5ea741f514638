#pragma once
// What util asks of the script host, without depending on it: the host registered under
// ManagerName::Lua implements this, and Util finds it there at the moment of each call (so a
// host added or destroyed later is seen as such). Main thread.

#include <optional>
#include <string>
#include <vector>

#include "src/core/Value.h"

namespace Orvex {

class IScriptRuntime {
public:
    virtual ~IScriptRuntime() = default;
    // The results of the script function `funcName` ("Table.func" through nested tables), or
    // none when there is no runtime or no such function. Script errors propagate.
    virtual std::optional<std::vector<Value>> CallFunction(const std::string& funcName,
                                                           const std::vector<Value>& args) = 0;
    // A full garbage collection of the runtime (nothing without one).
    virtual void LuaGC() = 0;
};

}  // namespace Orvex
