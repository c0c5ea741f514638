// How script calls reach the framework through the real host: Lua's own argument conversions,
// calls by name, and the checks scripts make on destroyed objects.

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

TEST_F(ScriptCallsTest, ArgumentsConvertAsLuaConvertsThemWhenNoFormTakesThemAsTheyAre) {
    const struct {
        const char* code;
        const char* outcome;
    } cases[] = {
        // A number for a text parameter.
        {"Orvex.Util.Uid(5)", "5"},
        {"Orvex.Util.SubByte(12345, 3)", "123"},
        {"Orvex.Util.IndexOf(1234, 3)", "2"},
        // A numeric text for a number parameter.
        {"Orvex.Util.RandomInt('3', '3')", "3"},
        {"Orvex.Util.SubByte('abcdef', '2')", "ab"},
        // nil for a text parameter is the null text.
        {"Orvex.Util.SubByte(nil, 3)", ""},
        {"Orvex.Util.Uid(nil)", ""},
        // What Lua would not convert.
        {"Orvex.Util.Uid(true)", "invalid arguments to method: Orvex.Util.Uid"},
        {"Orvex.Util.SubByte({}, 3)", "invalid arguments to method: Orvex.Util.SubByte"},
        {"Orvex.Util.RandomInt('three', 3)", "invalid arguments to method: Orvex.Util.RandomInt"},
        {"Orvex.Util.RandomInt(nil, 3)", "invalid arguments to method: Orvex.Util.RandomInt"},
        // Overload choices that resolve without conversions are kept: a text still picks the
        // reading form of New, nil the writing one.
        {"#Orvex.ByteBuffer.New('\\1\\2'):ToBytes()", "2"},
        {"(function() local b = Orvex.ByteBuffer.New(nil) b:WriteInt(7) "
         "return #b:ToBytes() end)()",
         "4"},
    };
    for (const auto& c : cases) EXPECT_EQ(Outcome(c.code), c.outcome) << c.code;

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
              "invalid arguments to method: Orvex.Util.CallMethod");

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
