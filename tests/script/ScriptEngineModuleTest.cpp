// The engine module's services as scripts use them: the log relayed to a script listener, the
// low-memory warning, the settings, textures, and a class registered on first use reached from
// native code. Its classes and values as scripts alone see them are in lua/ScriptEngineModule.lua.

#include <thread>

#include "ScriptHostSupport.h"
#include "platform/engine/LogRelay.h"
#include "platform/engine/bundle/BuiltinResources.h"
#include "platform/engine/bundle/TextAsset.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/lua/Stack.h"
#include "platform/ui/BoxCollider.h"

namespace Orvex::test {
namespace {

// Scripts here collect relayed log lines in the global `heard` as "level:text".
class ScriptEngineModuleTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // Listen logs a line of its own only when it hears 'echo'. The line it adds is 'echoed',
        // which does not match again, so the exchange ends after one round.
        Start(R"(
heard = {}
function Main() end
function Listen(line, level)
    heard[#heard + 1] = level .. ':' .. line
    if line == 'echo' then Orvex.Util.Log('echoed') end
end
)");
    }
    // The relay is static and outlives the fixture, so it is reset after each test. This happens
    // while the Lua state still exists, because the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override {
        engine::LogRelay::Reset();
        ScriptHostTest::TearDown();
    }
    // Joins what was heard so far with '|', in order of arrival; an empty result means that
    // nothing was delivered.
    std::string Heard() {
        return Text(
            "local t = {} for i, h in ipairs(heard) do t[i] = h end "
            "return table.concat(t, '|')");
    }
};

TEST_F(ScriptEngineModuleTest, LogLinesReachAScriptListenerInTheNextFrameFromAnyThread) {
    // The id stays in a script global because the removal at the end of the test needs it.
    Run("id = Engine.Application.AddLogListener(Engine.Application.LogCallback(Listen))");
    Run("Orvex.Util.LogWarning('careful')");
    // Joining at once means that the worker's line is queued before the frame runs, and after
    // 'careful', so the expected order is fixed.
    std::thread([] { engine::Log::Info("from a worker"); }).join();
    EXPECT_EQ(Heard(), "");
    Frames(1);
    EXPECT_EQ(Heard(), "warning:careful|info:from a worker");

    // A line the listener logs itself arrives a frame later, not inside the delivery.
    Run("heard = {} Orvex.Util.Log('echo')");
    // This frame delivers 'echo', and the listener's own line joins the queue during that
    // delivery. Only the second frame hands over 'echoed'.
    Frames(1);
    EXPECT_EQ(Heard(), "info:echo");
    Frames(1);
    EXPECT_EQ(Heard(), "info:echo|info:echoed");

    Run("heard = {} Engine.Application.RemoveLogListener(id) Orvex.Util.Log('gone')");
    Frames(1);
    EXPECT_EQ(Heard(), "");
}

TEST_F(ScriptEngineModuleTest, ALogListenerThatFailsIsLoggedWithItsTraceback) {
    // The listener fails on 'trigger' alone. If it failed on any line, the error logged about it
    // could come back through the relay and fail again.
    Run("Engine.Application.AddLogListener(function(line) "
        "if line == 'trigger' then error('the listener failed') end end)");
    engine::LogCapture log;
    engine::Log::Info("trigger");
    Frames(1);
    // Only the Error level is read, so the Info line 'trigger' does not count towards the single
    // expected entry.
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the listener failed"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
}

TEST_F(ScriptEngineModuleTest, AFloodOfLinesIsBoundedAndCounted) {
    Run("Engine.Application.AddLogListener(Listen)");
    // Five lines more than the relay keeps. The listener hears kMaxPending of them and then one
    // warning that counts the rest, hence kMaxPending + 1 entries with the warning last.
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
    // The comparison reads names through each transform's scene object, so it works only if both
    // arguments arrive as full transforms and in the order given: "A" < "B" yields -1, the swapped
    // call 1.
    Run("byName = System.Comparison_Transform(function(x, y) "
        "return x:GetSceneObject():Name() < y:GetSceneObject():Name() and -1 or 1 end)");
    EXPECT_EQ(Number("return byName:Invoke(a, b)"), -1);
    EXPECT_EQ(Number("return byName:Invoke(b, a)"), 1);
}

