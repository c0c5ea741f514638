/*
 * Checks what an AsyncOperation promises to code that polls it or listens to it. Progress only
 * rises, completion is a separate step that brings progress to 1, and listeners run inside
 * Complete() in the order they were added. The last test covers shared ownership, when a listener
 * gives up the caller's pointer midway.
 */
#include "platform/engine/AsyncOperation.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

using engine::AsyncOperation;

TEST(AsyncOperationTest, ProgressStaysWithinZeroAndOneAndNeverGoesBack) {
    struct Case {
        float set;
        float expected;
    };
    auto op = AsyncOperation::Create();
    // The cases share one operation, so their order matters: 0.1, -1 and NaN come after 0.25 and
    // leave it standing, while 7 is cut to 1.
    for (const Case& c :
         {Case{0.25f, 0.25f}, Case{0.1f, 0.25f}, Case{-1, 0.25f},
          Case{std::numeric_limits<float>::quiet_NaN(), 0.25f}, Case{0.75f, 0.75f}, Case{7, 1}}) {
        op->SetProgress(c.set);
        EXPECT_EQ(op->Progress(), c.expected) << "after " << c.set;
    }
    EXPECT_FALSE(op->IsDone()) << "full progress is not completion";
}

TEST(AsyncOperationTest, CompletionRunsEachListenerOnceInOrderAndLateListenersAtOnce) {
    auto op = AsyncOperation::Create();
    std::string heard;
    op->AddCompleted([&](const std::shared_ptr<AsyncOperation>& o) {
        heard += "a";
        EXPECT_EQ(o, op);
        EXPECT_TRUE(o->IsDone());
        EXPECT_EQ(o->Progress(), 1);
        // Added while completing: the operation is done, so it runs at once.
        o->AddCompleted([&](const std::shared_ptr<AsyncOperation>&) { heard += "c"; });
    });
    op->AddCompleted([&](const std::shared_ptr<AsyncOperation>&) { heard += "b"; });
    op->AddCompleted(nullptr);
    EXPECT_EQ(heard, "");
    op->Complete();
    op->Complete();
    // "c" precedes "b" because it is added, and run, while the first listener is still running.
    EXPECT_EQ(heard, "acb");
    op->AddCompleted([&](const std::shared_ptr<AsyncOperation>&) { heard += "d"; });
    EXPECT_EQ(heard, "acbd");
    op->SetProgress(0.5f);
    EXPECT_EQ(op->Progress(), 1);
}

TEST(AsyncOperationTest, AListenerMayDropTheLastOutsideShare) {
    auto op = AsyncOperation::Create();
    std::weak_ptr<AsyncOperation> watch = op;
    std::shared_ptr<AsyncOperation>* holder = &op;
    bool second = false;
    op->AddCompleted([&](const std::shared_ptr<AsyncOperation>&) { holder->reset(); });
    op->AddCompleted([&](const std::shared_ptr<AsyncOperation>& o) { second = o->IsDone(); });
    // The first listener empties `op` during the call, so the operation must keep itself alive
    // until the second has run.
    AsyncOperation* raw = op.get();
    raw->Complete();
    EXPECT_TRUE(second);
    EXPECT_TRUE(watch.expired());
}

}  // namespace
