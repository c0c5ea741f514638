#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/script/ITimerBehaviour.h"
#include "src/script/TimerManager.h"

using namespace Orvex;

namespace {

struct Target : engine::Behaviour, ITimerBehaviour {
    int updates = 0;
    bool fail = false;
    void TimerUpdate() override {
        ++updates;
        if (fail) throw std::runtime_error("target failed");
    }
};

class TimerManagerTest : public ::testing::Test {
protected:
    engine::World world;
    engine::SceneObject& host = engine::SceneObject::Create("GameManager");
    TimerManager& timers = host.AddComponent<TimerManager>();
    Target& a = engine::SceneObject::Create("a").AddComponent<Target>();
    Target& b = engine::SceneObject::Create("b").AddComponent<Target>();
    std::shared_ptr<TimerInfo> ia = std::make_shared<TimerInfo>("A", &a);
    std::shared_ptr<TimerInfo> ib = std::make_shared<TimerInfo>("B", &b);
};

TEST_F(TimerManagerTest, StartsBeforeItsFirstFrameAndRunsOncePerSecond) {
    timers.AddTimerEvent(ia);
    timers.AddTimerEvent(ia);  // already there
    world.RunFrames(1, 0.1);   // Start: StartTimer(1), first run at once
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(timers.Interval(), 1.0f);
    world.RunFrames(9, 0.1);  // t = 1.0: one second after the first run is still to come
    EXPECT_EQ(a.updates, 1);
    world.RunFrames(1, 0.1);  // t = 1.1
    EXPECT_EQ(a.updates, 2);
    EXPECT_EQ(ia->tick, 2);
    // A second start replaces the repeat instead of doubling it.
    timers.StartTimer(1);
    world.RunFrames(10, 0.1);
    EXPECT_EQ(a.updates, 4);
}

TEST_F(TimerManagerTest, MarksControlUpdatesAndRemoval) {
    timers.AddTimerEvent(ia);
    timers.AddTimerEvent(ib);
    timers.RemoveTimerEvent(ia);
    timers.StopTimerEvent(ib);
    timers.ResumeTimerEvent(ib);  // clears the removal mark only: b stays paused
    timers.Run();
    EXPECT_EQ(a.updates, 0);
    EXPECT_EQ(b.updates, 0);
    ASSERT_EQ(timers.Objects().size(), 1u);
    EXPECT_EQ(timers.Objects()[0], ib);

    auto ic = std::make_shared<TimerInfo>("C", &a);
    timers.AddTimerEvent(ic);
    timers.RemoveTimerEvent(ic);
    timers.ResumeTimerEvent(ic);  // cancels the removal before any run carried it out
    timers.Run();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(timers.Objects().size(), 2u);
}

TEST_F(TimerManagerTest, AFailingOrMissingTargetDoesNotStopTheRun) {
    auto& goneTarget = engine::SceneObject::Create("g").AddComponent<Target>();
    auto gone = std::make_shared<TimerInfo>("gone", &goneTarget);
    auto notATimer = std::make_shared<TimerInfo>("plain", &host);
    timers.AddTimerEvent(gone);
    timers.AddTimerEvent(ia);
    timers.AddTimerEvent(notATimer);
    timers.AddTimerEvent(ib);
    world.DestroyImmediate(goneTarget.GetSceneObject());
    a.fail = true;
    engine::LogCapture log;
    timers.Run();
    EXPECT_EQ(a.updates, 1);
    EXPECT_EQ(b.updates, 1);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 3u);
    EXPECT_EQ(timers.Objects().size(), 2u);  // the gone and the plain entries were removed
}

}  // namespace