TEST_F(ScriptEngineModuleTest, BuiltInResourcesAndSleepTimeoutsAreReachable) {
    // The built-in resources are static, so the test clears them itself before it ends; an unknown
    // name is answered with nil.
    engine::BuiltinResources::Register(std::make_shared<engine::TextAsset>("Greeting", "hello"));
    EXPECT_EQ(Text("return Engine.BuiltinResources.Find('Greeting'):Text()"), "hello");
    EXPECT_TRUE(Bool("return Engine.BuiltinResources.Find('Nothing') == nil"));
    engine::BuiltinResources::Clear();
    Run("Engine.Application.SetSleepTimeout(Engine.SleepTimeout.NeverSleep)");
    EXPECT_EQ(engine::Application::sleepTimeout(), engine::SleepTimeout::NeverSleep);
}

TEST_F(ScriptEngineModuleTest, ActionsWithOneSignatureAreConstructedUnderEachOwnName) {
    // `bump` counts its calls in `n`. Each round sets `n` to 0 after registering and raises the
    // event once, so a listener left over from an earlier round would make it 2.
    Run("n = 0 bump = function() n = n + 1 end");
    // Each of these fits a parameter taking a parameterless action.
    for (const char* action : {"Engine.Action(bump)", "System.Action(bump)",
                               "Engine.Application.LowMemoryCallback(bump)", "bump"}) {
        Run(std::string("id = Engine.Application.AddLowMemoryListener(") + action + ")");
        Run("n = 0");
        engine::Application::RaiseLowMemory();
        EXPECT_EQ(Number("return n"), 1) << action;
        Run("Engine.Application.RemoveLowMemoryListener(id)");
    }
    // `n` is not reset before this raise: it stays 1 only if the last listener is gone as well.
    // The direct Invoke below then takes it to 2.
    engine::Application::RaiseLowMemory();
    EXPECT_EQ(Number("return n"), 1) << "every listener was removed";
    Run("a = Engine.Action(bump) a:Invoke()");
    EXPECT_EQ(Number("return n"), 2);
    EXPECT_EQ(ErrorOf("Engine.Application.AddLowMemoryListener(nil)"),
              "AddLowMemoryListener: the listener is nil");
    // Three arguments reach the script in order. The boolean goes through tostring because Lua
    // does not concatenate booleans.
    Run("got = nil Engine.Application.AdvertisingIdentifierCallback(function(id, on, err) "
        "got = id .. tostring(on) .. err end):Invoke('abc', true, '')");
    EXPECT_EQ(Text("return got"), "abctrue");
}

TEST_F(ScriptEngineModuleTest, AFailingLowMemoryListenerIsLoggedAndTheOthersStillRun) {
    engine::LogCapture log;
    // The failing listener is added first, so `n` reaching 1 shows that its error does not stop
    // the ones after it.
    Run("n = 0 "
        "Engine.Application.AddLowMemoryListener(function() error('boom') end) "
        "Engine.Application.AddLowMemoryListener(function() n = n + 1 end)");
    engine::Application::RaiseLowMemory();
    EXPECT_EQ(Number("return n"), 1);
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 is a prefix test: the logged line must begin with the name of the
    // event, with the script's own message somewhere behind it.
    EXPECT_EQ(errors.front().rfind("lowMemory: the script listener failed: ", 0), 0u)
        << errors.front();
    EXPECT_NE(errors.front().find("boom"), std::string::npos);
}

