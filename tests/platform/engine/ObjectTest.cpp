#include <gtest/gtest.h>

#include <cstdint>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {

// The count of ended lives is what lets a holder of many records skip reading them: every death
// must move it, and a death seen twice (marked, then freed) only once.
TEST(ObjectLifeTest, EachEndedLifeIsCountedOnceWhicheverWayItEnds) {
    World world;
    auto& object = SceneObject::Create("o");
    auto& child = SceneObject::Create("child");
    child.GetTransform().SetParent(&object.GetTransform());
    Handle<SceneObject> handle(&object);

    std::uint64_t before = ObjectLife::Ended();
    world.DestroyImmediate(object);  // two objects, each with its transform
    EXPECT_EQ(ObjectLife::Ended() - before, 4u);
    EXPECT_FALSE(handle);

    before = ObjectLife::Ended();
    auto& later = SceneObject::Create("later");
    world.Destroy(later);
    EXPECT_EQ(ObjectLife::Ended(), before);  // deferred: alive until the frame's end
    world.RunFrames(1);
    EXPECT_EQ(ObjectLife::Ended() - before, 2u);

    ObjectLife record;
    before = ObjectLife::Ended();
    record.End();
    record.End();
    EXPECT_FALSE(record.alive);
    EXPECT_EQ(ObjectLife::Ended() - before, 1u);
}

}  // namespace
