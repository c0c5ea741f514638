#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/script/ConfigManager.h"

namespace Orvex::bind {

void BindConfigManager(lua::Registry& r) {
    lua::ClassBuilder<ConfigManager>(r, "Orvex", "ConfigManager")
        .Base<::Manager>()
        .Function("InitStart", &ConfigManager::InitStart)
        .Static("LoadConfig", &ConfigManager::LoadConfig);
}

}  // namespace Orvex::bind
