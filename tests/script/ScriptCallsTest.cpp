// How script calls reach the framework through the real host: conversions into logged texts,
// calls by name, and the checks scripts make on destroyed objects (the other argument
// conversions are in lua/ScriptCalls.lua).

#include "ScriptHostSupport.h"
#include "platform/lua/Stack.h"
#include "src/script/TimerManager.h"
#include "src/util/Util.h"

namespace Orvex::test {
namespace {

class ScriptCallsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start(
            // A class-style table: M inherits f from Base through __index.
            "Base = {} function Base.f(...) return select('#', ...), ... end "
            "M = setmetatable({}, { __index = Base }) "
            "Lazy = setmetatable({}, { __index = function(t, k) "
            "  if k == 'boom' then error('no ' .. k, 0) end end })");
        lua_State* L = lua->State()->L();
        ::lua::Push(L, lua);
        lua_setglobal(L, "host");
    }
    // tostring of what `code` returns, or the error it raises.
    std::string Outcome(const std::string& code) {
        try {
            return Text("return tostring(" + code + ")");
        } catch (const ::lua::Error& e) {
            return e.what();
        }
    }
};

// The conversions of the other calls are in lua/ScriptCalls.lua; the log lines need the sink.
TEST_F(ScriptCallsTest, NumbersForLoggedTextsAreLoggedAsLuaConvertsThem) {
    engine::LogCapture log;
    Run("Orvex.Util.Log(5) Orvex.Util.LogWarning(1.5)");
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"5", "1.5"}));
}

TEST_F(ScriptCallsTest, CallsByNameFindInheritedFunctionsAndPassThreeArgumentsAtMost) {
    auto results = lua->CallFunction("M.f", {1, 2});
    ASSERT_TRUE(results);
    EXPECT_EQ((*results)[0].AsInteger(), 2);
    // Util.CallMethod with any number of extra arguments passes the first three.
    EXPECT_EQ(Text("local r = Orvex.Util.CallMethod('M', 'f', 1, 2, 3, 4, 5, 6) "
                   "return table.concat(r, ',')"),
              "3,1,2,3");
    EXPECT_EQ(Text("local r = Orvex.Util.CallMethod('M', 'f') return table.concat(r, ',')"), "0");
    EXPECT_EQ(ErrorOf("Orvex.Util.CallMethod('M')"),
              "Orvex.Util.CallMethod: argument 2: expected string, got no value");

    // A name the __index function does not know is a miss; one it raises on is a script error.
    engine::LogCapture log;
    EXPECT_FALSE(lua->CallFunction("Lazy.nothing", {}).has_value());
    EXPECT_TRUE(log.Contains("Lua function Lazy.nothing not exists"));
    try {
        lua->CallFunction("Lazy.boom", {});
        ADD_FAILURE() << "no error";
    } catch (const ::lua::Error& e) {
        EXPECT_STREQ(e.what(), "no boom");
    }
}

TEST_F(ScriptCallsTest, DestroyedObjectsAnswerTheStateCheckAndIsNullAndFailEverythingElse) {
    TimerManager* timers = &host->AddComponent<TimerManager>();
    ::lua::Push(lua->State()->L(), timers);
    lua_setglobal(lua->State()->L(), "timers");
    // A component is named after its scene object.
    EXPECT_EQ(Text("return timers:Name()"), "GameManager");
    EXPECT_EQ(Text("return tostring(timers)"), "GameManager (Orvex.TimerManager)");
    EXPECT_TRUE(Bool("return timers:IsAlive() and not IsNull(timers)"));
    EXPECT_TRUE(Bool("return IsNull(nil) and not IsNull(0) and not IsNull({})"));

    world.DestroyImmediate(*timers);
    // `timers == nil` cannot tell (Lua 5.1 never asks the object): these two can.
    EXPECT_FALSE(Bool("return timers == nil"));
    EXPECT_FALSE(Bool("return timers:IsAlive()"));
    EXPECT_TRUE(Bool("return IsNull(timers)"));
    EXPECT_EQ(ErrorOf("timers:StopTimer()"),
              "attempt to call Orvex.TimerManager.StopTimer on a destroyed object");
    EXPECT_EQ(ErrorOf("timers:Name()"),
              "attempt to call Engine.Component.Name on a destroyed object");
}

}  // namespace
}  // namespace Orvex::test
