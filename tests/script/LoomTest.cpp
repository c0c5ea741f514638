/*
 * Checks both ways Loom moves work between threads: callbacks queued from any thread that run on
 * the main thread as the world steps, and bodies started with RunAsync on the shared thread pool
 * under a limit. The queue tests add items, step frames and compare the order recorded in `ran`.
 * The RunAsync tests hold bodies in their places so that the limit and the blocked callers can be
 * observed, then release them and wait for the pool to go idle before reading the final counts.
 * Loom's state is static, so it is reset around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/World.h"
#include "src/script/Loom.h"
#include "tests/Eventually.h"

namespace {

using orvex_test::Eventually;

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
    // Joining at once means the item is queued before the frame runs, and that `ran` and `ranOn`
    // are not touched by two threads together.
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
    // The delay counts world time: the first frame reaches 0.25 and leaves it waiting, the second
    // reaches 0.5 and runs it. Both numbers are exact in binary, so rounding cannot shift the
    // comparison.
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
    // No dispatcher exists yet and a worker may not create one, so this item is dropped with one
    // error; the final check shows it does not turn up later either.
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
    // Opens only when eight bodies are inside at once, because none can leave before `release` is
    // set.
    std::latch started(8);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0}, maxSeen{0};
    for (int i = 0; i < 8; ++i) {
        Loom::RunAsync([&] {
            int now = ++running;
            int prev = maxSeen.load();
            // A failed exchange reloads prev, so the loop ends once this value is stored or
            // another body has recorded one at least as high.
            while (now > prev && !maxSeen.compare_exchange_weak(prev, now)) {
            }
            started.count_down();
            released.wait();
            --running;
        });
    }
    started.wait();
    std::atomic<bool> ninthStarted{false};
    // Needs its own thread: RunAsync blocks its caller while the places are full, and the test
    // thread must stay free to release them.
    std::thread ninth([&] { Loom::RunAsync([&] { ninthStarted = true; }); });
    // The ninth caller waits for a place while the eight hold theirs.
    const bool waited = Eventually([] { return Loom::Waiting() > 0; });
    EXPECT_TRUE(waited) << "the ninth caller never waited";
    EXPECT_FALSE(ninthStarted.load());
    EXPECT_EQ(Loom::NumThreads(), 8);
    release.set_value();
    // The join only shows that RunAsync returned; WaitIdle is needed before the counts and the
    // ninth body's flag are final.
    ninth.join();
    engine::ThreadPool::Shared().WaitIdle();
    EXPECT_TRUE(ninthStarted.load());
    EXPECT_EQ(maxSeen.load(), 8);
    EXPECT_EQ(Loom::Waiting(), 0);
    EXPECT_EQ(Loom::NumThreads(), 0);

    engine::LogCapture log;
    Loom::RunAsync([] { throw std::runtime_error("async failed"); });
    engine::ThreadPool::Shared().WaitIdle();
    // A body that throws must still give its place back, or the limit would shrink with each
    // failure.
    EXPECT_EQ(Loom::NumThreads(), 0);
    EXPECT_TRUE(log.Contains("Loom: RunAsync work failed: async failed"));
}

// Bodies that hold their place until the test lets one go, so every place taken beyond the
// bound stays visible as a body running.
class HeldBodies {
public:
    std::function<void()> Body() {
        return [this] {
            std::unique_lock lock(m_mutex);
            ++m_started;
            m_peak = std::max(m_peak, ++m_running);
            m_changed.notify_all();
            // Waiting lets go of the mutex, so other bodies can enter. One permit ends one body:
            // the first to see it takes it and the rest sleep on.
            m_changed.wait(lock, [this] { return m_permits > 0; });
            --m_permits;
            --m_running;
        };
    }
    void LetOneGo() {
        std::lock_guard lock(m_mutex);
        ++m_permits;
        m_changed.notify_all();
    }
    // False when fewer than `n` have started within a minute.
    bool AwaitStarted(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_started >= n; });
    }
    int Peak() {
        std::lock_guard lock(m_mutex);
        return m_peak;
    }
    int Started() {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0, m_running = 0, m_peak = 0, m_permits = 0;
};

TEST_F(LoomTest, WaitersWokenTogetherTakeOnlyThePlacesThatFreed) {
    // The limit is static and outlives this test, so the old value is put back once the pool is
    // idle.
    const int savedMax = Loom::maxThreads;
    Loom::maxThreads = 2;
    constexpr int kWaiters = 6;
    HeldBodies bodies;
    for (int i = 0; i < Loom::maxThreads; ++i) Loom::RunAsync(bodies.Body());
    EXPECT_TRUE(bodies.AwaitStarted(Loom::maxThreads));
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) waiters.emplace_back([&] { Loom::RunAsync(bodies.Body()); });
    EXPECT_TRUE(Eventually([] { return Loom::Waiting() >= kWaiters; }))
        << "only " << Loom::Waiting() << " of " << kWaiters << " callers waited";
    // Each place freed wakes every waiter; only one of them may take it.
    for (int i = 0; i < kWaiters; ++i) {
        bodies.LetOneGo();
        // The started count never goes down: with two places, the first permit must bring it to 3
        // and the sixth to 8.
        if (!bodies.AwaitStarted(Loom::maxThreads + i + 1)) {
            ADD_FAILURE() << "a freed place was taken by no waiter";
            break;
        }
    }
    // Enough for every body still held, whatever went wrong above, so that the callers end.
    for (int i = 0; i < Loom::maxThreads + kWaiters; ++i) bodies.LetOneGo();
    // Joining is required even after a failure, since destroying a joinable std::thread ends the
    // process.
    for (std::thread& t : waiters) t.join();
    engine::ThreadPool::Shared().WaitIdle();
    const int bound = Loom::maxThreads;
    Loom::maxThreads = savedMax;
    EXPECT_EQ(bodies.Started(), bound + kWaiters);
    // Two waiters taking the same freed place would have pushed this to 3.
    EXPECT_EQ(bodies.Peak(), bound);
    EXPECT_EQ(Loom::Waiting(), 0);
    EXPECT_EQ(Loom::NumThreads(), 0);
}

}  // namespace
