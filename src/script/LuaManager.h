#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// Hosts the script runtime.
class LuaManager : public Manager {
public:
    const char* TypeName() const override { return "LuaManager"; }
};

}  // namespace Orvex
