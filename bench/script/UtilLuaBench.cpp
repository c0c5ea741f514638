// Util.Int, Util.GetHash and Util.SubByte called from a script against the plain Lua code a
// script would otherwise write (math.floor(x + 0.5), string.len, string.sub), each loop run
// inside the runtime so that only the call differs. Goal: the conversions within 3x.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ScriptHost.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/lua/State.h"
#include "src/core/AppFacade.h"
#include "src/core/ManagerName.h"
#include "src/root/Services.h"
#include "src/script/LuaManager.h"

namespace {

namespace fs = std::filesystem;

// Sets both the loop count passed to the script and the items reported per iteration, so
// evaluating the chunk string is spread over 1000 calls.
constexpr int kCallsPerRun = 1000;

// B is a global because the chunks that RunLoop evaluates reach it by name. Each function returns
// a sum built from its results, so every call's value is used. Floor adds floor(i + 0.75), which
// is i, giving 500500 for n = 1000.
struct Host : bench::ScriptHost {
    Host()
        : ScriptHost("util", R"(
local Util = Orvex.Util
local floor, len, sub = math.floor, string.len, string.sub
B = {}
function B.Int(n) local s = 0 for i = 1, n do s = s + Util.Int(i + 0.25) end return s end
function B.Floor(n) local s = 0 for i = 1, n do s = s + floor(i + 0.25 + 0.5) end return s end
function B.GetHash(n) local s = 0 for i = 1, n do s = s + #Util.GetHash('player_1234') end return s end
function B.Len(n) local s = 0 for i = 1, n do s = s + len('player_1234') end return s end
function B.SubByte(n) local s = 0 for i = 1, n do s = s + #Util.SubByte('hello world', 5) end return s end
function B.Sub(n) local s = 0 for i = 1, n do s = s + #sub('hello world', 1, 5) end return s end
function Main() end
)") {}
};

// The function-local static builds the host on the first call and shares it afterwards. RunLoop
// calls this before its timed loop, so loading the script is not measured.
Host& TheHost() {
    static Host host;
    return host;
}

void RunLoop(benchmark::State& st, const char* name) {
    lua::State& state = *TheHost().lua->State();
    const std::string code =
        std::string("return B.") + name + "(" + std::to_string(kCallsPerRun) + ")";
    state.Eval(code);  // warm
    for (auto _ : st) {
        // Holding the results and passing them to DoNotOptimize keeps the evaluation observable to
        // the compiler.
        auto results = state.Eval(code);
        benchmark::DoNotOptimize(results);
    }
    // With this, the reported item rate counts single script calls, not evaluations of the chunk.
    st.SetItemsProcessed(st.iterations() * kCallsPerRun);
}

void BM_Lua_Floor(benchmark::State& st) {
    RunLoop(st, "Floor");
}
void BM_Util_Int(benchmark::State& st) {
    RunLoop(st, "Int");
}
void BM_Lua_Len(benchmark::State& st) {
    RunLoop(st, "Len");
}
void BM_Util_GetHash(benchmark::State& st) {
    RunLoop(st, "GetHash");
}
void BM_Lua_Sub(benchmark::State& st) {
    RunLoop(st, "Sub");
}
void BM_Util_SubByte(benchmark::State& st) {
    RunLoop(st, "SubByte");
}

// Each plain Lua loop is registered just before its Util counterpart, so the two figures to
// compare stand next to each other.
BENCHMARK(BM_Lua_Floor);
BENCHMARK(BM_Util_Int);
BENCHMARK(BM_Lua_Len);
BENCHMARK(BM_Util_GetHash);
BENCHMARK(BM_Lua_Sub);
BENCHMARK(BM_Util_SubByte);

}  // namespace

BENCHMARK_MAIN();
