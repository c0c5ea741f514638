// LuaBehaviour: named script functions called with event data, released with the component.

#include "ScriptHostSupport.h"
#include "platform/lua/Stack.h"
#include "src/script/LuaBehaviour.h"

namespace Orvex::test {
namespace {

class LuaBehaviourTest : public ScriptHostTest {
protected:
    void SetUp() override {
        // The base prepares the script host that Start and lua below rely on.
        ScriptHostTest::SetUp();
        // Record(tag) makes a function that notes its tag, the argument count and each argument,
        // with objects shown by name: a widget and true give "ev 2 Widget true". The count from
        // select includes nil arguments, which a table length could miss.
        Start(R"(
            calls = {}
            function Record(tag)
                return function(...)
                    local parts = { tag, select('#', ...) }
                    for i = 1, select('#', ...) do
                        local v = select(i, ...)
                        parts[#parts + 1] = type(v) == 'userdata' and v:Name() or tostring(v)
                    end
                    calls[#calls + 1] = table.concat(parts, ' ')
                end
            end
        )");
        widget = &engine::SceneObject::Create("Widget");
        behaviour = &widget->AddComponent<LuaBehaviour>();
        lua_State* L = lua->State()->L();
        ::lua::Push(L, static_cast<LuaBehaviour*>(behaviour));
        lua_setglobal(L, "b");
    }
    // Reads and empties the list in one go, so each check sees just the calls made since the one
    // before.
    std::string Calls() { return Text("local s = table.concat(calls, ';') calls = {} return s"); }

    engine::SceneObject* widget = nullptr;
    LuaBehaviour* behaviour = nullptr;
};

TEST_F(LuaBehaviourTest, RegisterDelegateKeepsTheFirstFunction) {
    // The second registration under a taken name is ignored, not an error.
    Run("b:RegisterDelegate('onClick', Record('first')) b:RegisterDelegate('onClick', "
        "Record('second'))");
    behaviour->_CallDelegate("onClick", {widget});
    EXPECT_EQ(Calls(), "first 1 Widget");
    // Replacing takes a removal first.
    Run("b:RemoveDelegate('onClick') b:RegisterDelegate('onClick', Record('third'))");
    behaviour->_CallDelegate("onClick", {widget});
    EXPECT_EQ(Calls(), "third 1 Widget");
}

TEST_F(LuaBehaviourTest, CallDelegateShapesItsArgumentsFromTheData) {
    Run("b:RegisterDelegate('ev', Record('ev'))");
    struct Case {
        std::vector<LuaBehaviour::Arg> data;
        std::string expected;
    };
    // The first value reaches the script as a scene object or as nil, the second is converted, and
    // further ones are dropped: three values still give a count of 2. A nil argument is counted,
    // so {"text"} gives "ev 1 nil".
    for (const Case& c : std::vector<Case>{
             {{widget}, "ev 1 Widget"},
             {{widget, true}, "ev 2 Widget true"},
             {{widget, 2.5f, "dropped"}, "ev 2 Widget 2.5"},
             {{widget, widget}, "ev 2 Widget Widget"},
             {{behaviour, 27}, "ev 2 nil 27"},  // not a scene object: nil
             {{"text"}, "ev 1 nil"},
         }) {
        behaviour->_CallDelegate("ev", c.data);
        EXPECT_EQ(Calls(), c.expected);
    }
    // A vector arrives as one value with fields x and y, not as two arguments.
    Run("b:RegisterDelegate('drag', function(go, d) calls[#calls + 1] = go:Name() .. ' ' .. d.x .. "
        "',' .. d.y end)");
    behaviour->_CallDelegate("drag", {widget, engine::Vector2{1, 2.5f}});
    EXPECT_EQ(Calls(), "Widget 1,2.5");
}

TEST_F(LuaBehaviourTest, NothingIsCalledForAnUnknownNameOrWhileNotPlayingAndEmptyDataIsAnError) {
    Run("b:RegisterDelegate('ev', Record('ev'))");
    // Neither an unknown name nor a stopped application is an error: the call just does nothing.
    behaviour->_CallDelegate("other", {widget});
    world.GetApplication().isPlaying = false;
    behaviour->_CallDelegate("ev", {widget});
    EXPECT_EQ(Calls(), "");
    // Playing again, so that the empty data is what makes the next call fail.
    world.GetApplication().isPlaying = true;
    EXPECT_THROW(behaviour->_CallDelegate("ev", {}), Orvex::Error);
}

TEST_F(LuaBehaviourTest, AScriptErrorInADelegateIsLoggedWithItsTraceback) {
    Run("b:RegisterDelegate('ev', function() error('handler failed') end)");
    engine::LogCapture log;
    // Returns normally: the script error ends in the log and does not reach the native caller.
    behaviour->_CallDelegate("ev", {widget});
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("handler failed"), std::string::npos);
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos);
}

TEST_F(LuaBehaviourTest, FunctionsAreReleasedWhenTheComponentIsDestroyedOrTheNameRemoved) {
    lua_State* L = lua->State()->L();
    // Collects first, so that references held by leftover garbage do not distort the starting
    // count.
    Run("collectgarbage()");
    const int before = CountRefs(L);
    Run("b:RegisterDelegate('a', Record('a')) b:RegisterDelegate('b', Record('b')) "
        "b:RegisterDelegate('b', Record('ignored'))");
    // Three registrations but two references: the ignored second 'b' must not leave one behind.
    EXPECT_EQ(CountRefs(L), before + 2);
    Run("b:RemoveDelegate('a')");
    EXPECT_EQ(CountRefs(L), before + 1);
    // 'b' is still registered here, so its reference can be released only by the component's
    // destruction.
    world.DestroyImmediate(*behaviour);
    EXPECT_EQ(CountRefs(L), before);
    // The script's box outlives the component: it reads as destroyed, never as a dangling one.
    EXPECT_NE(ErrorOf("b:RegisterDelegate('x', print)").find("destroyed"), std::string::npos);
}

TEST_F(LuaBehaviourTest, ABehaviourOutlivingTheRuntimeReleasesNothingIntoIt) {
    Run("b:RegisterDelegate('a', Record('a'))");
    engine::LogCapture log;
    lua->Close();
    // Closing the runtime does not clear the component's list: the name stays while its function
    // has become inert.
    EXPECT_TRUE(behaviour->HasDelegate("a"));
    behaviour->_CallDelegate("a", {widget});  // inert: no call
    world.DestroyImmediate(*behaviour);       // no release into the closed runtime
    // Neither the call nor the destruction after the close may log an error.
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

}  // namespace
}  // namespace Orvex::test
