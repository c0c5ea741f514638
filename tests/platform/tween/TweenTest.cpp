/*
 * Checks the tween library by stepping a World in quarter-second frames and comparing the values
 * tweens have written with ones worked out by hand. A tween is made through a static factory,
 * configured through chained setters, then advanced by the world's frames until it completes, is
 * killed or loses its target. Calls by target, such as Kill and Pause, find running tweens through
 * the address they are bound to and return how many they affected. Most tests set a linear ease,
 * so that a fraction of the time is the same fraction of the way. The later tests nest tweens in
 * sequences, follow paths and change tweens from inside their own callbacks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/ui/WidgetTweens.h"
#include "platform/ui/Widget.h"

using namespace engine;
using tween::Tweens;
using tween::WidgetTweens;

namespace {

// Compares with a tolerance, for values in mid-flight; end values are mostly checked with
// EXPECT_EQ because they must be exact. On failure the first argument is evaluated again for each
// component printed, so it must have no side effects.
#define EXPECT_VEC(a, b) EXPECT_TRUE(NearlyEqual((a), (b))) << (a).x << "," << (a).y << "," << (a).z

// Frames of a quarter of a second: every time below is exact in binary.
constexpr double kStep = 0.25;

// Each test gets a fixture and so a World of its own, which is why counts such as TotalPlaying
// start at zero.
class TweenTest : public ::testing::Test {
protected:
    void Frames(int n) { world.RunFrames(n, kStep); }
    Transform& Make(const char* name = "obj") { return SceneObject::Create(name).GetTransform(); }

    World world;
};

TEST_F(TweenTest, LocalMoveCountsFromItsFrameAndEndsOnTheEndValue) {
    Transform& t = Make();
    // Lets the world run a frame before the tween exists, to show that time passed earlier is not
    // counted.
    Frames(1);
    int completed = 0;
    Tweens::LocalMove(t, {8, 4, 0}, 1.0f)->SetEase(tween::Ease::Linear).OnComplete([&] {
        ++completed;
    });
    EXPECT_EQ(Tweens::PlayingCount(&t), 1);
    // One frame is a quarter of the second, and a quarter of (8, 4, 0) is (2, 1, 0).
    Frames(1);
    EXPECT_VEC(t.LocalPosition(), Vector3(2, 1, 0));
    Frames(2);
    EXPECT_VEC(t.LocalPosition(), Vector3(6, 3, 0));
    EXPECT_EQ(completed, 0);
    Frames(1);
    // Compared exactly: the last step must write the end value itself, not an interpolation that
    // comes close to it.
    EXPECT_EQ(t.LocalPosition(), Vector3(8, 4, 0));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::PlayingCount(&t), 0);
    // Frames after the end must not run the completion again.
    Frames(3);
    EXPECT_EQ(completed, 1);
}

// Expected values for one loop mode, read a quarter of the way into the second and third cycles
// and at the end.
struct LoopCase {
    tween::LoopType type;
    float at1_25, at2_25, atEnd;  // 0 -> 10 over 1 s, 3 loops
};

TEST_F(TweenTest, LoopModes) {
    // A quarter into a cycle is 2.5 of 10. Yoyo runs its second cycle backwards, giving 10 - 2.5 =
    // 7.5. Incremental starts each cycle where the last one ended, giving 12.5, then 22.5, and
    // ends at 30.
    const LoopCase cases[] = {
        {tween::LoopType::Restart, 2.5f, 2.5f, 10},
        {tween::LoopType::Yoyo, 7.5f, 2.5f, 10},
        {tween::LoopType::Incremental, 12.5f, 22.5f, 30},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        float value = 0;
        int steps = 0, completed = 0;
        // The callbacks refer to locals of this loop body, so the tween has to finish within the
        // iteration. It does: 5 + 4 + 3 frames are the 3 s of its three loops.
        Tweens::To<float>([&] { return value; }, [&](const float& v) { value = v; }, 10, 1)
            ->SetLoops(3, c.type)
            .SetEase(tween::Ease::Linear)
            .OnStepComplete([&] { ++steps; })
            .OnComplete([&] { ++completed; });
        Frames(5);
        EXPECT_FLOAT_EQ(value, c.at1_25);
        EXPECT_EQ(steps, 1);
        Frames(4);
        EXPECT_FLOAT_EQ(value, c.at2_25);
        Frames(3);
        EXPECT_FLOAT_EQ(value, c.atEnd);
        // The last cycle counts as a step too, so there are three steps but a single completion.
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(TweenTest, YoyoPulseReturnsToTheStart) {
    // Two loops back and forth: out and home again.
    Transform& t = Make();
    Tweens::Scale(t, {2, 2, 2}, 0.5f)->SetLoops(2, tween::LoopType::Yoyo);
    Frames(2);
    EXPECT_VEC(t.LocalScale(), Vector3(2, 2, 2));
    Frames(1);
    // No ease is set here, so the test asks only that the scale is still on its way back and names
    // no value.
    EXPECT_GT(t.LocalScale().x, 1.0f);
    Frames(1);
    EXPECT_EQ(t.LocalScale(), Vector3(1, 1, 1));
}

TEST_F(TweenTest, LoopingForEverNeverCompletesUntilKilledWithCompletion) {
    float value = 0;
    int completed = 0;
    auto tw = Tweens::To<float>([&] { return value; }, [&](const float& v) { value = v; }, 4, 1);
    tw->SetLoops(-1, tween::LoopType::Yoyo).SetEase(tween::Ease::Linear).OnComplete([&] {
        ++completed;
    });
    // 82 frames are 20.5 s. After twenty cycles of one second the yoyo runs forwards again, and
    // half a cycle more gives 2 of 4.
    Frames(4 * 20 + 2);
    EXPECT_TRUE(tw->IsActive());
    EXPECT_FLOAT_EQ(value, 2);
    // An endless tween has no last cycle to reach, yet completing it still jumps to the end value
    // and runs the completion callback.
    tw->Kill(true);
    EXPECT_FLOAT_EQ(value, 4);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillStopsWhereItStandsAndKillWithCompletingJumpsToTheEnd) {
    Transform& a = Make("a");
    Transform& b = Make("b");
    int completedA = 0, completedB = 0;
    Tweens::LocalMove(a, {4, 0, 0}, 1)->SetEase(tween::Ease::Linear).OnComplete([&] {
        ++completedA;
    });
    Tweens::LocalMove(b, {4, 0, 0}, 1)->SetEase(tween::Ease::Linear).OnComplete([&] {
        ++completedB;
    });
    // A second tween of `b`, still in its delay: completing it still writes its end value.
    Tweens::Scale(b, {3, 3, 3}, 1)->SetDelay(5);
    Frames(2);
    EXPECT_EQ(Tweens::Kill(&a), 1);
    // Both tweens of b are counted, the delayed one included.
    EXPECT_EQ(Tweens::Kill(&b, true), 2);
    EXPECT_VEC(a.LocalPosition(), Vector3(2, 0, 0));
    EXPECT_EQ(b.LocalPosition(), Vector3(4, 0, 0));
    EXPECT_EQ(b.LocalScale(), Vector3(3, 3, 3));
    // Long enough for the killed tweens to have finished, so a late write or completion would show
    // here.
    Frames(8);
    EXPECT_VEC(a.LocalPosition(), Vector3(2, 0, 0));
    EXPECT_EQ(completedA, 0);
    EXPECT_EQ(completedB, 1);
    // Ended tweens are no longer found by target, so a second kill affects nothing and cannot run
    // the completion twice.
    EXPECT_EQ(Tweens::Kill(&b, true), 0);
    EXPECT_EQ(completedB, 1);
    EXPECT_EQ(Tweens::TotalPlaying(), 0);
    EXPECT_EQ(Tweens::Manager().Size(), 0u);  // ended tweens leave the running list
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweenSilentlyAndReleasesItsCallbacks) {
    Transform& t = Make();
    // A probe for the callback's lifetime. Once held is reset, the copy captured by the callback
    // is the only owner, so watch expires exactly when the tween lets go of the callback.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    int completed = 0;
    auto tw = Tweens::LocalMove(t, {1, 1, 1}, 1);
    tw->OnComplete([&completed, held] { ++completed; });
    held.reset();
    Frames(1);
    world.Destroy(t.GetSceneObject());  // at the end of the next frame
    Frames(2);
    EXPECT_FALSE(tw->IsActive());
    // Losing the target ends a tween without completing it, and callers can tell the two apart.
    EXPECT_FALSE(tw->IsComplete());
    // tw still keeps the tween itself alive here, so the callback must have been released when the
    // tween ended and not in its destructor.
    EXPECT_TRUE(watch.expired());
    Frames(8);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tweens::TotalPlaying(), 0);
}

// A step reads a target's life record only after some object has died; these are the deaths it
// must still see: one in the middle of the step, and one before the tween was made.
TEST_F(TweenTest, TargetsThatDieMidStepOrBeforeTheFirstStepAreNeverWritten) {
    Transform& killer = Make("killer");
    Transform& victim = Make("victim");
    // Creation order matters: first is stepped before second, so its callback can destroy the
    // victim just before second would write to it.
    auto first = Tweens::LocalMove(killer, {1, 1, 1}, 1);
    auto second = Tweens::LocalMove(victim, {2, 2, 2}, 1);
    Frames(2);
    ASSERT_TRUE(second->IsActive());
    // Once: the callback runs on every later step, when `victim` is gone.
    bool killed = false;
    first->OnUpdate([&] {
        // exchange returns the previous value, so the destruction happens on the first call and is
        // skipped on later ones.
        if (!std::exchange(killed, true)) world.DestroyImmediate(victim.GetSceneObject());
    });
    Frames(1);  // the second tween comes after the first in the same step
    EXPECT_FALSE(second->IsActive());
    EXPECT_FALSE(second->IsComplete());
    EXPECT_TRUE(first->IsActive());

    // A life record that has ended before any tween refers to it. Binding to it must not make the
    // tween treat value as a living target.
    auto gone = std::make_shared<ObjectLife>();
    gone->End();
    int writes = 0;
    float value = 0;
    auto late = Tweens::To<float>([&] { return value; }, [&](const float&) { ++writes; }, 1, 1);
    late->SetTarget(&value, gone);
    Frames(2);
    // The setter must not run even once, although value itself is still there.
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(late->IsActive());
}

TEST_F(TweenTest, PausePlayRestartAndCountsPerTarget) {
    Transform& a = Make("a");
    Transform& b = Make("b");
    Tweens::LocalMove(a, {4, 0, 0}, 1)->SetEase(tween::Ease::Linear);
    Tweens::Scale(a, {5, 5, 5}, 1)->SetEase(tween::Ease::Linear);
    Tweens::LocalMove(b, {4, 0, 0}, 1)->SetEase(tween::Ease::Linear);
    Frames(1);
    // Pause, Play and Restart return how many tweens they changed. Both tweens of a are running,
    // so the answer is 2.
    EXPECT_EQ(Tweens::Pause(&a), 2);
    EXPECT_EQ(Tweens::PlayingCount(&a), 0);
    // A paused tween still exists but counts as neither playing nor tweening.
    EXPECT_FALSE(Tweens::IsTweening(&a));
    EXPECT_EQ(Tweens::TotalPlaying(), 1);
    Frames(2);
    // a stands where the first frame left it, while b has moved for three frames.
    EXPECT_VEC(a.LocalPosition(), Vector3(1, 0, 0));
    EXPECT_VEC(b.LocalPosition(), Vector3(3, 0, 0));
    EXPECT_EQ(Tweens::Play(&a), 2);
    // Nothing of a is paused any more, so there is nothing to count.
    EXPECT_EQ(Tweens::Play(&a), 0);
    Frames(1);
    EXPECT_VEC(a.LocalPosition(), Vector3(2, 0, 0));
    EXPECT_EQ(Tweens::Restart(&a), 2);
    // Restart puts the start values back at once, without waiting for a frame.
    EXPECT_VEC(a.LocalPosition(), Vector3(0, 0, 0));
    EXPECT_VEC(a.LocalScale(), Vector3(1, 1, 1));
    Frames(1);
    EXPECT_VEC(a.LocalPosition(), Vector3(1, 0, 0));
    EXPECT_EQ(Tweens::PlayingCount(&a), 2);
    // b was never paused and finished in the fourth frame, so it no longer counts.
    EXPECT_EQ(Tweens::PlayingCount(&b), 0);
}

TEST_F(TweenTest, DelayRelativeFromSnappingAndTimeScale) {
    Transform& t = Make();
    t.SetLocalPosition({1, 1, 1});
    // Relative: ends 2 further on; starts after its delay from where the object is then.
    Tweens::LocalMove(t, {2, 0, 0}, 1)->SetRelative().SetDelay(0.5f).SetEase(tween::Ease::Linear);
    Frames(1);
    EXPECT_VEC(t.LocalPosition(), Vector3(1, 1, 1));
    t.SetLocalPosition({5, 1, 1});
    Frames(1);
    EXPECT_VEC(t.LocalPosition(), Vector3(5, 1, 1));
    Frames(2);
    EXPECT_VEC(t.LocalPosition(), Vector3(6, 1, 1));
    Frames(2);
    EXPECT_VEC(t.LocalPosition(), Vector3(7, 1, 1));

    // From: jumps to the given value at once and plays back to where it was.
    Transform& f = Make("from");
    f.SetLocalScale({2, 2, 2});
    Tweens::Scale(f, {0, 0, 0}, 1)->From().SetEase(tween::Ease::Linear);
    EXPECT_VEC(f.LocalScale(), Vector3(0, 0, 0));
    // From swaps the ends, so half way from 0 back to 2 is 1.
    Frames(2);
    EXPECT_VEC(f.LocalScale(), Vector3(1, 1, 1));

    // Snapping rounds every written value.
    Transform& s = Make("snap");
    // The last argument turns snapping on.
    Tweens::LocalMove(s, {3, 0, 0}, 1, true)->SetEase(tween::Ease::Linear);
    Frames(1);
    EXPECT_EQ(s.LocalPosition(), Vector3(1, 0, 0));  // 0.75 rounded

    // With the time scale at 0 only the independent tween moves.
    Transform& scaled = Make("scaled");
    Transform& free = Make("free");
    Tweens::LocalMove(scaled, {4, 0, 0}, 1)->SetEase(tween::Ease::Linear);
    Tweens::LocalMove(free, {4, 0, 0}, 1)->SetEase(tween::Ease::Linear).SetUpdate(true);
    // Stops scaled time for the whole world; SetUpdate(true) has made the second tween run on
    // unscaled time.
    world.MutableTime().timeScale = 0;
    Frames(2);
    EXPECT_VEC(scaled.LocalPosition(), Vector3(0, 0, 0));
    EXPECT_VEC(free.LocalPosition(), Vector3(2, 0, 0));
}

TEST_F(TweenTest, GetterSetterValueTypesHalfWay) {
    int i = 0;
    unsigned u = 10;
    std::int64_t big = 1'000'000'000'000'000'000LL;
    std::uint64_t ubig = 18'000'000'000'000'000'000ULL;
    double d = 0;
    Vector2 v2;
    tween::Vector4 v4;
    Color c{0, 0, 0, 0};
    tween::Rect r;
    tween::RectOffset ro;
    // Generic because every value type below gives a tween pointer of another type.
    auto lin = [](auto tw) { tw->SetEase(tween::Ease::Linear); };
    lin(Tweens::To<int>([&] { return i; }, [&](const int& v) { i = v; }, -9, 1));
    // Counts down, so the difference between end and start is negative and would wrap round if it
    // were taken as unsigned.
    lin(Tweens::To<unsigned>([&] { return u; }, [&](const unsigned& v) { u = v; }, 0u, 1));
    // Near 10^18 neighbouring doubles lie 128 apart, so a step of 4 would vanish if the value were
    // interpolated as a double.
    lin(Tweens::To<std::int64_t>([&] { return big; }, [&](const std::int64_t& v) { big = v; },
                                 big + 8, 1));
    // Larger than a signed 64-bit integer can hold, so this value cannot take the signed path
    // either.
    lin(Tweens::To<std::uint64_t>([&] { return ubig; }, [&](const std::uint64_t& v) { ubig = v; },
                                  ubig + 8, 1));
    lin(Tweens::To<double>([&] { return d; }, [&](const double& v) { d = v; }, 1e10, 1));
    lin(Tweens::To<Vector2>([&] { return v2; }, [&](const Vector2& v) { v2 = v; }, {2, -2}, 1));
    lin(Tweens::To<tween::Vector4>([&] { return v4; }, [&](const tween::Vector4& v) { v4 = v; },
                                   {2, 4, 6, 8}, 1));
    lin(Tweens::To<Color>([&] { return c; }, [&](const Color& v) { c = v; }, {1, 1, 1, 1}, 1));
    lin(Tweens::To<tween::Rect>([&] { return r; }, [&](const tween::Rect& v) { r = v; },
                                {10, 20, 30, 40}, 1));
    lin(Tweens::To<tween::RectOffset>(
        [&] { return ro; }, [&](const tween::RectOffset& v) { ro = v; }, {3, 5, -3, 8}, 1));
    Frames(2);
    EXPECT_EQ(i, -5);  // -4.5 rounds away from zero
    EXPECT_EQ(u, 5u);
    EXPECT_EQ(big, 1'000'000'000'000'000'004LL);  // exact: 64-bit values keep every digit
    EXPECT_EQ(ubig, 18'000'000'000'000'000'004ULL);
    EXPECT_DOUBLE_EQ(d, 5e9);
    EXPECT_EQ(v2, (Vector2{1, -1}));
    EXPECT_EQ(v4, (tween::Vector4{1, 2, 3, 4}));
    EXPECT_EQ(c, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(r, (tween::Rect{5, 10, 15, 20}));
    // Halves round away from zero in both directions: 1.5 gives 2, 2.5 gives 3 and -1.5 gives -2.
    EXPECT_EQ(ro, (tween::RectOffset{2, 3, -2, 4}));
    Frames(2);
    EXPECT_EQ(i, -9);
    EXPECT_EQ(u, 0u);
    EXPECT_EQ(ubig, 18'000'000'000'000'000'008ULL);
}

TEST_F(TweenTest, TextIsTypedOutOverTheStartText) {
    std::string text = "abcd";
    std::string seen;
    int writes = 0;
    // The end text has four characters for one second, so one more appears with each frame. They
    // are counted as characters, not bytes: each takes three bytes in UTF-8, and cutting between
    // them would leave broken text.
    Tweens::To([&] { return text; },
               [&](const std::string& v) {
                   text = v;
                   ++writes;
               },
               std::string("你好世界"), 1);
    Frames(1);
    EXPECT_EQ(text, "你bcd");
    Frames(1);
    EXPECT_EQ(text, "你好cd");
    Frames(2);
    EXPECT_EQ(text, "你好世界");
    // One write per frame and none when the tween was created.
    EXPECT_EQ(writes, 4);
}

TEST_F(TweenTest, RotateModes) {
    Transform& fast = Make("fast");
    Transform& beyond = Make("beyond");
    Transform& add = Make("add");
    add.SetLocalEulerAngles({0, 0, 90});
    // -405 is -45 the short way; 720 goes round twice; adding turns about the local axis.
    Tweens::LocalRotate(fast, {0, 0, -405}, 1)->SetEase(tween::Ease::Linear);
    Tweens::LocalRotate(beyond, {0, 0, 720}, 1, tween::RotateMode::FastBeyond360)
        ->SetEase(tween::Ease::Linear);
    // The angle is added to the 90 degrees already there: half way is 90 + 90 = 180, and the end
    // is 270.
    Tweens::LocalRotate(add, {0, 0, 180}, 1, tween::RotateMode::LocalAxisAdd)
        ->SetEase(tween::Ease::Linear);
    Frames(2);
    EXPECT_NEAR(fast.LocalEulerAngles().z, 337.5f, 1e-2f);
    EXPECT_NEAR(add.LocalEulerAngles().z, 180.0f, 1e-2f);
    // The 720 degree turn is checked at three quarters. Half way it stands at 360 degrees, which
    // looks the same as not having turned at all.
    Frames(1);
    EXPECT_NEAR(beyond.LocalEulerAngles().z, 180.0f, 1e-2f);  // 540 degrees on
    Frames(1);
    EXPECT_NEAR(fast.LocalEulerAngles().z, 315.0f, 1e-2f);
    EXPECT_NEAR(add.LocalEulerAngles().z, 270.0f, 1e-2f);
}

TEST_F(TweenTest, SequencePlacesItsItemsOnOneTimeLine) {
    Transform& t = Make();
    std::string log;
    auto move = Tweens::LocalMove(t, {4, 0, 0}, 1);
    auto grow = Tweens::Scale(t, {3, 3, 3}, 0.5f);
    auto back = Tweens::LocalMove(t, {0, 0, 0}, 0.5f);
    auto turn = Tweens::LocalRotate(t, {0, 0, 90}, 0.5f);
    // The four pointers have different value types, so they are cast to the common base to share
    // one loop.
    for (auto* tw :
         {static_cast<tween::Tween*>(move.get()), static_cast<tween::Tween*>(grow.get()),
          static_cast<tween::Tween*>(back.get()), static_cast<tween::Tween*>(turn.get())})
        tw->SetEase(tween::Ease::Linear);
    auto seq = Tweens::Sequence();
    // move 0..1 with grow 0..0.5, a callback at 1, a pause, back 1.5..2, turn inserted 0.25..0.75.
    seq->Append(move)
        .Join(grow)
        .AppendCallback([&] { log += "c"; })
        .AppendInterval(0.5f)
        .Append(back)
        .Insert(0.25f, turn);
    seq->OnComplete([&] { log += "+done"; });
    // 1 s of move, 0.5 s of pause and 0.5 s of back. The joined and inserted items end earlier and
    // add nothing.
    EXPECT_FLOAT_EQ(seq->Duration(), 2.0f);
    // The sequence plays its items: they are not running on their own.
    EXPECT_EQ(Tweens::PlayingCount(&t), 0);
    EXPECT_EQ(Tweens::TotalPlaying(), 1);

    Frames(1);
    EXPECT_VEC(t.LocalPosition(), Vector3(1, 0, 0));
    EXPECT_VEC(t.LocalScale(), Vector3(2, 2, 2));
    Frames(1);
    // At 0.5 s the turn, which runs from 0.25 to 0.75, is half way.
    EXPECT_NEAR(t.LocalEulerAngles().z, 45.0f, 1e-2f);
    EXPECT_VEC(t.LocalScale(), Vector3(3, 3, 3));
    Frames(2);
    EXPECT_VEC(t.LocalPosition(), Vector3(4, 0, 0));
    // At 1 s the move has ended and the callback placed there has run once.
    EXPECT_EQ(log, "c");
    Frames(3);
    // 1.75 s is half way through the way back, which starts from the 4 that move left behind.
    EXPECT_VEC(t.LocalPosition(), Vector3(2, 0, 0));
    Frames(1);
    EXPECT_VEC(t.LocalPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(log, "c+done");
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, ASequenceLoopsAndCanBeKilledAsOne) {
    float value = 0;
    int calls = 0;
    auto seq = Tweens::Sequence();
    auto up = Tweens::To<float>([&] { return value; }, [&](const float& v) { value = v; }, 4, 1);
    up->SetEase(tween::Ease::Linear);
    seq->AppendCallback([&] { ++calls; }).Append(up).SetLoops(3, tween::LoopType::Yoyo);
    // The target given to the sequence is what lets Kill(&value) find it.
    seq->SetTarget(&value);
    // 1.5 s is half way through the second cycle, which yoyo plays from 4 back to 0.
    Frames(6);  // second cycle, backwards
    EXPECT_FLOAT_EQ(value, 2);
    Frames(4);  // third cycle, forwards again
    EXPECT_FLOAT_EQ(value, 2);
    EXPECT_EQ(calls, 2);  // the callback runs playing forwards only
    // The sequence counts as one, and its inner tween is not counted beside it. The frames that
    // follow show that the inner tween does not go on alone.
    EXPECT_EQ(Tweens::Kill(&value), 1);
    Frames(4);
    EXPECT_FLOAT_EQ(value, 2);
}

// A sequence that contained itself would never finish stepping or measuring itself, so the attempt
// must be refused however long the chain is.
TEST_F(TweenTest, ASequenceRefusesToHoldItselfAtAnyDepth) {
    // s[0] holds s[1] holds ... s[depth-1]; the last then tries to take s[0] back.
    for (int depth : {1, 2, 3}) {
        SCOPED_TRACE(depth);
        std::vector<tween::SequencePtr> s;
        for (int i = 0; i < depth; ++i) s.push_back(Tweens::Sequence());
        for (int i = 0; i + 1 < depth; ++i) s[i]->Append(s[i + 1]);
        // At depth 1 back and front are the same sequence; at depth 3 the cycle would close
        // through one in between.
        EXPECT_THROW(s.back()->Append(s.front()), std::invalid_argument);
        EXPECT_THROW(s.back()->Join(s.front()), std::invalid_argument);
        EXPECT_THROW(s.back()->Insert(0, s.front()), std::invalid_argument);
        // Refused before anything changed: the outer sequence still runs on its own and ends.
        EXPECT_EQ(s.back()->ItemCount(), 0u);
        // Works only if the failed calls left the outer sequence as it was.
        s.front()->Complete();
        EXPECT_TRUE(s.front()->IsComplete());
    }
    // Two sequences side by side in a third are no cycle.
    auto outer = Tweens::Sequence();
    auto a = Tweens::Sequence();
    auto b = Tweens::Sequence();
    outer->Append(a).Append(b);
    EXPECT_EQ(outer->ItemCount(), 2u);
}

TEST_F(TweenTest, PathsThroughPoints) {
    Transform& line = Make("line");
    Transform& curve = Make("curve");
    // The path starts where the object stands, so it has two legs of length 2. A quarter of the
    // time covers a quarter of the total length of 4, which is the point (1, 0, 0).
    Tweens::Path(line, {{2, 0, 0}, {2, 2, 0}}, 1, tween::PathType::Linear,
                 tween::PathMode::Sidescroller2D);
    Tweens::Path(curve, {{2, 2, 0}, {4, 0, 0}}, 1, tween::PathType::CatmullRom);
    Frames(1);
    EXPECT_VEC(line.Position(), Vector3(1, 0, 0));
    // In this path mode the object turns about z to face along the path: 0 degrees on the first
    // leg, 90 on the second.
    EXPECT_NEAR(line.EulerAngles().z, 0.0f, 1e-2f);
    EXPECT_GT(curve.Position().y, 1.0f);  // a curve, not the chord from (0,0) to (2,2)
    EXPECT_LT(curve.Position().x, 2.0f);
    Frames(1);
    EXPECT_VEC(line.Position(), Vector3(2, 0, 0));
    EXPECT_VEC(curve.Position(), Vector3(2, 2, 0));  // the middle point, by symmetry
    Frames(1);
    EXPECT_VEC(line.Position(), Vector3(2, 1, 0));
    EXPECT_NEAR(line.EulerAngles().z, 90.0f, 1e-2f);  // facing up the path
    Frames(1);
    EXPECT_VEC(line.Position(), Vector3(2, 2, 0));
    EXPECT_VEC(curve.Position(), Vector3(4, 0, 0));
}

TEST_F(TweenTest, CallbacksMayKillTheirTweenAndStartNewOnesOnTheSameTarget) {
    Transform& t = Make();
    int updates = 0;
    // Declared before it is assigned so that the callback below can refer to it. Capturing it by
    // reference also keeps the tween from owning itself through its own callback.
    std::shared_ptr<tween::Tween> self;
    self = Tweens::LocalMove(t, {4, 0, 0}, 1);
    self->SetEase(tween::Ease::Linear).OnUpdate([&] {
        if (++updates == 2) self->Kill();
    });
    // The kill comes in the second update, after that step has written its value, so the object
    // rests half way and the two remaining frames change nothing.
    Frames(4);
    EXPECT_EQ(updates, 2);
    EXPECT_VEC(t.LocalPosition(), Vector3(2, 0, 0));

    // A completion that chains the next move; the finished tween no longer counts.
    int counted = -1;
    Tweens::LocalMove(t, {0, 0, 0}, 0.5f)->OnComplete([&] {
        counted = Tweens::PlayingCount(&t);
        // Adds a tween to the running list while that list is being stepped, which must neither
        // lose the new tween nor disturb the step.
        Tweens::LocalMove(t, {9, 0, 0}, 0.5f)->SetEase(tween::Ease::Linear);
    });
    Frames(2);
    EXPECT_EQ(counted, 0);
    EXPECT_EQ(Tweens::PlayingCount(&t), 1);
    Frames(2);
    EXPECT_VEC(t.LocalPosition(), Vector3(9, 0, 0));
}

TEST_F(TweenTest, ZeroDurationTweenWithADelayFiresAfterTheDelay) {
    Transform& t = Make();
    int completed = 0;
    // With no duration there is no fraction to compute: once the delay has passed, the end value
    // is written and the completion runs in the same frame.
    Tweens::Scale(t, {2, 2, 2}, 0)->SetDelay(0.5f).OnComplete([&] { ++completed; });
    Frames(1);
    EXPECT_EQ(completed, 0);
    // During the delay nothing is written, so the object does not jump early.
    EXPECT_EQ(t.LocalScale(), Vector3(1, 1, 1));
    Frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(t.LocalScale(), Vector3(2, 2, 2));
}

TEST_F(TweenTest, WidgetColourAndAlpha) {
    auto& w = SceneObject::Create("w").AddComponent<ui::Widget>();
    auto& faded = SceneObject::Create("f").AddComponent<ui::Widget>();
    faded.SetColor({1, 0, 0, 1});
    WidgetTweens::Color(w, {0, 0, 1, 0}, 1)->SetEase(tween::Ease::Linear);
    WidgetTweens::Fade(faded, 0, 1)->SetEase(tween::Ease::Linear);
    Frames(2);
    // The widget starts out white, so half way to (0, 0, 1, 0) is (0.5, 0.5, 1, 0.5). Fade changes
    // the alpha alone and leaves the red as it was.
    EXPECT_EQ(w.color(), (Color{0.5f, 0.5f, 1, 0.5f}));
    EXPECT_EQ(faded.color(), (Color{1, 0, 0, 0.5f}));
    // The first recolouring by a tween still remembers the colour from before it.
    EXPECT_EQ(w.original_color, (Color{1, 1, 1, 1}));
    // The widget is the target of its own tweens, so killing those of one leaves the other's
    // running.
    EXPECT_EQ(Tweens::Kill(&w), 1);
    EXPECT_EQ(Tweens::PlayingCount(&faded), 1);
}

TEST_F(TweenTest, TheWorldsTweensGoWithIt) {
    int completed = 0;
    {
        // While this world lives, new objects and tweens belong to it and not to the fixture's
        // world. It is destroyed at the end of the block with its tween only a quarter done.
        World inner;
        Transform& t = SceneObject::Create("inner").GetTransform();
        Tweens::LocalMove(t, {1, 0, 0}, 1)->OnComplete([&] { ++completed; });
        inner.RunFrames(1, kStep);
    }
    // The outer world has a manager of its own.
    EXPECT_EQ(Tweens::TotalPlaying(), 0);
    // Eight frames are more than the tween had left, so it would have completed here if the outer
    // world had taken it over.
    Frames(8);
    EXPECT_EQ(completed, 0);
}

}  // namespace
