// The engine module's services as scripts use them: the log relayed to a script listener.

#include <thread>

#include "ScriptHostSupport.h"
#include "platform/engine/LogRelay.h"
#include "platform/engine/bundle/BuiltinResources.h"
#include "platform/engine/bundle/TextAsset.h"
#include "platform/lua/Stack.h"

namespace Orvex::test {
namespace {

class ScriptEngineModuleTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start(R"(
heard = {}
function Main() end
function Listen(line, level)
    heard[#heard + 1] = level .. ':' .. line
    if line == 'echo' then Orvex.Util.Log('echoed') end
end
)");
    }
    void TearDown() override {
        engine::LogRelay::Reset();
        ScriptHostTest::TearDown();
    }
    std::string Heard() {
        return Text(
            "local t = {} for i, h in ipairs(heard) do t[i] = h end "
            "return table.concat(t, '|')");
    }
};

TEST_F(ScriptEngineModuleTest, LogLinesReachAScriptListenerInTheNextFrameFromAnyThread) {
    Run("id = Engine.Application.AddLogListener(Engine.Application.LogCallback(Listen))");
    Run("Orvex.Util.LogWarning('careful')");
    std::thread([] { engine::Log::Info("from a worker"); }).join();
    EXPECT_EQ(Heard(), "");
    Frames(1);
    EXPECT_EQ(Heard(), "warning:careful|info:from a worker");

    // A line the listener logs itself arrives a frame later, not inside the delivery.
    Run("heard = {} Orvex.Util.Log('echo')");
    Frames(1);
    EXPECT_EQ(Heard(), "info:echo");
    Frames(1);
    EXPECT_EQ(Heard(), "info:echo|info:echoed");

    Run("heard = {} Engine.Application.RemoveLogListener(id) Orvex.Util.Log('gone')");
    Frames(1);
    EXPECT_EQ(Heard(), "");
}

TEST_F(ScriptEngineModuleTest, AFloodOfLinesIsBoundedAndCounted) {
    Run("Engine.Application.AddLogListener(Listen)");
    for (std::size_t i = 0; i < engine::LogRelay::kMaxPending + 5; ++i) engine::Log::Info("x");
    Frames(1);
    EXPECT_EQ(Number("return #heard"), engine::LogRelay::kMaxPending + 1);
    EXPECT_EQ(Text("return heard[#heard]"), "warning:(5 more log lines dropped)");
    EXPECT_EQ(ErrorOf("Engine.Application.AddLogListener(nil)"),
              "AddLogListener: the listener is nil");
}

TEST_F(ScriptEngineModuleTest, ATransformComparisonCallsTheScriptWithBothTransforms) {
    auto& a = engine::SceneObject::Create("A");
    auto& b = engine::SceneObject::Create("B");
    lua_State* L = lua->State()->L();
    ::lua::Push(L, &a.GetTransform());
    lua_setglobal(L, "a");
    ::lua::Push(L, &b.GetTransform());
    lua_setglobal(L, "b");
    Run("byName = System.Comparison_Transform(function(x, y) "
        "return x:GetSceneObject():Name() < y:GetSceneObject():Name() and -1 or 1 end)");
    EXPECT_EQ(Number("return byName:Invoke(a, b)"), -1);
    EXPECT_EQ(Number("return byName:Invoke(b, a)"), 1);
}

TEST_F(ScriptEngineModuleTest, BuiltInResourcesAndSleepTimeoutsAreReachable) {
    engine::BuiltinResources::Register(std::make_shared<engine::TextAsset>("Greeting", "hello"));
    EXPECT_EQ(Text("return Engine.BuiltinResources.Find('Greeting'):Text()"), "hello");
    EXPECT_TRUE(Bool("return Engine.BuiltinResources.Find('Nothing') == nil"));
    engine::BuiltinResources::Clear();
    Run("Engine.Application.SetSleepTimeout(Engine.SleepTimeout.NeverSleep)");
    EXPECT_EQ(engine::Application::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace Orvex::test
