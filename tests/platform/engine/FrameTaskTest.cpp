/*
 * Checks when coroutine tasks started on a behaviour run, wait and end. A task runs up to its
 * first wait inside StartTask; after that the test drives it by hand with RunFrames, whose second
 * argument is the seconds each frame adds. The tests record progress in vectors, flags and
 * counters passed by reference, and use the shared Counted::alive to see when a task's locals are
 * destroyed. Besides the kinds of wait, they cover nested tasks, exceptions, hosts destroyed under
 * a waiting or running task, and the order of several tasks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {

class Host : public Behaviour {};

// A local of this type lives in the coroutine's frame, so alive tells how many such frames still
// exist. The counter is static and shared by the tests, which expect it to be 0 when they begin.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

class FrameTaskTest : public ::testing::Test {
protected:
    World world;
    // Create takes no world argument and works on the current one, so world has to be declared,
    // and thus constructed, before host.
    Host& host = SceneObject::Create("host").AddComponent<Host>();
    std::vector<std::string> steps;
};

TEST_F(FrameTaskTest, FirstStepRunsAtOnceThenOneFramePerNextFrame) {
    // State is passed as parameters, not captured: parameters are kept in the coroutine frame,
    // while captures live in the lambda object, a temporary that is gone once this statement ends.
    host.StartTask([](std::vector<std::string>& s) -> FrameTask {
        s.push_back("a");
        co_await NextFrame();
        s.push_back("b");
        co_await NextFrame();
        s.push_back("c");
    }(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"a"}));
    world.RunFrames(1);
    EXPECT_EQ(steps.size(), 2u);
    world.RunFrames(1);
    EXPECT_EQ(steps.size(), 3u);
}

// A second EndOfFrame awaited at the end of frame 1 must not complete in that same frame, hence
// the counts 1 and then 2.
TEST_F(FrameTaskTest, EndOfFrameWaitsForTheCurrentFrameThenTheNext) {
    std::vector<long long> frames;
    host.StartTask([](std::vector<long long>& f) -> FrameTask {
        co_await EndOfFrame();
        f.push_back(Time::frameCount());
        co_await EndOfFrame();
        f.push_back(Time::frameCount());
    }(frames));
    world.RunFrames(1);
    EXPECT_EQ(frames, (std::vector<long long>{1}));
    world.RunFrames(1);
    EXPECT_EQ(frames, (std::vector<long long>{1, 2}));
}

TEST_F(FrameTaskTest, WaitSecondsUsesGameTimeFromTheManualClock) {
    bool done = false;
    host.StartTask([](bool& d) -> FrameTask {
        co_await WaitSeconds(3.0);
        d = true;
    }(done));
    // The first frame brings game time to 2.9, short of 3.0; the second brings it to 3.1.
    world.RunFrames(1, 2.9);
    EXPECT_FALSE(done);
    world.RunFrames(1, 0.2);
    EXPECT_TRUE(done);
}

TEST_F(FrameTaskTest, UntilIsCheckedAtOnceThenOncePerFrame) {
    int checks = 0;
    bool ready = false, done = false;
    host.StartTask([](int& c, bool& r, bool& d) -> FrameTask {
        co_await Until([&] {
            ++c;
            return r;
        });
        d = true;
    }(checks, ready, done));
    // One check happens inside StartTask, and three frames add three more, giving 4. The next
    // frame's check sees ready and lets the task go on.
    EXPECT_EQ(checks, 1);
    world.RunFrames(3);
    EXPECT_EQ(checks, 4);
    ready = true;
    world.RunFrames(1);
    EXPECT_TRUE(done);
}

FrameTask Child(std::vector<std::string>& s) {
    s.push_back("child 1");
    co_await NextFrame();
    s.push_back("child 2");
}

// Throws after a wait, so the exception arises while a frame is running and not inside StartTask.
FrameTask Thrower() {
    co_await NextFrame();
    throw std::runtime_error("child failed");
}

// Starting the parent also runs the child up to its first wait. When the child ends, the parent
// resumes in the same frame, without losing one.
TEST_F(FrameTaskTest, NestedTaskRunsToItsEndBeforeTheParentGoesOn) {
    host.StartTask([](std::vector<std::string>& s) -> FrameTask {
        s.push_back("parent 1");
        co_await Child(s);
        s.push_back("parent 2");
    }(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"parent 1", "child 1"}));
    world.RunFrames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent 1", "child 1", "child 2", "parent 2"}));
}

TEST_F(FrameTaskTest, NestedExceptionReachesTheParentAndAnUncaughtOneIsLogged) {
    LogCapture log;
    std::string caught;
    host.StartTask([](std::string& c) -> FrameTask {
        try {
            co_await Thrower();
        } catch (const std::exception& e) {
            c = e.what();
        }
        // Frame 1 delivers the first exception to the catch block, and the task then starts this
        // second child, which waits. Frame 2 throws again with no handler, which ends the task and
        // leaves one error in the log while RunFrames returns normally.
        co_await Thrower();
    }(caught));
    world.RunFrames(1);
    EXPECT_EQ(caught, "child failed");
    world.RunFrames(1);
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        (std::vector<std::string>{"Exception in Behaviour on \"host\".frame task: child failed"}));
}

TEST_F(FrameTaskTest, TaskEndsWithItsHostAndItsLocalsAreDestroyed) {
    bool after = false;
    host.StartTask([](bool& a) -> FrameTask {
        Counted c;
        co_await WaitSeconds(100);
        a = true;
    }(after));
    EXPECT_EQ(Counted::alive, 1);
    // Destroy takes effect at the end of a frame, so the locals are checked only after one has
    // run.
    world.Destroy(host.GetSceneObject());
    world.RunFrames(1);
    EXPECT_EQ(Counted::alive, 0);
    // 10 frames of 20 seconds pass the 100 second wait, so a task that had outlived its host would
    // set the flag here.
    world.RunFrames(10, 20.0);
    EXPECT_FALSE(after);
}

TEST_F(FrameTaskTest, ATaskMayDestroyItsOwnHostImmediately) {
    host.StartTask([](World& w, Host& h) -> FrameTask {
        Counted c;
        co_await NextFrame();
        // The task is running while its host goes away. A coroutine may only be destroyed while
        // suspended, so its frame has to last until the next co_await and be released after that.
        w.DestroyImmediate(h.GetSceneObject());
        co_await NextFrame();
    }(world, host));
    world.RunFrames(2);
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(SceneObject::Find("host"), nullptr);
}

// Tasks that end in their first step go at once, locals and all, whether they are started
// between the frames or by a running task, and leave the order of the waiting ones alone.
TEST_F(FrameTaskTest, TasksEndingAtOnceGoAtOnceAndTheOthersKeepTheirOrder) {
    // The name is taken by value, so each coroutine frame holds its own copy while it waits.
    auto task = [](std::vector<std::string>& s, std::string name, bool waits) -> FrameTask {
        Counted c;
        if (waits) co_await NextFrame();
        s.push_back(name);
    };
    host.StartTask(task(steps, "w1", true));
    host.StartTask(task(steps, "now1", false));
    EXPECT_EQ(Counted::alive, 1);
    host.StartTask([](std::vector<std::string>& s, Host& h, decltype(task)& t) -> FrameTask {
        co_await NextFrame();
        h.StartTask(t(s, "inner now", false));
        EXPECT_EQ(Counted::alive, 1);  // "w2" waits; "w1" ended and the inner one is gone
        h.StartTask(t(s, "inner waits", true));
    }(steps, host, task));
    host.StartTask(task(steps, "w2", true));
    host.StartTask(task(steps, "now2", false));
    // Only "w1" and "w2" count: the middle task has no Counted, and both "now" tasks are finished.
    EXPECT_EQ(Counted::alive, 2);
    world.RunFrames(1);
    // Both "now" entries come from StartTask itself. The frame then resumes the waiting tasks in
    // starting order: "w1", the middle task, "w2".
    EXPECT_EQ(steps, (std::vector<std::string>{"now1", "now2", "w1", "inner now", "w2"}));
    world.RunFrames(1);
    // Started during the first frame, this task waits for the one after it, not for the rest of
    // the frame that started it.
    EXPECT_EQ(steps.back(), "inner waits");
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(FrameTaskTest, FixedStepWaitsForTheNextFixedUpdate) {
    long long steps0 = world.FixedStepCount();
    long long seen = -1;
    host.StartTask([](World& w, long long& s) -> FrameTask {
        co_await FixedStep();
        s = w.FixedStepCount();
    }(world, seen));
    // 0.01 seconds is below the fixed step of 0.02; the next frame brings the total to 0.025 and
    // runs one step. The step count has already gone up when the task resumes.
    world.RunFrames(1, 0.01);
    EXPECT_EQ(seen, -1);
    world.RunFrames(1, 0.015);
    EXPECT_EQ(seen, steps0 + 1);
}

}  // namespace

namespace {

struct Operation {
    bool done = false;
    bool IsDone() const { return done; }
};

// Conditions that own what they test (a lambda holding a shared_ptr by value) must keep it alive
// for as long as the task waits.
TEST(FrameTaskCaptureTest, AConditionOwningItsStateKeepsItAliveWhileItWaits) {
    engine::World world;
    auto& host = engine::SceneObject::Create("host").AddComponent<Host>();
    auto op = std::make_shared<Operation>();
    std::weak_ptr<Operation> watch = op;
    int finished = 0;
    host.StartTask([](std::shared_ptr<Operation> operation, int& f) -> FrameTask {
        auto ready = [operation] { return operation->IsDone(); };
        co_await Until(ready);
        // The flag is already set once the wait above ends, so this one completes in the same
        // frame and a single frame is enough for finished to reach 1.
        co_await UntilDone(*operation);
        ++f;
    }(op, finished));
    world.RunFrames(3);
    EXPECT_EQ(finished, 0);
    op->done = true;
    op.reset();  // the task's copies keep it alive
    EXPECT_FALSE(watch.expired());
    world.RunFrames(1);
    EXPECT_EQ(finished, 1);
    // The finished task's copies of the pointer need only be gone after one more frame.
    world.RunFrames(1);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
