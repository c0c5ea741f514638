#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/World.h"
#include "src/script/Loom.h"

namespace {

class LoomTest : public ::testing::Test {
protected:
    void SetUp() override { Loom::ResetForTesting(); }
    void TearDown() override { Loom::ResetForTesting(); }
    engine::World world;
    std::vector<std::string> ran;
};

TEST_F(LoomTest, ItemsFromAnyThreadRunOnTheMainThreadInTheNextStep) {
    Loom::Initialize();
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread([&] {
        Loom::QueueOnMainThread(
            [&](const Orvex::Value& v) {
                ran.push_back(v.AsText());
                ranOn = std::this_thread::get_id();
            },
            std::string("from worker"));
    }).join();
    EXPECT_TRUE(ran.empty());
    world.RunFrames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"from worker"}));
    EXPECT_EQ(ranOn, mainId);
}

TEST_F(LoomTest, DelayedItemsRunWhenDueAndAfterImmediateOnes) {
    Loom::Initialize();
    Loom::QueueOnMainThread([&](const Orvex::Value&) { ran.push_back("delayed"); }, {}, 0.5f);
    world.RunFrames(1, 0.25);
    EXPECT_TRUE(ran.empty());
    Loom::QueueOnMainThread([&](const Orvex::Value&) { ran.push_back("immediate"); });
    world.RunFrames(1, 0.25);  // t = 0.5: due exactly now
    EXPECT_EQ(ran, (std::vector<std::string>{"immediate", "delayed"}));
}

TEST_F(LoomTest, AFailingCallbackIsLoggedAndTheRestStillRun) {
    Loom::Initialize();
    Loom::QueueOnMainThread([&](const Orvex::Value&) { throw std::runtime_error("bad"); });
    Loom::QueueOnMainThread([&](const Orvex::Value&) {
        ran.push_back("second");
        // Queued during the step: runs in a later frame.
        Loom::QueueOnMainThread([&](const Orvex::Value&) { ran.push_back("later"); });
    });
    engine::LogCapture log;
    world.RunFrames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              (std::vector<std::string>{"Loom: a dispatched callback failed: bad"}));
    world.RunFrames(1);
    EXPECT_EQ(ran.back(), "later");
}

TEST_F(LoomTest, OnlyTheMainThreadCreatesTheDispatcherOnFirstUse) {
    engine::LogCapture log;
    std::thread([&] {
        Loom::QueueOnMainThread([&](const Orvex::Value&) { ran.push_back("worker"); });
    }).join();
    EXPECT_EQ(engine::SceneObject::FindIncludingInactive("Loom"), nullptr);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);

    Loom::QueueOnMainThread([&](const Orvex::Value&) { ran.push_back("main"); });
    ASSERT_NE(engine::SceneObject::Find("Loom"), nullptr);
    world.RunFrames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"main"}));
}

TEST_F(LoomTest, WithTheDispatcherDisabledItemsAreDroppedWithAnError) {
    Loom* loom = Loom::Current();
    ASSERT_NE(loom, nullptr);
    loom->GetSceneObject().SetActive(false);
    EXPECT_EQ(Loom::Current(), nullptr);  // not re-created
    engine::LogCapture log;
    std::thread([&] {
        Loom::QueueOnMainThread([&](const Orvex::Value&) { ran.push_back("x"); });
    }).join();
    world.RunFrames(1);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
}

TEST_F(LoomTest, RunAsyncIsBoundedAtEightAndLogsFailures) {
    std::latch started(8);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0}, maxSeen{0};
    for (int i = 0; i < 8; ++i) {
        Loom::RunAsync([&] {
            int now = ++running;
            int prev = maxSeen.load();
            while (now > prev && !maxSeen.compare_exchange_weak(prev, now)) {
            }
            started.count_down();
            released.wait();
            --running;
        });
    }
    started.wait();
    std::atomic<bool> ninthStarted{false};
    std::thread ninth([&] { Loom::RunAsync([&] { ninthStarted = true; }); });
    // The ninth caller waits for a place while the eight hold theirs.
    while (Loom::Waiting() == 0) std::this_thread::yield();
    EXPECT_FALSE(ninthStarted.load());
    EXPECT_EQ(Loom::NumThreads(), 8);
    release.set_value();
    ninth.join();
    engine::ThreadPool::Shared().WaitIdle();
    EXPECT_TRUE(ninthStarted.load());
    EXPECT_EQ(maxSeen.load(), 8);
    EXPECT_EQ(Loom::Waiting(), 0);
    EXPECT_EQ(Loom::NumThreads(), 0);

    engine::LogCapture log;
    Loom::RunAsync([] { throw std::runtime_error("async failed"); });
    engine::ThreadPool::Shared().WaitIdle();
    EXPECT_EQ(Loom::NumThreads(), 0);
    EXPECT_TRUE(log.Contains("Loom: RunAsync work failed: async failed"));
}

}  // namespace
