// Cost of the binding layer's trampolines against hand-written C functions, in one run:
//   static function        vs a raw lua_CFunction            (goal: within 1.3x)
//   instance method        vs a raw method using luaL_checkudata (goal: no slower)
//   two-form overload      vs a one-form function            (goal: <= 30 ns more per call)
// Each benchmark runs the same Lua loop of 1000 calls; only the callee differs.

#include <benchmark/benchmark.h>

#include "platform/lua/ClassBuilder.h"
#include "platform/lua/State.h"

namespace {

struct Point {
    double x = 1;
    double Get() const { return x; }
};

double AddOne(double v) {
    return v + 1;
}
double Pick(double v) {
    return v + 1;
}
double PickText(const std::string& s) {
    return static_cast<double>(s.size());
}

int RawAddOne(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) + 1);
    return 1;
}

int RawGet(lua_State* L) {
    auto* p = static_cast<Point*>(luaL_checkudata(L, 1, "bench.RawPoint"));
    lua_pushnumber(L, p->x);
    return 1;
}

struct Fixture {
    Fixture() {
        auto& r = state.Types();
        lua::ClassBuilder<Point>(r, "Bench", "Point").Function("Get", &Point::Get).Constructor<>();
        lua::ClassBuilder<Fixture>(r, "Bench", "Lib")
            .StaticLibrary()
            .Static("AddOne", &AddOne)
            .Static("Pick", &PickText)
            .Static("Pick", &Pick)
            .Raw("RawAddOne", &RawAddOne);
        r.Finish();
        lua_State* L = state.L();
        new (lua_newuserdata(L, sizeof(Point))) Point;
        luaL_newmetatable(L, "bench.RawPoint");
        lua_newtable(L);
        lua_pushcfunction(L, RawGet);
        lua_setfield(L, -2, "Get");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawPoint");
        state.Run("point = Bench.Point.New()");
    }
    lua::State state;
};

void RunLoop(benchmark::State& st, const char* body) {
    Fixture f;
    std::string code = std::string(
                           "local Lib, point, rawPoint = Bench.Lib, point, rawPoint\n"
                           "return function() local s = 0 for i = 1, 1000 do s = s + ") +
                       body + " end return s end";
    lua::FunctionRef loop = f.state.Eval(code)[0].AsFunction();
    for (auto _ : st) benchmark::DoNotOptimize(loop.Call());
    st.SetItemsProcessed(st.iterations() * 1000);
}

void BM_Static_Raw(benchmark::State& st) {
    RunLoop(st, "Lib.RawAddOne(i)");
}
void BM_Static_Bound(benchmark::State& st) {
    RunLoop(st, "Lib.AddOne(i)");
}
void BM_Method_RawCheckudata(benchmark::State& st) {
    RunLoop(st, "rawPoint:Get()");
}
void BM_Method_Bound(benchmark::State& st) {
    RunLoop(st, "point:Get()");
}
void BM_OneForm(benchmark::State& st) {
    RunLoop(st, "Lib.AddOne(i)");
}
void BM_TwoFormOverload(benchmark::State& st) {
    RunLoop(st, "Lib.Pick(i)");
}

// Interleaved so that a noisy stretch of the machine hits both sides of each pair.
BENCHMARK(BM_Static_Raw);
BENCHMARK(BM_Static_Bound);
BENCHMARK(BM_Method_RawCheckudata);
BENCHMARK(BM_Method_Bound);
BENCHMARK(BM_OneForm);
BENCHMARK(BM_TwoFormOverload);

}  // namespace

BENCHMARK_MAIN();
