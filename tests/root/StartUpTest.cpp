/*
 * Checks how the start-up command puts the managers on the "GameManager" object, and how the
 * facade registers, finds and removes them by name. Each test begins with a reset command bus and
 * registry, a start-up command registered by hand and three named scene objects. It then either
 * runs the whole start-up or adds single managers. ProbeManager looks into the registry from its
 * own creation callback and leaves what it saw in static flags for the test to read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/AppFacade.h"
#include "src/core/Controller.h"
#include "src/core/ManagerName.h"
#include "src/core/NotiConst.h"
#include "src/launch/GameManager.h"
#include "src/net/NetworkManager.h"
#include "src/root/StartUpCommand.h"
#include "src/script/ConfigManager.h"
#include "src/sound/SoundManager.h"

using namespace Orvex;

namespace {

// Records, while it is being created, what the registry holds.
struct ProbeManager : Manager {
    // Each flag starts at the opposite of the expected answer, so a callback that did not run
    // fails the test. They are static because the first AddManager call returns null and gives the
    // test no instance to ask.
    static inline bool sawItselfRegistered = true;
    static inline bool sawConfig = false;
    void Awake() override {
        sawItselfRegistered = AppFacade::Instance().GetManager<ProbeManager>("Probe") != nullptr;
        sawConfig =
            AppFacade::Instance().GetManager<Orvex::ConfigManager>(ManagerName::Config) != nullptr;
    }
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resets come before the registration below, which they would otherwise wipe out.
        Controller::Instance().ResetForTesting();
        Facade::ResetRegistryForTesting();
        // The facade registers "StartUp" once, when it is created; a reset bus needs it again.
        AppFacade::Instance().RegisterCommand(NotiConst::START_UP,
                                              CommandType::Of<StartUpCommand>());
        engine::SceneObject::Create("GameManager");
        engine::SceneObject::Create("GlobalGenerator");
        engine::SceneObject::Create("UI Root");
    }
    engine::World world;
};

// Lists type names in the order the components were added, so that comparing vectors checks order
// as well as presence.
std::vector<std::string> ComponentTypes(const engine::SceneObject& o) {
    std::vector<std::string> out;
    for (auto& c : o.Components()) out.push_back(c->TypeName());
    return out;
}

TEST_F(StartUpTest, StartUpAddsTheManagersInOrderAndRunsOnlyOnce) {
    AppFacade& facade = AppFacade::Instance();
    facade.StartUp();
    auto* host = engine::SceneObject::Find("GameManager");
    // The whole list must match: a manager added twice, left out or moved fails the comparison.
    const std::vector<std::string> expected{"Transform",     "ConfigManager",     "LuaManager",
                                            "SoundManager",  "TimerManager",      "NetworkManager",
                                            "ThreadManager", "ObjectPoolManager", "GameManager"};
    EXPECT_EQ(ComponentTypes(*host), expected);
    for (const char* name :
         {ManagerName::Config, ManagerName::Lua, ManagerName::Sound, ManagerName::Timer,
          ManagerName::Network, ManagerName::Thread, ManagerName::ObjectPool, ManagerName::Game})
        EXPECT_NE(facade.GetManager<engine::Component>(name), nullptr) << name;
    EXPECT_TRUE(facade.HasCommand(NotiConst::DISPATCH_MESSAGE));
    // Start-up takes its own command off the bus, and this is what makes it run once.
    EXPECT_FALSE(facade.HasCommand(NotiConst::START_UP));

    // With the command gone, the second message finds nothing to run and the component list stays
    // as it was.
    facade.SendMessageCommand(NotiConst::START_UP);
    EXPECT_EQ(ComponentTypes(*host), expected);
}

TEST_F(StartUpTest, GameManagerSetsUpTheEngineAndKeepsObjectsAcrossLoads) {
    AppFacade::Instance().StartUp();
    EXPECT_EQ(engine::Application::sleepTimeout(), -1);
    EXPECT_TRUE(engine::Application::runInBackground());
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(engine::Application::backgroundLoadingPriority(), engine::ThreadPriority::Low);
    // An empty scene replaces the current one. The loss of "GlobalGenerator" shows that the load
    // does clear objects, so the other two survived because they were marked to be kept.
    world.LoadScene({});
    EXPECT_NE(engine::SceneObject::Find("GameManager"), nullptr);
    EXPECT_NE(engine::SceneObject::Find("UI Root"), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("GlobalGenerator"), nullptr);
}

TEST_F(StartUpTest, AManagerIsRegisteredOnlyAfterItsCreationCallbackReturns) {
    AppFacade& facade = AppFacade::Instance();
    facade.AddManager<ConfigManager>(ManagerName::Config);
    // Adding a new manager returns null, so the created one has to be fetched with GetManager.
    EXPECT_EQ(facade.AddManager<ProbeManager>("Probe"), nullptr);
    EXPECT_FALSE(ProbeManager::sawItselfRegistered);
    // Config was added earlier and is visible from the callback, so the null seen for the probe
    // itself comes from the order of registration and not from an unusable registry.
    EXPECT_TRUE(ProbeManager::sawConfig);
    EXPECT_NE(facade.GetManager<ProbeManager>("Probe"), nullptr);
}

TEST_F(StartUpTest, AddingTheSameNameTwiceKeepsOneComponent) {
    AppFacade& facade = AppFacade::Instance();
    EXPECT_EQ(facade.AddManager<SoundManager>(ManagerName::Sound), nullptr);
    // With the name taken, the call returns the component already there and creates none.
    SoundManager* again = facade.AddManager<SoundManager>(ManagerName::Sound);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(engine::SceneObject::Find("GameManager")->GetComponents<SoundManager>().size(), 1u);
    // A taken name asked for with another type throws, while an unknown name just gives null.
    EXPECT_THROW(facade.AddManager<ConfigManager>(ManagerName::Sound), Orvex::Error);
    EXPECT_EQ(facade.GetManager<ConfigManager>("absent"), nullptr);
}

TEST_F(StartUpTest, BaseAccessorLooksAgainAfterTheManagerWasDestroyed) {
    AppFacade& facade = AppFacade::Instance();
    auto& user = engine::SceneObject::Create("user").AddComponent<ProbeManager>();
    EXPECT_EQ(user.SoundManager(), nullptr);  // not registered yet: cached as null
    facade.AddManager<SoundManager>(ManagerName::Sound);
    SoundManager* first = user.SoundManager();
    ASSERT_NE(first, nullptr);
    engine::Handle<SoundManager> firstHandle(first);
    // Destroys the component but leaves its registration. The accessor must notice the dead
    // manager and not return its cached pointer.
    world.DestroyImmediate(*first);
    EXPECT_EQ(user.SoundManager(), nullptr);
    // The name is freed first, since adding under a taken name does not create a component.
    facade.RemoveManager(ManagerName::Sound);
    facade.AddManager<SoundManager>(ManagerName::Sound);
    ASSERT_NE(user.SoundManager(), nullptr);
    // The handle still refers to the first manager, so its being empty shows that the accessor
    // found a new one, even if both had the same address.
    EXPECT_FALSE(firstHandle);
    EXPECT_TRUE(user.SoundManager()->IsAlive());
}

}  // namespace