TEST_F(ScriptEngineModuleTest, SettingsTranslationAndPixelsAreTheEnginesOwn) {
    Run("Engine.QualitySettings.vSyncCount = 1 Engine.QualitySettings.targetFrameRate = 30");
    EXPECT_EQ(engine::Application::vSyncCount(), 1);
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    // A negative count is accepted without an error and reads back as 0.
    Run("Engine.QualitySettings.vSyncCount = -3");
    EXPECT_EQ(Number("return Engine.QualitySettings.vSyncCount"), 0);

    auto& o = engine::SceneObject::Create("Mover");
    // Turned by 90 degrees about z, the object's own x axis points along the world's y. A step of
    // (1, 0, 0) in Space.Self therefore raises y to 1, and the same step in Space.World raises x
    // to 1. The tolerance absorbs the rounding of the rotation.
    o.GetTransform().SetLocalEulerAngles({0, 0, 90});
    ::lua::Push(lua->State()->L(), &o.GetTransform());
    lua_setglobal(lua->State()->L(), "t");
    Run("t:Translate(Engine.Vector3.New(1, 0, 0), Engine.Space.Self)");
    EXPECT_NEAR(o.GetTransform().Position().y, 1, 1e-5);
    Run("t:Translate(Engine.Vector3.New(1, 0, 0), Engine.Space.World)");
    EXPECT_NEAR(o.GetTransform().Position().x, 1, 1e-5);

    // A 2x1 texture: red, then half-transparent blue.
    engine::BuiltinResources::Register(std::make_shared<engine::Texture2D>(
        "Swatch", 2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
    Run("tex = Engine.BuiltinResources.Find('Swatch') "
        "a = tex:GetPixel(0, 0) b = tex:GetPixel(1, 0)");
    // If the pattern does not match, the whole string is returned, so a failure shows what
    // tostring really gave.
    EXPECT_EQ(Text("return tostring(tex):match('Engine%.Texture2D') or tostring(tex)"),
              "Engine.Texture2D");
    // Bytes become fractions of 255: 255 reads as 1, and the alpha of 128 as 128 / 255, which
    // prints as 0.502.
    EXPECT_EQ(Text("return string.format('%g %g %g %.3f', a.r, a.g, b.b, b.a)"), "1 0 1 0.502");
    EXPECT_EQ(Number("return tex:Width()"), 2);
    // Pixel positions count from 0, so in a texture two pixels wide x may be 0 or 1, and 2 is the
    // first value outside.
    EXPECT_EQ(ErrorOf("tex:GetPixel(2, 0)"), "GetPixel: (2, 0) is outside the 2x1 texture");
    engine::BuiltinResources::Clear();
}

TEST_F(ScriptEngineModuleTest, ABoxColliderHandedOutBeforeAnyScriptNamedItHasItsMembers) {
    auto& o = engine::SceneObject::Create("Button");
    auto& box = o.AddComponent<ui::BoxCollider>();
    // The size is set natively before a script sees the collider, so the script must read the live
    // component and not defaults.
    box.size = {30, 40, 0};
    ::lua::Push(lua->State()->L(), &o);
    lua_setglobal(lua->State()->L(), "button");
    // rawget looks past __index. Plain `Engine.BoxCollider` would define the class on first use
    // and so spoil the check.
    ASSERT_TRUE(Bool("return rawget(Engine, 'BoxCollider') == nil"));
    // Found as a collider: its own class is defined on the way, with its bases.
    Run("c = button:GetComponent(Engine.Collider)");
    // The class table now exists although no script has named it: handing out the object was
    // enough.
    EXPECT_FALSE(Bool("return rawget(Engine, 'BoxCollider') == nil"));
    EXPECT_EQ(Text("return c.size.x .. ',' .. c.size.y .. ',' .. tostring(c.enabled)"),
              "30,40,true");
    // A write from the script reaches the native component, and asking for the class by name
    // afterwards answers an object equal to `c`.
    Run("c.enabled = false");
    EXPECT_FALSE(box.Enabled());
    EXPECT_TRUE(Bool("return button:GetComponent(Engine.BoxCollider) == c"));
}

}  // namespace
}  // namespace Orvex::test
