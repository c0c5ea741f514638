// The tween effects on the manual clock: positions, scales and visibility read at chosen times,
// recycling into the pool, the launchers and the settings a template gives.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/Instantiate.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/ComponentTypes.h"
#include "platform/ui/Label.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetPoolObject.h"
#include "src/core/Error.h"
#include "src/ui/EffectComponentTypes.h"
#include "src/ui/Effects.h"
#include "src/ui/UIUtil.h"

using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using Orvex::UIUtil;

namespace {

// Compares within 0.002 on each axis, because a value read in mid-tween carries float rounding.
// Values that a tween or a reset sets exactly are checked with EXPECT_EQ instead. The argument `a`
// is expanded four times, so pass an expression without side effects.
#define EXPECT_VEC(a, b) \
    EXPECT_TRUE(engine::NearlyEqual((a), (b), 2e-3f)) << (a).x << "," << (a).y << "," << (a).z

// Length of one frame in seconds. Wait rounds to whole frames of this length, so a time that is no
// multiple of it is cut or stretched: 0.0417 s becomes 4 frames, 0.04 s.
constexpr double kStep = 0.01;

// The world is a member, so it exists before SetUp creates the first object and is still there
// during TearDown. Tests launch effects through UIUtil, move the clock with Wait and read the
// transforms between frames.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Orvex::AssetBundleManager::ResetInstance();
        uiRoot = &SceneObject::Create("UI Root");
        SceneObject::Create("Gamepool").GetTransform().SetParent(&uiRoot->GetTransform());
        // The pool parent is handed over as a function rather than as an object. It is static
        // state, so TearDown has to take it back before this test's world goes.
        Orvex::AssetPoolObject::SetPoolParent(&UIUtil::GetGamePool);
        ui::RegisterComponentTypes(types);
        RegisterEffectComponentTypes(types);
    }
    void TearDown() override {
        // The pool function and the bundle manager are shared by the whole process. Left in place,
        // they would carry parked objects into the next test, where PoolCount is compared with
        // exact numbers.
        Orvex::AssetPoolObject::SetPoolParent(nullptr);
        Orvex::AssetBundleManager::ResetInstance();
    }
    // Runs frames until `seconds` more have passed.
    void Wait(double seconds) { world.RunFrames(static_cast<int>(seconds / kStep + 0.5), kStep); }
    // Puts the effect on a new object under the UI root. `out` also hands back the object, for
    // tests that read its active state or add more components.
    template <class E>
    E& Make(const char* name, SceneObject** out = nullptr) {
        SceneObject& o = SceneObject::Create(name);
        o.GetTransform().SetParent(&uiRoot->GetTransform(), false);
        if (out) *out = &o;
        return o.AddComponent<E>();
    }
    // True only while exactly one object is parked under the path and `o` hangs below the pool.
    // With two parked instances it is false, so the template test reads PoolCount itself.
    bool Parked(SceneObject& o, const char* path) {
        return Orvex::AssetBundleManager::Me().PoolCount(engine::AssetKeyOf(path)) == 1 &&
               o.GetTransform().Parent() == UIUtil::GetGamePool();
    }

    engine::World world;
    engine::ComponentTypeRegistry types;
    SceneObject* uiRoot = nullptr;
};

