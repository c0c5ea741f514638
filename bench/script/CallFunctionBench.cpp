// LuaManager::CallFunctionValues("M.f", three arguments) against the hand-written call it
// stands for (lua_getglobal, lua_getfield, three pushes, lua_pcall with a traceback handler,
// reading the result), on the same runtime in the same run. Goal: within 1.5x.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/root/Services.h"
#include "src/script/LuaManager.h"

namespace {

namespace fs = std::filesystem;

struct Host {
    Host() {
        dir = fs::temp_directory_path() / ("orvex-bench-script-" + std::to_string(::getpid()));
        fs::create_directories(dir / "lua");
        std::ofstream(dir / "lua" / "Main.lua")
            << "M = {} function M.f(a, b, c) return a + b + c end";
        world.GetApplication().streamingAssetsPath = dir.string();
        world.GetApplication().persistentDataPath = dir.string();
        Facade::ResetRegistryForTesting();
        engine::SceneObject::Create("GameManager");
        AppFacade::Instance().AddManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        lua = AppFacade::Instance().GetManager<Orvex::LuaManager>(Orvex::ManagerName::Lua);
        lua->InitLua();
        lua->InitStart();
    }
    ~Host() { fs::remove_all(dir); }
    Orvex::Services services;
    engine::World world;
    fs::path dir;
    Orvex::LuaManager* lua = nullptr;
};

Host& TheHost() {
    static Host host;
    return host;
}

// Only runs on an error, as the host's handler does; the calls measured never fail.
int Traceback(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

void BM_HandWritten(benchmark::State& st) {
    lua_State* L = TheHost().lua->State()->L();
    double sum = 0;
    for (auto _ : st) {
        lua_pushcfunction(L, Traceback);
        const int handler = lua_gettop(L);
        lua_getglobal(L, "M");
        lua_getfield(L, -1, "f");
        lua_remove(L, -2);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
        if (lua_pcall(L, 3, LUA_MULTRET, handler) != 0) st.SkipWithError(lua_tostring(L, -1));
        sum += lua_tonumber(L, -1);
        lua_settop(L, handler - 1);
    }
    benchmark::DoNotOptimize(sum);
}

void BM_CallFunction(benchmark::State& st) {
    Orvex::LuaManager* lua = TheHost().lua;
    const lua::Value args[] = {1.0, 2.0, 3.0};
    double sum = 0;
    for (auto _ : st) {
        auto results = lua->CallFunctionValues("M.f", args);
        sum += results->front().AsNumber();
    }
    benchmark::DoNotOptimize(sum);
}

// Interleaved, so that a noisy stretch of the machine hits both.
BENCHMARK(BM_HandWritten)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CallFunction)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
