/*
 * Checks the arithmetic of transforms in a hierarchy, and the two counters that tell holders when
 * what they kept is stale. Expected positions are worked out by hand from a parent's scale, turn
 * and move. The world's hierarchy generation covers changes of shape, and a transform's world
 * version covers changes of its placement. SceneObject::Create takes no world, so each test has
 * one alive before its first object. The table-driven tests run their cases on the same objects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

using namespace engine;

namespace {

// Only the first argument is printed, so the actual value goes there. It is evaluated again when
// the check fails, so it must have no side effects.
#define EXPECT_VEC(a, b) EXPECT_TRUE(NearlyEqual((a), (b))) << (a).x << "," << (a).y << "," << (a).z

class TransformTest : public ::testing::Test {
protected:
    World world;
};

TEST_F(TransformTest, EulerAnglesRoundTrip) {
    for (Vector3 e : {Vector3{0, 0, 0}, Vector3{10, 20, 30}, Vector3{0, 90, 0}, Vector3{45, 0, 0},
                      Vector3{350, 180, 5}, Vector3{0, 0, 270}}) {
        Vector3 back = Quaternion::Euler(e).EulerAngles();
        // Compare the rotations, since two angle triples can name the same one.
        Vector3 probe{0.3f, -0.7f, 1.1f};
        // The probe lies off every axis, so a wrong turn about X, Y or Z would move it.
        EXPECT_VEC(Quaternion::Euler(back) * probe, Quaternion::Euler(e) * probe);
    }
    // The round trip would also pass with all turns reversed; these three quarter turns fix their
    // direction.
    EXPECT_VEC(Quaternion::Euler({0, 90, 0}) * Vector3(1, 0, 0), Vector3(0, 0, -1));
    EXPECT_VEC(Quaternion::Euler({0, 0, 90}) * Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_VEC(Quaternion::Euler({90, 0, 0}) * Vector3(0, 1, 0), Vector3(0, 0, 1));
}

TEST_F(TransformTest, TranslateMovesAlongTheParentsTheWorldsOrItsOwnAxes) {
    auto& parent = SceneObject::Create("parent");
    auto& child = SceneObject::Create("child");
    parent.GetTransform().SetLocalEulerAngles({0, 0, 90});
    child.GetTransform().SetParent(&parent.GetTransform(), false);
    child.GetTransform().SetLocalEulerAngles({0, 0, 90});
    Transform& t = child.GetTransform();
    // 0 and 1 are cast to Space, so the cases depend on 0 being the world's axes and 1 the
    // transform's own; -1 means calling Translate without a space.
    struct Case {
        const char* how;
        int space;  // -1: the parent's (local position's) axes
        Vector3 expected;
    };
    // The parent turns X onto world Y; the child, turned again, onto world -X.
    for (const Case& c : {Case{"parent", -1, {0, 1, 0}}, Case{"world", 0, {1, 0, 0}},
                          Case{"self", 1, {-1, 0, 0}}}) {
        t.SetPosition({0, 0, 0});
        if (c.space < 0)
            t.Translate({1, 0, 0});
        else
            t.Translate({1, 0, 0}, static_cast<Space>(c.space));
        EXPECT_VEC(t.Position(), c.expected) << c.how;
    }
}

TEST_F(TransformTest, WorldPlacementThroughAHierarchy) {
    auto& a = SceneObject::Create("a");
    auto& b = SceneObject::Create("b");
    a.GetTransform().SetLocalPosition({10, 0, 0});
    a.GetTransform().SetLocalEulerAngles({0, 0, 90});
    a.GetTransform().SetLocalScale({2, 2, 2});
    b.GetTransform().SetParent(&a.GetTransform(), false);
    // (1,0,0) becomes (2,0,0) by the scale, (0,2,0) by the turn and (10,2,0) by the move; the
    // order of the three matters.
    b.GetTransform().SetLocalPosition({1, 0, 0});
    // Scaled by 2, turned 90 degrees about Z, moved by 10 on X.
    EXPECT_VEC(b.GetTransform().Position(), Vector3(10, 2, 0));
    // The inverse undoes the steps backwards: (10,2,0), (0,2,0), (2,0,0), (1,0,0).
    EXPECT_VEC(a.GetTransform().InverseTransformPoint({10, 2, 0}), Vector3(1, 0, 0));
    EXPECT_VEC(b.GetTransform().LossyScale(), Vector3(2, 2, 2));
    // Takes a world point and must store a local one: here (0,5,0), which scales to (0,10,0),
    // turns to (-10,0,0) and moves to the origin.
    b.GetTransform().SetPosition({0, 0, 0});
    EXPECT_VEC(b.GetTransform().Position(), Vector3(0, 0, 0));
}

TEST_F(TransformTest, SetParentKeepsOrNotTheWorldPlacement) {
    auto& parent = SceneObject::Create("parent");
    parent.GetTransform().SetLocalPosition({5, 5, 0});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    auto& kept = SceneObject::Create("kept");
    kept.GetTransform().SetLocalPosition({1, 2, 3});
    // Keeping the world placement means rewriting the local one: the offset (-4,-3,3) from the
    // parent, turned back by 90 degrees about Y, gives a local position of (-3,-3,-4).
    kept.GetTransform().SetParent(&parent.GetTransform(), true);
    EXPECT_VEC(kept.GetTransform().Position(), Vector3(1, 2, 3));
    EXPECT_VEC(kept.GetTransform().EulerAngles(), Vector3(0, 0, 0));

    auto& local = SceneObject::Create("local");
    local.GetTransform().SetLocalPosition({1, 0, 0});
    local.GetTransform().SetParent(&parent.GetTransform(), false);
    EXPECT_VEC(local.GetTransform().LocalPosition(), Vector3(1, 0, 0));
    // The parent's turn carries local X onto world -Z, so the offset lands at (5,5,0) + (0,0,-1).
    EXPECT_VEC(local.GetTransform().Position(), Vector3(5, 5, -1));

    // An object cannot become its own descendant.
    parent.GetTransform().SetParent(&local.GetTransform());
    EXPECT_EQ(parent.GetTransform().Parent(), nullptr);
}

TEST_F(TransformTest, ChildrenOrderFindByPathAndActiveInheritance) {
    auto& root = SceneObject::Create("UI Root");
    auto& pool = SceneObject::Create("Gamepool");
    auto& panel = SceneObject::Create("Panel");
    auto& label = SceneObject::Create("des");
    pool.GetTransform().SetParent(&root.GetTransform());
    panel.GetTransform().SetParent(&root.GetTransform());
    label.GetTransform().SetParent(&panel.GetTransform());
    EXPECT_EQ(root.GetTransform().GetChild(0), &pool.GetTransform());
    EXPECT_EQ(root.GetTransform().Find("Panel/des"), &label.GetTransform());
    EXPECT_EQ(root.GetTransform().Find("Panel/missing"), nullptr);
    EXPECT_EQ(root.GetTransform().Find("des"), nullptr);  // direct children only at each step
    panel.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(root.GetTransform().GetChild(0), &panel.GetTransform());

    root.SetActive(false);
    // Inactivity comes from the ancestor: label's own flag was never touched, which is why
    // detaching it is enough to make it active again.
    EXPECT_FALSE(label.ActiveInHierarchy());
    label.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(label.ActiveInHierarchy());
}

// Holders of raw pointers into the hierarchy trust them while the generation stands still: it
// must move on every change of shape and on every destruction, and on nothing else.
TEST_F(TransformTest, TheHierarchyGenerationMovesExactlyWhenTheShapeChanges) {
    auto& root = SceneObject::Create("Root");
    auto& a = SceneObject::Create("A");
    auto& b = SceneObject::Create("B");
    a.GetTransform().SetParent(&root.GetTransform());
    b.GetTransform().SetParent(&root.GetTransform());
    auto& leaf = SceneObject::Create("Leaf");
    leaf.GetTransform().SetParent(&b.GetTransform());
    auto& probe = b.AddComponent<Behaviour>();

    struct Case {
        const char* what;
        std::function<void()> change;
        bool moves;
    };
    // The cases run in order and build on each other: the second repeats the first, the cycle
    // exists because A now sits below B below Root, A goes to the front of B's children past Leaf,
    // and the deferred destruction of Leaf is finished by the next case's frame. Reordering them
    // changes what they test.
    const Case cases[] = {
        {"reparent", [&] { a.GetTransform().SetParent(&b.GetTransform()); }, true},
        {"reparent to the same parent", [&] { a.GetTransform().SetParent(&b.GetTransform()); },
         false},
        {"a refused cycle", [&] { root.GetTransform().SetParent(&a.GetTransform()); }, false},
        {"sibling order", [&] { a.GetTransform().SetSiblingIndex(0); }, true},
        {"local placement",
         [&] {
             a.GetTransform().SetLocalPosition({1, 2, 3});
         },
         false},
        {"deactivation", [&] { b.SetActive(false); }, false},
        {"a new root object", [&] { SceneObject::Create("C"); }, false},
        {"a component destroyed", [&] { world.DestroyImmediate(probe); }, false},
        {"a deferred destruction, when asked", [&] { world.Destroy(leaf); }, false},
        {"... and when it runs", [&] { world.RunFrames(1); }, true},
        {"an immediate destruction", [&] { world.DestroyImmediate(a); }, true},
    };
    for (const Case& c : cases) {
        const std::uint64_t before = world.HierarchyGeneration();
        c.change();
        EXPECT_EQ(world.HierarchyGeneration() != before, c.moves) << c.what;
    }
    // The active flag read through the transform is the object's own.
    EXPECT_FALSE(b.GetTransform().ObjectActiveSelf());
    b.SetActive(true);
    EXPECT_TRUE(b.GetTransform().ObjectActiveSelf());
}

}  // namespace

namespace {

// The kept world frame must be what TransformPoint gives, bit for bit, after any change of the
// transform or of one above it, and its version must move with each such change and only then.
TEST(TransformWorldFrameTest, TheKeptFrameFollowsEveryChangeAboveAndOnlyThose) {
    World world;
    Transform& top = SceneObject::Create("top").GetTransform();
    Transform& middle = SceneObject::Create("middle").GetTransform();
    Transform& leaf = SceneObject::Create("leaf").GetTransform();
    Transform& other = SceneObject::Create("other").GetTransform();
    middle.SetParent(&top, false);
    leaf.SetParent(&middle, false);
    // Away from the middle's origin, so that turning or scaling a transform above also shifts the
    // leaf's origin, not just its unit points.
    leaf.SetLocalPosition({3, 4, 0});
    // Order matters here too: the middle changes parents partway, so moving other counts only
    // after that, and moving top no longer does.
    const struct {
        const char* what;
        std::function<void()> change;
        bool moves;
    } cases[] = {
        {"the top moves",
         [&] {
             top.SetLocalPosition({10.5f, -2, 0});
         },
         true},
        {"the middle turns",
         [&] {
             middle.SetLocalEulerAngles({0, 0, 33});
         },
         true},
        {"the top scales",
         [&] {
             top.SetLocalScale({2, 0.5f, 1});
         },
         true},
        {"the middle is translated",
         [&] {
             middle.Translate({1, 1, 0});
         },
         true},
        {"the world position is set",
         [&] {
             leaf.SetPosition({7, 8, 0});
         },
         true},
        {"the world rotation is set",
         [&] {
             middle.SetRotation(Quaternion::Euler({0, 0, 5}));
         },
         true},
        {"the middle goes below the other", [&] { middle.SetParent(&other, false); }, true},
        {"the other moves",
         [&] {
             other.SetLocalPosition({-4, 0, 0});
         },
         true},
        {"the old top moves",
         [&] {
             top.SetLocalPosition({100, 100, 0});
         },
         false},
        {"the middle becomes a root", [&] { middle.SetParent(nullptr, false); }, true},
        {"the order of siblings changes", [&] { leaf.SetSiblingIndex(0); }, false},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = leaf.WorldVersion();
        c.change();
        const Transform::Frame& frame = leaf.WorldFrame();
        // unitX and unitY are transformed points, not directions, so they include the origin:
        // after the first case the origin is (13.5,2,0), unitX (14.5,2,0) and unitY (13.5,3,0).
        const Vector3 origin = leaf.TransformPoint({0, 0, 0}), x = leaf.TransformPoint({1, 0, 0}),
                      y = leaf.TransformPoint({0, 1, 0});
        // Compared with == and not NearlyEqual: the same float operations done in another order
        // could already differ in the last bits.
        EXPECT_TRUE(frame.origin == origin && frame.unitX == x && frame.unitY == y) << c.what;
        EXPECT_EQ(leaf.WorldVersion() != before, c.moves) << c.what;
    }
}

}  // namespace
