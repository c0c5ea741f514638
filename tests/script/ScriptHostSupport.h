#pragma once
// A real script host per test: a world whose application paths point at a temporary directory
// holding lua/Main.lua, the "GameManager" object with LuaManager (and ConfigManager) registered
// in the facade, and helpers to run script text through the host's runtime.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/lua/Error.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/Controller.h"
#include "src/core/ManagerName.h"
#include "src/root/Services.h"
#include "src/script/ConfigManager.h"
#include "src/script/LuaManager.h"

namespace Orvex::test {

// Live references in the registry made by luaL_ref (freed slots hold the next free index).
inline int CountRefs(lua_State* L) {
    ::lua::StackGuard guard(L);
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -2) == LUA_TNUMBER && lua_type(L, -1) != LUA_TNUMBER) ++n;
        lua_pop(L, 1);
    }
    return n;
}

class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("orvex-script-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir / "lua");
        auto& app = world.GetApplication();
        app.persistentDataPath = dir.string();
        app.streamingAssetsPath = dir.string();
        app.dataPath = dir.string();
        Controller::Instance().ResetForTesting();
        Facade::ResetRegistryForTesting();
        services.emplace(std::move(servicesOptions));
        host = &engine::SceneObject::Create("GameManager");
        AppFacade::Instance().AddManager<ConfigManager>(ManagerName::Config);
        AppFacade::Instance().AddManager<LuaManager>(ManagerName::Lua);
        lua = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
        ASSERT_NE(lua, nullptr);
    }
    void TearDown() override {
        if (lua && lua->State() && lua->State()->IsOpen()) {
            EXPECT_EQ(lua_gettop(lua->State()->L()), 0) << "test left values on the stack";
        }
        std::filesystem::remove_all(dir);
    }

    void WriteScript(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir / "lua" / name).parent_path());
        std::ofstream(dir / "lua" / name) << text;
    }
    // InitLua, then InitStart with `main` as Main.lua.
    void Start(const std::string& main = "function Main() end") {
        WriteScript("Main.lua", main);
        lua->InitLua();
        lua->InitStart();
    }
    void Run(const std::string& code) { lua->State()->Run(code); }
    ::lua::Value Eval1(const std::string& code) {
        auto results = lua->State()->Eval(code);
        return results.empty() ? ::lua::Value() : results.front();
    }
    std::string Text(const std::string& code) { return Eval1(code).AsString(); }
    double Number(const std::string& code) { return Eval1(code).AsNumber(); }
    bool Bool(const std::string& code) { return Eval1(code).AsBool(); }
    // The message of the error `code` raises, or "(no error)".
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const ::lua::Error& e) {
            return e.what();
        }
        return "(no error)";
    }
    void Frames(int n) { world.RunFrames(n, 0.25); }

    // What the runner installs; a fixture fills the options before this SetUp runs. Settings
    // the options point at live here, so that they outlive the services and the world.
    engine::AppSettings appSettings;
    engine::Settings store;
    ServicesOptions servicesOptions;
    std::optional<Services> services;
    engine::World world;
    std::filesystem::path dir;
    engine::SceneObject* host = nullptr;
    LuaManager* lua = nullptr;
};

}  // namespace Orvex::test
