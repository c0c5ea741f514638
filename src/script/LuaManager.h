#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/core/Manager.h"
#include "src/core/Value.h"

namespace Orvex {

// Hosts the script runtime.
class LuaManager : public Manager {
public:
    // Calls the script function with the dotted name `funcName` ("M.f") with at most three of
    // `args`; none when there is no runtime or no such function.
    std::optional<std::vector<Value>> CallFunction(const std::string& funcName, const std::vector<Value>& args);

    const char* TypeName() const override { return "LuaManager"; }
};

}  // namespace Orvex
