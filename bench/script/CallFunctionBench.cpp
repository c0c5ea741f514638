// LuaManager's calls by name ("M.f", three arguments) against the hand-written call they stand
// for (lua_getglobal, lua_getfield, three pushes, lua_pcall with a kept traceback handler,
// reading the result), on the same runtime; each iteration times both back to back and the median
// ratio is reported (bench/PairedRatio.h). Goal: CallFunctionInto (results into a reused vector)
// within 1.3x. CallFunctionValues, which returns a new vector, is reported beside it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/PairedRatio.h"
#include "bench/ScriptHost.h"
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

struct Host : bench::ScriptHost {
    Host() : ScriptHost("script", "M = {} function M.f(a, b, c) return a + b + c end") {}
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

constexpr int kCalls = 200;

// The handler is kept in the registry, as the host keeps its own: a lua_pushcfunction per call
// would allocate a closure, and the collector's work would swing the baseline's time.
double HandWritten(lua_State* L) {
    static const int handlerRef = (lua_pushcfunction(L, Traceback), luaL_ref(L, LUA_REGISTRYINDEX));
    double sum = 0;
    for (int i = 0; i < kCalls; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
        const int handler = lua_gettop(L);
        lua_getglobal(L, "M");
        lua_getfield(L, -1, "f");
        lua_remove(L, -2);
        lua_pushnumber(L, 1);
        lua_pushnumber(L, 2);
        lua_pushnumber(L, 3);
        if (lua_pcall(L, 3, LUA_MULTRET, handler) != 0) std::abort();
        sum += lua_tonumber(L, -1);
        lua_settop(L, handler - 1);
    }
    return sum;
}

void BM_CallFunctionInto_VsHandWritten(benchmark::State& st) {
    Orvex::LuaManager* lua = TheHost().lua;
    lua_State* L = lua->State()->L();
    const std::string name = "M.f";
    const lua::Value args[] = {1.0, 2.0, 3.0};
    std::vector<lua::Value> results;
    bench::PairedRatio(
        st, kCalls, [&] { benchmark::DoNotOptimize(HandWritten(L)); },
        [&] {
            double sum = 0;
            for (int i = 0; i < kCalls; ++i) {
                lua->CallFunctionInto(name, args, results);
                sum += results.front().AsNumber();
            }
            benchmark::DoNotOptimize(sum);
        });
}

void BM_CallFunctionValues_VsHandWritten(benchmark::State& st) {
    Orvex::LuaManager* lua = TheHost().lua;
    lua_State* L = lua->State()->L();
    const std::string name = "M.f";
    const lua::Value args[] = {1.0, 2.0, 3.0};
    bench::PairedRatio(
        st, kCalls, [&] { benchmark::DoNotOptimize(HandWritten(L)); },
        [&] {
            double sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += lua->CallFunctionValues(name, args)->front().AsNumber();
            benchmark::DoNotOptimize(sum);
        });
}

BENCHMARK(BM_CallFunctionInto_VsHandWritten);
BENCHMARK(BM_CallFunctionValues_VsHandWritten);

}  // namespace

BENCHMARK_MAIN();
