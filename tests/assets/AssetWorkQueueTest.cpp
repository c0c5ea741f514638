/*
 * Exercises the asset work queue with items whose coroutine stays suspended until a test sets a
 * flag, so each test decides how many items are running at a given moment. An item adds its id to
 * a shared vector when it starts, and the tests compare that vector with the order of arrival. The
 * queue counts a finished item out only as frames run, so the tests set the flags first, run a few
 * frames and then look at the counters.
 */
#include "src/assets/AssetWorkQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/assets/BackgroundWorker.h"

namespace {

// A work item that runs until told to finish, recording when it started.
struct Item : Orvex::IAssetWorkerItem {
    int id = 0;
    bool finish = false;
    // Not owned. Run dereferences it unchecked, so it must be set before the item is queued.
    std::vector<int>* started = nullptr;
    engine::FrameTask Run() override {
        started->push_back(id);
        // The coroutine keeps a pointer to this item while it waits, so the item must not move;
        // the fixture sizes its vector once and never grows it.
        co_await engine::Until([this] { return finish; });
    }
};

class AssetWorkQueue : public testing::Test {
protected:
    // Declared first so that the world exists when the last member's initializer fetches the
    // queue.
    engine::World world;
    std::vector<int> started;
    std::vector<Item> items = std::vector<Item>(60);
    Orvex::AssetWorkQueue& queue = Orvex::AssetWorkQueue::Me();

    void SetUp() override {
        for (int i = 0; i < 60; ++i) {
            items[i].id = i;
            items[i].started = &started;
        }
    }
};

TEST_F(AssetWorkQueue, LivesOnItsHiddenObjectKeptAcrossLoads) {
    auto* host = engine::SceneObject::FindIncludingInactive("AssetWorkerQuene");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetHideFlags(), engine::HideFlags::HideAndDontSave);
    EXPECT_TRUE(host->KeptAcrossLoads());
    EXPECT_EQ(&Orvex::AssetWorkQueue::Me(), &queue);
    Orvex::BackgroundWorker::Me();
    EXPECT_NE(engine::SceneObject::FindIncludingInactive("BackgroundWorker"), nullptr);
}

TEST_F(AssetWorkQueue, SixtyItemsStartFiftyAtOnceAndTheRestInArrivalOrder) {
    for (auto& item : items) queue.Enqueue(&item);
    EXPECT_EQ(queue.RunningCount(), 50u);
    EXPECT_EQ(queue.WaitingCount(), 10u);
    items[3].finish = true;
    items[7].finish = true;
    world.RunFrames(2);
    EXPECT_EQ(queue.RunningCount(), 50u);
    // Two finished items free two slots: 50 + 2 = 52 started, the new ones being 50 and 51.
    ASSERT_EQ(started.size(), 52u);
    EXPECT_EQ(started[50], 50);
    EXPECT_EQ(started[51], 51);
    for (auto& item : items) item.finish = true;
    world.RunFrames(3);
    EXPECT_EQ(started.size(), 60u);
    EXPECT_EQ(queue.RunningCount(), 0u);
}

TEST_F(AssetWorkQueue, MaxCountZeroLetsRunningItemsFinishAndStartsNoneUntilRaised) {
    queue.MaxCount(1);
    queue.Enqueue(&items[0]);
    queue.Enqueue(&items[1]);
    queue.MaxCount(0);
    items[0].finish = true;
    world.RunFrames(3);
    EXPECT_EQ(queue.RunningCount(), 0u);
    EXPECT_EQ(queue.WaitingCount(), 1u);
    queue.MaxCount(5);
    world.RunFrames(1);
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
}

TEST_F(AssetWorkQueue, NoneAndItemsAlreadyQueuedOrRunningAreIgnored) {
    queue.Enqueue(nullptr);
    queue.Enqueue(&items[0]);
    queue.Enqueue(&items[0]);
    EXPECT_EQ(queue.RunningCount(), 1u);
    EXPECT_EQ(queue.WaitingCount(), 0u);
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(AssetWorkQueue, DequeuedItemsLeaveTheirPlaceAndTheRestKeepArrivalOrder) {
    queue.MaxCount(2);
    for (int i = 0; i < 6; ++i) queue.Enqueue(&items[i]);
    ASSERT_EQ(started, (std::vector<int>{0, 1}));
    Item unknown;
    queue.Dequeue(&unknown);
    queue.Dequeue(&items[3]);  // waiting, in the middle
    queue.Dequeue(&items[2]);  // waiting, at the front
    queue.Dequeue(&items[0]);  // running: its slot is free at the next start check
    EXPECT_FALSE(queue.IsRunning(&items[0]));
    EXPECT_EQ(queue.RunningCount(), 1u);
    EXPECT_EQ(queue.WaitingCount(), 2u);
    queue.Enqueue(&items[2]);  // back in line, behind the ones still waiting
    // Waiting was 4, 5 and then 2; the slot item 0 left goes to 4, the oldest.
    EXPECT_EQ(started, (std::vector<int>{0, 1, 4}));
    items[1].finish = items[4].finish = true;
    world.RunFrames(2);
    EXPECT_EQ(started, (std::vector<int>{0, 1, 4, 5, 2}));
    EXPECT_EQ(queue.WaitingCount(), 0u);
    EXPECT_TRUE(queue.IsRunning(&items[5]));
    EXPECT_TRUE(queue.IsRunning(&items[2]));
}

}  // namespace
