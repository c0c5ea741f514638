#pragma once

#include <string>

#include "src/core/Manager.h"

namespace Orvex {

// Loads configuration texts for the scripts.
class ConfigManager : public Manager {
public:
    const char* TypeName() const override { return "ConfigManager"; }

    // Called once during the script start, between InitLua and LuaManager::InitStart. There is
    // nothing to prepare: configuration texts are read on demand by LoadConfig.
    void InitStart() {}

    // The text asset `fileName` (case kept) of the bundle "config/json/" + lower-cased name +
    // ".assetbundle", read synchronously; "" for an empty name. The bundle is unloaded with
    // everything loaded from it before this returns or raises. Throws Orvex::Error when the
    // name holds a path separator, or when the bundle file or the text asset does not exist or
    // cannot be read. Main thread.
    static std::string LoadConfig(const std::string& fileName);
};

}  // namespace Orvex
