/*
 * Runs position, alpha and scale tweeners through a world stepped in fixed quarter-second frames
 * and compares the animated value with figures worked out by hand. The fixture owns the world, and
 * each test attaches tweeners to scene objects, calls Frames to let time pass, then reads the
 * transform or widget the tweener drives. The last test builds its tweener from template text and
 * a registry instead of from code.
 */
#include "platform/tween/TweenerComponents.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/Instantiate.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/tween/ui/AlphaTweener.h"
#include "platform/ui/Widget.h"

using namespace engine;

namespace {

// The first argument is expanded four times, so pass an expression without side effects.
#define EXPECT_VEC(a, b) EXPECT_TRUE(NearlyEqual((a), (b))) << (a).x << "," << (a).y << "," << (a).z

// Four frames make one second, and 0.25 is exact in binary, so summed frame times carry no
// rounding error.
constexpr double kStep = 0.25;

class TweenerComponentsTest : public ::testing::Test {
protected:
    void Frames(int n) { world.RunFrames(n, kStep); }
    World world;
};

TEST_F(TweenerComponentsTest, StylesOncePingPongAndLoop) {
    struct Case {
        tween::TweenerBase::Style style;
        float at05, at15, at25;  // x after 0.5, 1.5 and 2.5 s (0 -> 4 over 1 s)
        bool enabledAtEnd;
    };
    const Case cases[] = {
        {tween::TweenerBase::Style::Once, 2, 4, 4, false},
        {tween::TweenerBase::Style::PingPong, 2, 2, 2, true},
        {tween::TweenerBase::Style::Loop, 2, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto& p = SceneObject::Create("p").AddComponent<tween::PositionTweener>();
        p.to = {4, 0, 0};
        p.style = c.style;
        int finished = 0;
        p.AddOnFinished([&] { ++finished; });
        Frames(2);
        EXPECT_FLOAT_EQ(p.GetTransform().LocalPosition().x, c.at05);
        Frames(3);  // 1.25: ping-pong is on its way back at 3, a loop again at 1
        EXPECT_FLOAT_EQ(p.GetTransform().LocalPosition().x,
                        c.style == tween::TweenerBase::Style::Once       ? 4.0f
                        : c.style == tween::TweenerBase::Style::PingPong ? 3.0f
                                                                         : 1.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(p.GetTransform().LocalPosition().x, c.at15);
        Frames(4);
        EXPECT_FLOAT_EQ(p.GetTransform().LocalPosition().x, c.at25);
        EXPECT_EQ(p.Enabled(), c.enabledAtEnd);
        // The flag serves twice: a style that is still enabled after 2.5 s must never have
        // reported a finish, while Once reports exactly one.
        EXPECT_EQ(finished, c.enabledAtEnd ? 0 : 1);
        // The callback holds a reference to this iteration's counter, so the tweener has to go
        // before the counter does.
        world.DestroyImmediate(p.GetSceneObject());
    }
}

TEST_F(TweenerComponentsTest, ReverseResetDelayAndTheAlphaOfTheWidget) {
    SceneObject& o = SceneObject::Create("o");
    auto& w = o.AddComponent<ui::Widget>();
    auto& a = o.AddComponent<tween::AlphaTweener>();
    a.from = 1;
    a.to = 0;
    a.delay = 0.5f;
    // Starting disabled shows that PlayForward itself switches the tweener on.
    a.SetEnabled(false);
    a.PlayForward();
    Frames(2);
    EXPECT_FLOAT_EQ(w.color().a, 1);  // still in its delay
    Frames(2);
    EXPECT_FLOAT_EQ(w.color().a, 0.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(w.color().a, 0);
    EXPECT_FALSE(a.Enabled());
    int finished = 0;
    // Added after the forward run has ended, so the count covers the reverse run alone.
    a.AddOnFinished([&] { ++finished; });
    a.delay = 0;
    a.PlayReverse();
    // One frame back from the end leaves the factor at 0.75, and 1 + (0 - 1) * 0.75 gives 0.25.
    Frames(1);
    EXPECT_FLOAT_EQ(w.color().a, 0.25f);
    Frames(3);
    EXPECT_FLOAT_EQ(w.color().a, 1);
    EXPECT_EQ(finished, 1);
    a.PlayForward();
    a.ResetToBeginning();
    EXPECT_FLOAT_EQ(w.color().a, 1);
    EXPECT_FLOAT_EQ(a.factor(), 0);
}

TEST_F(TweenerComponentsTest, FromATemplateAndCopied) {
    ComponentTypeRegistry types;
    tween::RegisterComponentTypes(types);
    tween::RegisterWidgetComponentTypes(types);
    auto tpl = SceneTemplate::Parse(R"(orvex-scene 1
object Badge
  component UI.ScaleTweener
    from (0 0 0)
    to (2 2 2)
    duration 0.5
    style "PingPong"
    ease "InQuad"
)",
                                    "Badge.prefab");
    SceneObject& built = Instantiate(tpl, types, "Badge.prefab");
    // Copying the built object means the checks below cover values that survived both the parsing
    // and the copy.
    SceneObject& copy = Instantiate(built, types);
    auto* s = copy.GetComponent<tween::ScaleTweener>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->style, tween::TweenerBase::Style::PingPong);
    EXPECT_EQ(s->ease, tween::Ease::InQuad);
    // A 0.25 s frame is half of the 0.5 s duration, hence the 0.5 that InQuad squares.
    Frames(1);
    EXPECT_VEC(copy.GetTransform().LocalScale(), Vector3(0.5f, 0.5f, 0.5f));  // (0.5)^2 of 2
    // A style name that matches no style must raise an exception, not fall back to a default.
    EXPECT_THROW(Instantiate(SceneTemplate::Parse("orvex-scene 1\nobject X\n  component "
                                                  "UI.AlphaTweener\n    style \"Twice\"\n",
                                                  "X.prefab"),
                             types, "X.prefab"),
                 std::exception);
}

}  // namespace
