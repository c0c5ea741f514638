#pragma once

#include "src/core/Manager.h"

namespace Orvex {

// Loads configuration texts for the scripts.
class ConfigManager : public Manager {
public:
    const char* TypeName() const override { return "ConfigManager"; }
};

}  // namespace Orvex