// With a linear ease the pulse grows from 1 to 1.2 in 0.08 s and shrinks back in another 0.08 s.
// At 0.06 s it is therefore at 1 + 0.2 * 0.75 = 1.15.
TEST_F(EffectsTest, TwoRapidClicksStartThePulseOverAndNeverLeaveTheButtonEnlarged) {
    auto& e = Make<ButtonScaleEffect>("button");
    e.ease = tween::Ease::Linear;
    Transform& t = e.GetTransform();
    UIUtil::ButtonScale(&t);
    Wait(0.06);
    EXPECT_VEC(t.LocalScale(), Vector3(1.15f, 1.15f, 1.15f));
    UIUtil::ButtonScale(&e);  // the second click, through the component form
    // The second click has to reset the scale at once. If the new pulse took the current 1.15 as
    // its base, the button would end up larger than it began.
    EXPECT_VEC(t.LocalScale(), Vector3(1, 1, 1));
    Wait(0.08);
    EXPECT_VEC(t.LocalScale(), Vector3(1.2f, 1.2f, 1.2f));
    Wait(0.04);
    EXPECT_VEC(t.LocalScale(), Vector3(1.1f, 1.1f, 1.1f));
    Wait(0.04);
    EXPECT_EQ(t.LocalScale(), Vector3(1, 1, 1));
    // Well past both pulses, to show that nothing left over from the first click moves the scale
    // again.
    Wait(0.5);
    EXPECT_EQ(t.LocalScale(), Vector3(1, 1, 1));
}

struct SwitchCase {
    int move_dir;
    bool visiable;
    float fromX;
    float placedX;  // where the call leaves it before the slide
    float endX;
    // A full 720 units take 0.2 s and a shorter way takes its share: 300 units take 300 / 720 *
    // 0.2 = 0.083 s, 360 units take 0.1 s.
    double duration;
};

TEST_F(EffectsTest, SwitchPanelSlidesAsItsDirectionAndVisibilitySay) {
    const SwitchCase cases[] = {
        {1, true, 100, -720, 0, 0.2},                // in from the left
        {-1, true, 300, 300, 0, 300.0 / 720 * 0.2},  // already right of the centre: not moved
        {-1, true, -50, 720, 0, 0.2},                // in from the right
        {1, false, 0, 0, 720, 0.2},                  // out to the right
        {-1, false, 0, 0, -720, 0.2},                // out to the left
        {0, true, 360, 360, 0, 0.1},                 // any other direction: to the centre
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.move_dir) + (c.visiable ? " in from " : " out from ") +
                     std::to_string(c.fromX));
        auto& e = Make<SwitchPanelEffect>("panel");
        Transform& t = e.GetTransform();
        // The y of 5 is there to be cleared: a panel that the call places gets y 0 at once, and
        // every case ends at y 0.
        t.SetLocalPosition({c.fromX, 5, 0});
        int called = 0;
        UIUtil::SwitchPanel(&t, c.move_dir, c.visiable, [&] { ++called; });
        if (c.placedX != c.fromX) {
            EXPECT_VEC(t.LocalPosition(), Vector3(c.placedX, 0, 0));
        }
        Wait(c.duration / 2);
        // Within one frame's travel of the half-way point.
        const double perFrame = std::fabs(c.endX - c.placedX) / c.duration * kStep;
        // The speed is the same in all cases, so one frame's travel comes to 36 units, for example
        // 720 / 0.2 * 0.01. That covers the rounding in Wait: half of 0.083 s runs as 4 frames,
        // which leaves x at about 156 instead of 150.
        EXPECT_NEAR(t.LocalPosition().x, (c.placedX + c.endX) / 2, perFrame);
        EXPECT_EQ(called, 0);
        // The extra frame makes up for the rounding of both halves. For 0.083 s that is 4 + 5
        // frames, 0.09 s, so the slide has ended and its callback has run.
        Wait(c.duration / 2 + kStep);
        EXPECT_VEC(t.LocalPosition(), Vector3(c.endX, 0, 0));
        EXPECT_EQ(called, 1);
        // Removes the panel before `called`, which the callback holds by reference, goes out of
        // scope.
        world.DestroyImmediate(e.GetSceneObject());
    }
}

TEST_F(EffectsTest, TurnTableWith405TurnsByFortyFiveDegreesTheShortWay) {
    auto& e = Make<TurnTableEffect>("wheel");
    e.ease = tween::Ease::Linear;
    Transform& t = e.GetTransform();
    int called = 0;
    UIUtil::TurnTableEffect(&t, 405, 1, [&] { ++called; });
    Wait(0.5);
    EXPECT_NEAR(t.LocalEulerAngles().z, 337.5f, 0.05f);
    Wait(0.5);
    EXPECT_NEAR(t.LocalEulerAngles().z, 315.0f, 0.05f);
    EXPECT_EQ(called, 1);
}

