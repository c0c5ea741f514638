// The tweening module as the scripts see it, where native state is involved: callbacks released
// once a tween has ended, a destroyed target, the toolkit's tweeners. Frames are a quarter of a
// second (the manual clock). Values, shortcuts and sequences are in lua/ScriptTween.lua.

#include "ScriptHostSupport.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Stack.h"
#include "platform/tween/TweenerComponents.h"

namespace Orvex::test {
namespace {

// Creates tweens from Lua, steps the manual clock by whole frames and compares values at chosen
// moments; four frames make one second. The fixture hands one transform to the scripts as t and
// shortens the module names to T and V, so snippets change the same object that the C++ side reads
// through `target`. Results come back through Lua globals or through that transform.
class ScriptTweenTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start();
        target = &engine::SceneObject::Create("target").GetTransform();
        ::lua::Push(lua->State()->L(), target);
        lua_setglobal(lua->State()->L(), "t");
        Run("T = Tweening; V = Engine.Vector3");
    }
    engine::Transform* target = nullptr;
};

TEST_F(ScriptTweenTest, KillVersusCompleteAndTheReleaseOfCallbacks) {
    lua_State* L = lua->State()->L();
    // The baseline for the registry references: a live callback adds one, and it must be gone once
    // its tween has ended, however it ended.
    const int before = CountRefs(L);
    Run(R"(
        calls = 0
        T.Tweens.Scale(t, V.New(3, 3, 3), 1):OnComplete(function() calls = calls + 1 end)
    )");
    EXPECT_EQ(CountRefs(L), before + 1);
    Frames(1);
    EXPECT_EQ(Number("return T.Tweens.Kill(t)"), 1);
    // Two seconds, well past the tween's end, so a completion that was still pending would show.
    Frames(8);
    EXPECT_EQ(Number("return calls"), 0);
    EXPECT_EQ(CountRefs(L), before);  // the killed tween let its function go

    Run(R"(
        T.Tweens.Scale(t, V.New(5, 5, 5), 1):OnComplete(function() calls = calls + 1 end)
        return T.Tweens.Kill(t, true)
    )");
    // No frame has run since the tween was made: Kill with true moves the target to the end value
    // and calls OnComplete at once.
    EXPECT_EQ(target->LocalScale(), (engine::Vector3{5, 5, 5}));
    EXPECT_EQ(Number("return calls"), 1);
    EXPECT_EQ(CountRefs(L), before);
}

TEST_F(ScriptTweenTest, ATweenWhoseScriptFailsIsKilledAfterOneLineWithItsTraceback) {
    struct Case {
        const char* what;
        const char* make;  // a tween whose script raises "boom" every time it runs
    };
    const Case cases[] = {
        {"setter",
         "T.Tweens.To(T.FloatGetter(function() return 0 end), "
         "T.FloatSetter(function(x) error('boom') end), 1, 2)"},
        {"getter",
         "T.Tweens.To(T.FloatGetter(function() error('boom') end), "
         "T.FloatSetter(function(x) end), 1, 2)"},
        {"update callback",
         "T.Tweens.Scale(t, V.New(2, 2, 2), 2)"
         ":OnUpdate(function() error('boom') end)"},
        {"completion",
         "T.Tweens.Scale(t, V.New(2, 2, 2), 0.25)"
         ":OnComplete(function() error('boom') end)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        Run(std::string("bad = ") + c.make +
            " other = 0 good = T.Tweens.To(T.FloatGetter(function() return other end), "
            "T.FloatSetter(function(x) other = x end), 4, 1):SetEase(T.Ease.Linear)");
        Frames(8);
        const auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
        EXPECT_NE(errors[0].find("boom"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
        EXPECT_FALSE(Bool("return bad:IsActive()"));
        // The tweens beside it play on to their end.
        EXPECT_EQ(Number("return other"), 4);
    }
}

TEST_F(ScriptTweenTest, ADestroyedTargetEndsItsTweenWithoutItsCompletion) {
    Run(R"(
        ended = false
        tw = T.Tweens.LocalMove(t, V.New(1, 1, 1), 1):OnComplete(function() ended = true end)
    )");
    world.Destroy(target->GetSceneObject());
    Frames(8);
    EXPECT_FALSE(Bool("return ended"));
    // The script still holds tw after the tween has ended, and asking it gives false, not an
    // error.
    EXPECT_FALSE(Bool("return tw:IsActive()"));
}

TEST_F(ScriptTweenTest, TheToolkitsTweenersFromScripts) {
    auto& scale = target->GetSceneObject().AddComponent<tween::ScaleTweener>();
    // Switched off until the script has set the range and duration and calls PlayForward.
    scale.SetEnabled(false);
    ::lua::Push(lua->State()->L(), &scale);
    lua_setglobal(lua->State()->L(), "s");
    Run(R"(
        finished = 0
        s.from = V.New(1, 1, 1)
        s.to = V.New(3, 3, 3)
        s.duration = 0.5
        s.style = TweenerBase.Once
        s.ease = T.Ease.Linear
        s:AddOnFinished(function() finished = finished + 1 end)
        s:PlayForward()
    )");
    Frames(1);
    // One frame is half of the 0.5 s duration, so 1 to 3 stands at 2.
    EXPECT_FLOAT_EQ(target->LocalScale().x, 2);
    Frames(1);
    EXPECT_EQ(Number("return finished"), 1);
    EXPECT_FALSE(Bool("return s:Enabled()"));
    EXPECT_EQ(Number("return s.factor"), 1);
    // Runs from factor 1 back towards `from`, so one frame again gives 2.
    Run("s:PlayReverse()");
    Frames(1);
    EXPECT_FLOAT_EQ(target->LocalScale().x, 2);
}

}  // namespace
}  // namespace Orvex::test
