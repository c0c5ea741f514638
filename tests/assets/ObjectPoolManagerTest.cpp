/*
 * Exercises the two kinds of pool one manager component offers: named pools of scene objects
 * copied from a template, and pools chosen by C++ type that call back on get and release. Misuse
 * of a named pool is checked through captured log texts, while an empty or unknown typed pool must
 * throw. Each test builds its own world and manager.
 */
#include "src/assets/ObjectPoolManager.h"

#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/Error.h"

namespace {

class ObjectPools : public testing::Test {
protected:
    engine::World world;
    engine::SceneObject& host = engine::SceneObject::Create("GameManager");
    Orvex::ObjectPoolManager& manager = host.AddComponent<Orvex::ObjectPoolManager>();
    std::shared_ptr<engine::SceneTemplateAsset> prefab =
        std::make_shared<engine::SceneTemplateAsset>(
            "Effect", engine::SceneTemplate::Parse("orvex-scene 1\nobject Effect\n", "Effect"));
};

TEST_F(ObjectPools, ATemplatePoolHandsOutItsCopiesLastFirstAndThenWarns) {
    manager.CreatePool("fx", 3, 5, prefab);
    engine::Transform& root = manager.PoolRootObject();
    EXPECT_EQ(root.GetSceneObject().Name(), "ObjectPool");
    EXPECT_EQ(root.Parent(), &host.GetTransform());
    ASSERT_EQ(root.ChildCount(), 3);
    std::vector<engine::SceneObject*> made;
    for (auto* child : root.Children()) {
        EXPECT_FALSE(child->GetSceneObject().ActiveSelf());
        made.push_back(&child->GetSceneObject());
    }
    // The available copies form a stack in child order, so they come back as children 2, 1, 0,
    // each switched on as it is handed out.
    for (int i = 2; i >= 0; --i) {
        engine::SceneObject* go = manager.Get("fx");
        EXPECT_EQ(go, made[i]);
        EXPECT_TRUE(go->ActiveSelf());
    }
    engine::LogCapture log;
    EXPECT_EQ(manager.Get("fx"), nullptr);
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "No object available & cannot grow pool: fx",
                  "No object available in pool. Consider setting fixedSize to false.: fx"}));
}

TEST_F(ObjectPools, MisuseIsLoggedAndChangesNothing) {
    manager.CreatePool("fx", 1, 1, prefab);
    engine::SceneObject& stray = engine::SceneObject::Create("stray");
    engine::LogCapture log;
    EXPECT_EQ(manager.Get("nope"), nullptr);
    manager.Release("nope", &stray);
    manager.Release("fx", nullptr);
    manager.GetPool("fx")->ReturnObjectToPool("other", &stray);
    // Still having no parent shows that none of the four rejected calls took the object in.
    EXPECT_EQ(stray.GetTransform().Parent(), nullptr);
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{"Invalid pool name specified: nope",
                                        "No pool available with name: nope",
                                        "Release: no object to return to pool fx",
                                        "Trying to add object to incorrect pool fx "}));
    manager.Release("fx", &stray);  // any object may be returned
    // One prepared copy plus the stray object make 2, so the sizes of 1 given to CreatePool do not
    // cap returns.
    EXPECT_EQ(manager.GetPool("fx")->availableObjStack.size(), 2u);
    EXPECT_FALSE(stray.ActiveSelf());
}

TEST_F(ObjectPools, TheGenericPoolRefusesAnEmptyGetAndADoubleRelease) {
    int gets = 0, releases = 0;
    manager.CreatePool<int>([&](int&) { ++gets; }, [&](int&) { ++releases; });
    // A typed pool starts empty and has no way to make an int, so a get before the first release
    // throws.
    EXPECT_THROW(manager.Get<int>(), Orvex::Error);
    engine::LogCapture log;
    manager.Release(7);
    manager.Release(7);
    EXPECT_TRUE(
        log.Contains("Internal error. Trying to destroy object that is already released to pool."));
    // The second release of 7 is refused before its callback runs: one value is stored and
    // `releases` stays at 1.
    EXPECT_EQ(manager.GetPool<int>()->countInactive(), 1);
    EXPECT_EQ(manager.Get<int>(), 7);
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_THROW(manager.Get<double>(), Orvex::Error);
}

}  // namespace
