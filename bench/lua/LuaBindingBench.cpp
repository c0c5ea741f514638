// Cost of the binding layer's trampolines against hand-written C functions. Each benchmark times
// the same Lua loop of 1000 calls twice per iteration, once per callee, and reports the median
// ratio (bench/PairedRatio.h):
//   static function           vs a raw lua_CFunction                     (goal: within 1.2x)
//   instance method           vs a raw method using luaL_checkudata      (goal: within 1.05x)
//     - of a class without variables, and of one with variables (its methods are still found
//       through a table; the variables only when the name is not a method)
//   two-form overload         vs a one-form function                     (goal: <= 30 ns more)
// The same program built on LuaJIT gives its figures (reported, not goals).

#include <benchmark/benchmark.h>

#include "bench/PairedRatio.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/State.h"

namespace {

struct Point {
    double x = 1;
    double Get() const { return x; }
};

// The same with a variable: its instance metatable cannot index a plain member table.
struct Particle {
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
        lua::ClassBuilder<Particle>(r, "Bench", "Particle")
            .Function("Get", &Particle::Get)
            .Property("x", &Particle::x)
            .Constructor<>();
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
        state.Run("point = Bench.Point.New() particle = Bench.Particle.New()");
    }

    lua::FunctionRef Loop(const char* body) {
        const std::string code =
            std::string(
                "local Lib, point, particle, rawPoint = Bench.Lib, point, particle, rawPoint\n"
                "return function() local s = 0 for i = 1, 1000 do s = s + ") +
            body + " end return s end";
        return state.Eval(code)[0].AsFunction();
    }

    lua::State state;
};

void Pair(benchmark::State& st, const char* baseline, const char* measured) {
    Fixture f;
    lua::FunctionRef a = f.Loop(baseline);
    lua::FunctionRef b = f.Loop(measured);
    bench::PairedRatio(
        st, 1000, [&] { benchmark::DoNotOptimize(a.Call()); },
        [&] { benchmark::DoNotOptimize(b.Call()); });
}

void BM_Static_BoundVsRaw(benchmark::State& st) {
    Pair(st, "Lib.RawAddOne(i)", "Lib.AddOne(i)");
}
void BM_Method_BoundVsCheckudata(benchmark::State& st) {
    Pair(st, "rawPoint:Get()", "point:Get()");
}
void BM_MethodOfAClassWithVariables_BoundVsCheckudata(benchmark::State& st) {
    Pair(st, "rawPoint:Get()", "particle:Get()");
}
// Reported as the extra nanoseconds per call: measured_ns - baseline_ns.
void BM_TwoFormOverload_VsOneForm(benchmark::State& st) {
    Pair(st, "Lib.AddOne(i)", "Lib.Pick(i)");
}

BENCHMARK(BM_Static_BoundVsRaw);
BENCHMARK(BM_Method_BoundVsCheckudata);
BENCHMARK(BM_MethodOfAClassWithVariables_BoundVsCheckudata);
BENCHMARK(BM_TwoFormOverload_VsOneForm);

}  // namespace

BENCHMARK_MAIN();