TEST_F(EffectsTest, PowerEffectHidesBeforeItsScaleEndsAndShowsAgainOnTheNextPlay) {
    SceneObject* o = nullptr;
    auto& e = Make<PowerEffect>("power", &o);
    e.start = {0, 0, 0};
    e.end = {2, 2, 2};
    e.duration = 1;
    e.stay = 0.5f;
    // Starts hidden, so that the next check shows that the launcher itself activates the object.
    o->SetActive(false);
    UIUtil::PowerEffect(&e.GetTransform());
    EXPECT_TRUE(o->ActiveSelf());
    Wait(0.45);
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_LT(e.GetTransform().LocalScale().x, 2.0f);
    // Now 0.55 s in: past the stay time of 0.5 s, but well before the scaling's full second.
    Wait(0.1);
    EXPECT_FALSE(o->ActiveSelf());
    UIUtil::PowerEffect(&e.GetTransform());
    EXPECT_TRUE(o->ActiveSelf());
    // A replay has to begin at `start`, not at the scale where the first play was hidden.
    EXPECT_EQ(e.GetTransform().LocalScale(), Vector3(0, 0, 0));
}

TEST_F(EffectsTest, WarnEffectMovesAndHidesAtItsStayTime) {
    SceneObject* o = nullptr;
    auto& e = Make<WarnEffect>("warn", &o);
    e.start = {0, 100, 0};
    e.end = {0, 0, 0};
    e.duration = 0.2f;
    e.stay = 1;
    UIUtil::WarnEffect(&e.GetTransform());
    Wait(0.3);
    EXPECT_VEC(e.GetTransform().LocalPosition(), Vector3(0, 0, 0));
    EXPECT_TRUE(o->ActiveSelf());
    // 1.05 s after the launch. The stay time counts from the launch, not from the arrival at 0.2
    // s; otherwise the object would still show until 1.2 s.
    Wait(0.75);
    EXPECT_FALSE(o->ActiveSelf());
}

