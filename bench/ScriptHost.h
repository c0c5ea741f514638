#pragma once
// The client's script host as the benchmarks that call into scripts set it up: a package
// directory of its own holding lua/Main.lua, a world reading from it, the services the runner
// installs, and the LuaManager on the "GameManager" object, started on that Main.lua. The
// directory is removed with the host. One per process (the manager registry is global).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/root/Services.h"
#include "src/script/LuaManager.h"

namespace bench {

class ScriptHost {
public:
    // `name` tells the directories of concurrent benchmark programs apart.
    ScriptHost(std::string_view name, std::string_view mainLua) {
        dir = std::filesystem::temp_directory_path() /
              ("orvex-bench-" + std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "lua");
        std::ofstream(dir / "lua" / "Main.lua") << mainLua;
        world.GetApplication().streamingAssetsPath = dir.string();
        world.GetApplication().persistentDataPath = dir.string();
        Facade::ResetRegistryForTesting();
        engine::SceneObject::Create("GameManager");
        AppFacade::Instance().AddManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        lua = AppFacade::Instance().GetManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        lua->InitLua();
        lua->InitStart();
    }
    ~ScriptHost() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    Orvex::Services services;
    engine::World world;
    std::filesystem::path dir;
    Orvex::LuaManager* lua = nullptr;
};

}  // namespace bench
