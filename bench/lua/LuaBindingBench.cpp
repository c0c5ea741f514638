// Cost of the binding layer's trampolines against hand-written C functions. Each benchmark times
// the same Lua loop of 1000 calls twice per iteration, once per callee, and reports the median
// ratio (bench/PairedRatio.h):
//   static function           vs a raw lua_CFunction                     (goal: within 1.2x)
//   instance method           vs a raw method using luaL_checkudata      (goal: within 1.05x)
//     - of a class without variables, and of one with variables (its methods are still found
//       through a table; the variables only when the name is not a method)
//   two-form overload         vs a one-form function                     (goal: <= 30 ns more)
//   an object reaching the second of two object forms (a transform passed where the scene
//   object form comes first) vs a one-form function       (reported as ns more)
//   Vector3.New(x, y, z)      vs a raw lua_CFunction making the same userdata: time, and Lua
//                             memory per call (bytes_per_call; goal: one userdata, no table)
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

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

double Place(const Point& p, double v) {
    return p.x + v;
}
double PlaceParticle(const Particle& p, double v) {
    return p.x + v;
}

// What a hand-written binding of a value type does: one userdata with its class's metatable.
int RawVec3(lua_State* L) {
    auto* v = static_cast<Vec3*>(lua_newuserdata(L, sizeof(Vec3)));
    v->x = static_cast<float>(luaL_checknumber(L, 1));
    v->y = static_cast<float>(luaL_checknumber(L, 2));
    v->z = static_cast<float>(luaL_checknumber(L, 3));
    luaL_getmetatable(L, "bench.RawVec3");
    lua_setmetatable(L, -2);
    return 1;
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
            .Raw("RawAddOne", &RawAddOne)
            .Static("Place", &PlaceParticle)
            .Static("Place", &Place)
            .Static("PlaceOnly", &Place)
            .Raw("RawVec3", &RawVec3);
        lua::ClassBuilder<Vec3>(r, "Bench", "Vector3")
            .ValueType()
            .Constructor<>()
            .Constructor<float, float, float>()
            .Property("x", &Vec3::x)
            .Property("y", &Vec3::y)
            .Property("z", &Vec3::z);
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
        luaL_newmetatable(L, "bench.RawVec3");
        lua_pop(L, 1);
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

// Constructors: the loop keeps the last value so that both sides make and drop the same boxes.
void PairConstructors(benchmark::State& st, const char* baseline, const char* measured) {
    Fixture f;
    auto loop = [&](const char* body) {
        return f.state
            .Eval(std::string("local Lib, V = Bench.Lib, Bench.Vector3\n"
                              "return function() local v for i = 1, 1000 do v = ") +
                  body + " end return v end")[0]
            .AsFunction();
    };
    lua::FunctionRef a = loop(baseline);
    lua::FunctionRef b = loop(measured);
    // Lua memory per call, with the collector held: what one call leaves to collect.
    auto bytesPerCall = [&](const lua::FunctionRef& fn) {
        lua_State* L = f.state.L();
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCSTOP, 0);
        const int before = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        benchmark::DoNotOptimize(fn.Call());
        const int after = lua_gc(L, LUA_GCCOUNT, 0) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        lua_gc(L, LUA_GCRESTART, 0);
        return (after - before) / 1000.0;
    };
    const double rawBytes = bytesPerCall(a), boundBytes = bytesPerCall(b);
    bench::PairedRatio(
        st, 1000, [&] { benchmark::DoNotOptimize(a.Call()); },
        [&] { benchmark::DoNotOptimize(b.Call()); });
    st.counters["bytes_per_call"] = boundBytes;
    st.counters["raw_bytes_per_call"] = rawBytes;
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
// Reported as the extra nanoseconds per call: the object's own form is the second one.
void BM_ObjectReachesItsOwnForm_VsOneForm(benchmark::State& st) {
    Pair(st, "Lib.PlaceOnly(point, i)", "Lib.Place(point, i)");
}
void BM_ValueTypeNew_VsRawUserdata(benchmark::State& st) {
    PairConstructors(st, "Lib.RawVec3(i, 2, 3)", "V.New(i, 2, 3)");
}

BENCHMARK(BM_Static_BoundVsRaw);
BENCHMARK(BM_Method_BoundVsCheckudata);
BENCHMARK(BM_MethodOfAClassWithVariables_BoundVsCheckudata);
BENCHMARK(BM_TwoFormOverload_VsOneForm);
BENCHMARK(BM_ObjectReachesItsOwnForm_VsOneForm);
BENCHMARK(BM_ValueTypeNew_VsRawUserdata);

}  // namespace

BENCHMARK_MAIN();