// The children lie 1, 2 and 3 units from the target and fly at one unit per second, so they arrive
// after 1, 2 and 3 s. The checks fall at 1.05, 2.55 and 3.05 s.
TEST_F(EffectsTest, DropEffectRecyclesOnlyAfterTheLastChildArrives) {
    SceneObject* o = nullptr;
    auto& e = Make<DropEffect>("drop", &o);
    std::vector<Transform*> kids;
    for (int i = 1; i <= 3; ++i) {
        Transform& k = SceneObject::Create("item" + std::to_string(i)).GetTransform();
        k.SetParent(&o->GetTransform(), false);
        k.SetLocalPosition({static_cast<float>(i), 0, 0});
        kids.push_back(&k);
    }
    // Records where each child lies at this moment, and the launch puts the children back there.
    // The positions must therefore be set before this call.
    e.SetChilds(kids);
    Transform& target = SceneObject::Create("bag").GetTransform();
    target.SetPosition({0, 0, 7});         // only x and y count
    kids[0]->SetLocalPosition({9, 9, 9});  // put back where it was taken
    UIUtil::DropEffect(o, &target, "GUI/Effect/Drop");
    EXPECT_VEC(kids[0]->LocalPosition(), Vector3(1, 0, 0));
    Wait(1.05);  // one world unit per second
    EXPECT_FALSE(kids[0]->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(kids[1]->GetSceneObject().ActiveSelf());
    // False as soon as one child has arrived and been hidden, even though the other two are still
    // flying.
    EXPECT_FALSE(e.GetChildActive());
    Wait(1.5);
    EXPECT_FALSE(kids[1]->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(Parked(*o, "GUI/Effect/Drop"));
    Wait(0.5);
    EXPECT_VEC(kids[2]->Position(), Vector3(0, 0, 0));
    // Recycling makes this true again, so the parked object is ready for its next use.
    EXPECT_TRUE(e.GetChildActive());
    EXPECT_TRUE(Parked(*o, "GUI/Effect/Drop"));
}

// The coin starts 500 units away, as 300 and 400 are the sides of a right triangle. At 500 units a
// second it needs 1 s, and after 0.5 s it is half-way on a straight line.
TEST_F(EffectsTest, DropEffectFliesAtItsSpeed) {
    SceneObject* o = nullptr;
    auto& e = Make<DropEffect>("drop", &o);
    Transform& coin = SceneObject::Create("coin").GetTransform();
    coin.SetParent(&o->GetTransform(), false);
    coin.SetLocalPosition({300, 400, 0});
    e.SetChilds({&coin});
    e.speed = 500;  // a UI screen's scale: 500 virtual pixels a second
    Transform& target = SceneObject::Create("counter").GetTransform();
    UIUtil::DropEffect(o, &target, "GUI/Effect/Drop");
    Wait(0.5);
    EXPECT_VEC(coin.Position(), Vector3(150, 200, 0));
    Wait(0.55);
    EXPECT_FALSE(coin.GetSceneObject().ActiveSelf());
}

TEST_F(EffectsTest, AwaitEffectWithDelayZeroAdvancesTheDotsEveryFrame) {
    SceneObject& o = SceneObject::Create("await");
    auto& label = o.AddComponent<ui::Label>();
    auto& e = o.AddComponent<AwaitEffect>();
    e.content = "Wait";
    // `content` was set after the component had been added, so the effect is switched off and on
    // to start with the new text.
    e.SetEnabled(false);
    e.SetEnabled(true);
    EXPECT_EQ(label.text(), "Wait");
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        world.RunFrames(1, kStep);
        seen += label.text() + "|";
    }
    // The cycle has four steps: one, two and three dots, then none. The fifth frame begins it
    // again, which leaves one dot for the checks with a delay.
    EXPECT_EQ(seen, "Wait.|Wait..|Wait...|Wait|Wait.|");
    // With a delay, the dots wait for it in real time.
    e.delay = 0.05f;
    // Four frames make 0.04 s, short of the 0.05 s delay; the fifth reaches it and adds the second
    // dot.
    world.RunFrames(4, kStep);
    EXPECT_EQ(label.text(), "Wait.");
    world.RunFrames(1, kStep);
    EXPECT_EQ(label.text(), "Wait..");
}

TEST_F(EffectsTest, HpWordPopsShrinksAndGoesBackToItsPath) {
    SceneObject* o = nullptr;
    auto& e = Make<HpWord>("hp", &o);
    e.hp = engine::Handle<ui::Label>(&o->AddComponent<ui::Label>());
    e.duration1 = 0.1f;
    e.duration2 = 0.1f;
    e.duration3 = 0.3f;
    UIUtil::HpWord(o, "-120", "GUI/Effect/HpWord");
    EXPECT_EQ(e.hp->text(), "-120");
    // The launch sets scale 0 at once, so the word is not seen at full size before it pops.
    EXPECT_EQ(e.GetTransform().LocalScale(), Vector3(0, 0, 0));
    Wait(0.2);
    EXPECT_EQ(e.GetTransform().LocalScale(), Vector3(1, 1, 1));
    EXPECT_FALSE(Parked(*o, "GUI/Effect/HpWord"));
    // The word is parked by 0.41 s, although the three durations add up to 0.5 s: the third does
    // not simply follow the first two.
    Wait(0.21);
    EXPECT_EQ(e.GetTransform().LocalScale(), Vector3(0, 0, 0));
    EXPECT_TRUE(Parked(*o, "GUI/Effect/HpWord"));
}

TEST_F(EffectsTest, ResEffectCallsItsActionOnceAndAKillNeverCallsIt) {
    auto& e = Make<ResEffect>("res");
    e.endPos = {5, 0, 2};
    int called = 0;
    UIUtil::ResEffect(
        &e.GetTransform(), [&] { ++called; }, 80, 0.2f);
    Wait(0.25);
    // x and z come from `endPos`, while the height of 80 comes from the launcher's argument.
    EXPECT_VEC(e.GetTransform().LocalPosition(), Vector3(5, 80, 2));
    EXPECT_EQ(called, 1);
    UIUtil::ResEffect(
        &e.GetTransform(), [&] { ++called; }, 0, 0.2f);
    Wait(0.1);
    UIUtil::TweenPlay(&e.GetTransform(), false);  // kills without completing
    Wait(0.3);
    EXPECT_EQ(called, 1);
    // The second flight was heading for y 0. Being still above it shows that the kill did not jump
    // to the end.
    EXPECT_GT(e.GetTransform().LocalPosition().y, 0.0f);
}

// Scaling goes from 1 to 3 in 0.2 s and then from 3 to 5, so it is at 4 after 0.3 s. The move
// starts 0.1 s late, reaches 10 at 0.3 s and is half-way back at 0.4 s.
TEST_F(EffectsTest, LoopingEffectsThroughTweenPlay) {
    SceneObject* o = nullptr;
    auto& scale = Make<TweenScaleEffect>("loop", &o);
    auto& move = o->AddComponent<TweenPositionEffect>();
    scale.start = {1, 1, 1};
    scale.end = {3, 3, 3};
    scale.loop = 2;
    scale.type = tween::LoopType::Incremental;
    scale.duration = 0.2f;
    move.end = {10, 0, 0};
    move.loop = -1;  // Yoyo for ever
    move.duration = 0.2f;
    move.delay = 0.1f;
    Transform& t = o->GetTransform();
    UIUtil::TweenPlay(&t, true);
    Wait(0.3);
    EXPECT_VEC(t.LocalScale(), Vector3(4, 4, 4));  // the second cycle continues from 3
    EXPECT_VEC(t.LocalPosition(), Vector3(10, 0, 0));
    Wait(0.1);
    EXPECT_VEC(t.LocalScale(), Vector3(5, 5, 5));
    EXPECT_VEC(t.LocalPosition(), Vector3(5, 0, 0));  // on its way back
    // Ending kills the running tweens and puts both back to their start.
    UIUtil::TweenPlay(&t, 0.5f, false);
    Wait(0.2);
    EXPECT_EQ(t.LocalScale(), Vector3(1, 1, 1));
    EXPECT_EQ(t.LocalPosition(), Vector3(0, 0, 0));
    // The form with a duration stores it in both effects, even when it is called to end them.
    EXPECT_FLOAT_EQ(scale.duration, 0.5f);
    EXPECT_FLOAT_EQ(move.duration, 0.5f);
    EXPECT_EQ(tween::Tweens::PlayingCount(&t), 0);
    // A null transform is accepted here, unlike in FightMove below, which throws.
    UIUtil::TweenPlay(nullptr, true);
}

TEST_F(EffectsTest, FightMoveAndTheLaunchersWithoutTheirEffect) {
    Transform& t = SceneObject::Create("fighter").GetTransform();
    t.SetLocalPosition({0, 0, 5});
    // The target z is 0, not the fighter's own 5, so z falls to 2.5 half-way.
    UIUtil::FightMove(&t, 10, 20, 0.5f);
    Wait(0.25);
    EXPECT_VEC(t.LocalPosition(), Vector3(5, 10, 2.5f));
    Wait(0.25);
    EXPECT_VEC(t.LocalPosition(), Vector3(10, 20, 0));
    EXPECT_THROW(UIUtil::FightMove(nullptr, 1, 1, 1), Orvex::Error);
    EXPECT_THROW(UIUtil::WarnEffect(&t), Orvex::Error);
    EXPECT_THROW(UIUtil::SwitchPanel(&t, 1, true), Orvex::Error);
    EXPECT_THROW(UIUtil::HpWord(nullptr, "1", "x"), Orvex::Error);
}

TEST_F(EffectsTest, EffectsFromATemplateKeepTheirSettingsInCopies) {
    const char* text = R"(orvex-scene 1
object Window
  scale 3 3 3
  component WindowScaleEffect
    duration1 0.2
    ease "Linear"
  object Reward
    component ThisDestroy
      time 0.5
  object Drop
    component DropEffect
      childs "a, b"
      speed 4
    object a
      position 1 0 0
    object b
      position 0 2 0
)";
    auto tpl = engine::SceneTemplate::Parse(text, "Window.prefab");
    SceneObject& built = engine::Instantiate(tpl, types, "Window.prefab", &uiRoot->GetTransform());
    // Copies the built object, not the template, so the settings must survive a second step.
    SceneObject& copy = engine::Instantiate(built, types, &uiRoot->GetTransform());
    auto* window = copy.GetComponent<WindowScaleEffect>();
    ASSERT_NE(window, nullptr);
    EXPECT_FLOAT_EQ(window->duration1, 0.2f);
    EXPECT_EQ(window->ease, tween::Ease::Linear);
    // The pop-in plays before the first frame: from 0.2 to 1.2 in 0.2 s, then to 1.
    world.RunFrames(1, kStep);  // tweens count from the frame that made them
    Wait(0.1);
    EXPECT_VEC(copy.GetTransform().LocalScale(), Vector3(0.7f, 0.7f, 0.7f));
    Wait(0.1);
    EXPECT_VEC(copy.GetTransform().LocalScale(), Vector3(1.2f, 1.2f, 1.2f));
    Wait(0.05);
    EXPECT_VEC(copy.GetTransform().LocalScale(), Vector3(1, 1, 1));

    // The copy's drop effect finds the copy's own children.
    auto* drop = copy.GetTransform().Find("Drop")->GetSceneObject().GetComponent<DropEffect>();
    ASSERT_NE(drop, nullptr);
    ASSERT_EQ(drop->childs.size(), 2u);
    EXPECT_FLOAT_EQ(drop->speed, 4);
    EXPECT_EQ(drop->childs[1]->GetSceneObject().Name(), "b");
    // The copied effect must refer to its own children; otherwise playing the copy would move
    // those of the first window.
    EXPECT_TRUE(drop->childs[1]->IsChildOf(copy.GetTransform()));
    EXPECT_EQ(drop->vectors[1], Vector3(0, 2, 0));

    // Both rewards (the built one and the copy) go back to "GUI/Effect/Reward" after 0.5 s.
    SceneObject& reward = copy.GetTransform().Find("Reward")->GetSceneObject();
    // 0.26 s have passed by now, so the reward is not yet recycled; the next wait brings it to
    // 0.56 s. The reference is taken beforehand because the reward then leaves the copy's tree.
    EXPECT_NE(reward.GetTransform().Parent(), UIUtil::GetGamePool());
    Wait(0.3);
    EXPECT_EQ(reward.GetTransform().Parent(), UIUtil::GetGamePool());
    EXPECT_EQ(Orvex::AssetBundleManager::Me().PoolCount(engine::AssetKeyOf("GUI/Effect/Reward")),
              2u);

    // An unknown ease name has to fail instead of falling back to a default. Parsing is inside the
    // expectation too, so either step may throw.
    EXPECT_THROW(engine::Instantiate(engine::SceneTemplate::Parse(
                                         "orvex-scene 1\nobject X\n  component ButtonScaleEffect\n"
                                         "    ease \"Sideways\"\n",
                                         "X.prefab"),
                                     types, "X.prefab"),
                 std::exception);
}

TEST_F(EffectsTest, ADestroyedEffectObjectEndsItsTweensSilently) {
    auto& e = Make<ResEffect>("res");
    int called = 0;
    UIUtil::ResEffect(
        &e.GetTransform(), [&] { ++called; }, 10, 0.2f);
    // Destroyed before the first frame of a 0.2 s flight. The wait runs well past its end, so a
    // tween that survived would have called the action; `e` must not be used from here on.
    world.Destroy(e.GetSceneObject());
    Wait(0.5);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(tween::Tweens::TotalPlaying(), 0);
}

}  // namespace
