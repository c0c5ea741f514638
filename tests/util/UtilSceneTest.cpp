/*
 * Builds a small object tree in a fresh world and runs Util's scene helpers on it: lookup,
 * destruction, activation, adding components, prefabs and vector maths. The tree is root with
 * children a and b, and deep under b. Component types and built-in prefabs come from lookups
 * installed in static state, so tests install their own and the fixture removes them afterwards.
 * Destruction takes effect when a frame is run, so those tests run one before looking at the
 * result.
 */
#include <gtest/gtest.h>

#include "platform/engine/bundle/BuiltinResources.h"

#include <cmath>

#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

using engine::SceneObject;
using Orvex::Util;

namespace {

class Marker : public engine::Behaviour {
public:
    // The value tells instances apart: 7 comes from the registry's factory, 0 from a plain default
    // construction.
    explicit Marker(int v = 0) : value(v) {}
    int value;
    const char* TypeName() const override { return "Marker"; }
};

class UtilSceneTest : public ::testing::Test {
protected:
    UtilSceneTest()
        : root(SceneObject::Create("root")),
          a(SceneObject::Create("a")),
          b(SceneObject::Create("b")),
          deep(SceneObject::Create("deep")) {
        a.GetTransform().SetParent(&root.GetTransform());
        b.GetTransform().SetParent(&root.GetTransform());
        deep.GetTransform().SetParent(&b.GetTransform());
    }
    // Runs after the test's locals are gone, including any registry or prefab the lookups referred
    // to, so the next test starts without them.
    ~UtilSceneTest() override {
        Util::SetComponentTypes(nullptr);
        Util::SetBuiltinPrefabs(nullptr);
    }
    // Declared ahead of the references because the constructor creates the objects in this world,
    // and members are initialised in declaration order.
    engine::World world;
    SceneObject& root;
    SceneObject& a;
    SceneObject& b;
    SceneObject& deep;
};

TEST_F(UtilSceneTest, ChildAndPeerFindByPathOrGiveNone) {
    EXPECT_EQ(Util::Child(&root, "b/deep"), &deep);
    EXPECT_EQ(Util::Child(&root.GetTransform(), "a"), &a);
    EXPECT_EQ(Util::Child(&root, "missing"), nullptr);
    // Peer starts at the parent: from a it goes up to root and then down "b/deep". For the same
    // reason deep can find itself by its own name.
    EXPECT_EQ(Util::Peer(&a, "b/deep"), &deep);
    EXPECT_EQ(Util::Peer(&deep.GetTransform(), "deep"), &deep);
    EXPECT_EQ(Util::Peer(&a, "nothing"), nullptr);
}

TEST_F(UtilSceneTest, MissingObjectsRaiseTheScriptError) {
    // The casts are needed to choose between the SceneObject and Transform overloads.
    EXPECT_THROW(Util::Child(static_cast<SceneObject*>(nullptr), "a"), Orvex::Error);
    EXPECT_THROW(Util::Child(static_cast<engine::Transform*>(nullptr), "a"), Orvex::Error);
    EXPECT_THROW(Util::Peer(static_cast<SceneObject*>(nullptr), "a"), Orvex::Error);
    try {
        Util::Peer(&root, "a");
        // Reached only if Peer did not throw, so a missing error cannot pass unnoticed.
        FAIL() << "a root has no parent";
    } catch (const Orvex::Error& e) {
        EXPECT_STREQ(e.what(), "Peer: \"root\" has no parent");
    }
    EXPECT_THROW(Util::Translate(nullptr, {1, 0, 0}, 1), Orvex::Error);
}

TEST_F(UtilSceneTest, ClearChildDestroysEveryChildAtTheEndOfTheFrame) {
    SceneObject& c = SceneObject::Create("c");
    c.GetTransform().SetParent(&root.GetTransform());
    // Handles can be asked whether their object still exists; the references a, b and deep must
    // not be used once the frame has destroyed it. deep is included to show that grandchildren go
    // along with their parent.
    engine::Handle<SceneObject> ha(&a), hb(&b), hc(&c), hdeep(&deep);
    Util::ClearChild(&root);
    Util::ClearChild(static_cast<engine::Transform*>(nullptr));  // nothing for none
    world.RunFrame();
    EXPECT_FALSE(ha);
    EXPECT_FALSE(hb);
    EXPECT_FALSE(hc);
    EXPECT_FALSE(hdeep);
    EXPECT_TRUE(root.IsAlive());
    EXPECT_EQ(root.GetTransform().ChildCount(), 0);
}

TEST_F(UtilSceneTest, SetActiveOnEveryKindOfReference) {
    Marker& m = a.AddComponent<Marker>();
    Util::SetActive(&a, false);
    EXPECT_FALSE(a.ActiveSelf());
    Util::SetActive(&a.GetTransform(), true);
    EXPECT_TRUE(a.ActiveSelf());
    // Given a component, SetActive switches the object that carries it, not the component alone.
    Util::SetActive(static_cast<engine::Component*>(&m), false);
    EXPECT_FALSE(a.ActiveSelf());
    Util::SetActive(static_cast<SceneObject*>(nullptr), true);
}

TEST_F(UtilSceneTest, AddComponentGoesThroughTheRegistryByModuleAndType) {
    EXPECT_THROW(Util::AddComponent(&a, "Game", "Marker"), Orvex::Error);  // no registry yet
    engine::ComponentTypeRegistry registry;
    // The result travels as void*, so it is first converted to Component*. A reader of the void*
    // must cast back to that very type, and the Marker address need not be the same as that of its
    // base.
    registry.Register("Game", "Marker", [](void* so) -> void* {
        return static_cast<engine::Component*>(
            &static_cast<SceneObject*>(so)->AddComponent<Marker>(7));
    });
    Util::SetComponentTypes(&registry);
    engine::Component* added = Util::AddComponent(&a, "Game", "Marker");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(a.GetComponent<Marker>(), added);
    EXPECT_EQ(a.GetComponent<Marker>()->value, 7);
    // Returns the text "no error" when nothing is thrown, so a missing exception shows up as a
    // mismatch in the comparisons below.
    auto message = [&](const char* module, const char* type) {
        try {
            Util::AddComponent(&a, module, type);
        } catch (const Orvex::Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message("Nope", "Marker"),
              "AddComponent: no module of component types named \"Nope\"");
    EXPECT_EQ(message("Game", "Other"),
              "AddComponent: the module \"Game\" has no component type \"Game.Other\"");
    // A module name is only looked up among the registered ones; a file path gets the same answer
    // as any unknown name.
    EXPECT_EQ(message("/tmp/evil.so", "Marker"),
              "AddComponent: no module of component types named \"/tmp/evil.so\"");
    EXPECT_THROW(Util::AddComponent(nullptr, "Game", "Marker"), Orvex::Error);
}

TEST_F(UtilSceneTest, AddReplacesEveryComponentOfTheType) {
    // Two of them, so that replacing just the first would leave a second behind and fail the size
    // check.
    a.AddComponent<Marker>(1);
    a.AddComponent<Marker>(2);
    Marker* fresh = Util::Add<Marker>(&a.GetTransform());
    ASSERT_NE(fresh, nullptr);
    // The old components may stay until the frame ends, so they are counted only after it has run.
    world.RunFrame();
    ASSERT_EQ(a.GetComponents<Marker>().size(), 1u);
    EXPECT_EQ(a.GetComponent<Marker>(), fresh);
    EXPECT_EQ(Util::Add<Marker>(static_cast<SceneObject*>(nullptr)), nullptr);
}

TEST_F(UtilSceneTest, LoadPrefabAsksTheBuiltinResources) {
    // With neither a lookup nor a registered resource, the answer is null and not an error.
    EXPECT_EQ(Util::LoadPrefab("Cube"), nullptr);
    auto cube = std::make_shared<engine::SceneTemplateAsset>(
        "Cube", engine::SceneTemplate::Parse("orvex-scene 1\nobject Cube\n", "test"));
    Util::SetBuiltinPrefabs(
        [&](const std::string& name) { return name == "Cube" ? cube : nullptr; });
    EXPECT_EQ(Util::LoadPrefab("Cube"), cube);
    EXPECT_EQ(Util::LoadPrefab("Sphere"), nullptr);
    // An empty function removes the lookup. Cube was known only to it, so Cube is null again
    // below, while Sphere is found through the registered resources.
    Util::SetBuiltinPrefabs({});

    // Without a lookup of its own it reads the engine's built-in resources.
    auto sphere = std::make_shared<engine::SceneTemplateAsset>(
        "Sphere", engine::SceneTemplate::Parse("orvex-scene 1\nobject Sphere\n", "test"));
    engine::BuiltinResources::Register(sphere);
    EXPECT_EQ(Util::LoadPrefab("Sphere"), sphere);
    EXPECT_EQ(Util::LoadPrefab("Cube"), nullptr);
    // The registrations are static and would otherwise still be there for later tests.
    engine::BuiltinResources::Clear();
}

TEST_F(UtilSceneTest, DistanceTranslateAndAngle) {
    EXPECT_FLOAT_EQ(Util::Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
    // The parent's scale of 2 exposes a move made in local space: x would go from 1 to 1 + 2 * 1.5
    // = 4, not to the expected 2.5.
    b.GetTransform().SetLocalScale({2, 2, 2});
    deep.GetTransform().SetPosition({1, 1, 1});
    Util::Translate(&deep.GetTransform(), {1, 0, -2},
                    1.5f);  // world space, whatever the parent's scale
    EXPECT_TRUE(engine::NearlyEqual(deep.GetTransform().Position(), {2.5f, 1, -2}));
    struct Case {
        engine::Vector3 from, to;
        float degrees;
    };
    // Lengths do not matter, only directions: (2,0,0) and (5,0,0) are 0 degrees apart. A zero
    // vector has no direction and must give 0 instead of the NaN that dividing by its length would
    // produce.
    const Case cases[] = {{{1, 0, 0}, {0, 1, 0}, 90},
                          {{1, 0, 0}, {-3, 0, 0}, 180},
                          {{2, 0, 0}, {5, 0, 0}, 0},
                          {{1, 0, 0}, {1, 1, 0}, 45},
                          {{0, 0, 0}, {1, 0, 0}, 0}};
    for (const auto& c : cases) EXPECT_NEAR(Util::GetAngle(c.from, c.to), c.degrees, 1e-3);
}

}  // namespace
