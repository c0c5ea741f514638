// The composition root's services: everything they install is in place while they live, and
// gone (back to the defaults) once they are destroyed.

#include "src/root/Services.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/audio/Mixer.h"
#include "platform/audio/Output.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Settings.h"
#include "platform/engine/World.h"
#include "platform/lua/State.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetPoolObject.h"
#include "src/assets/GResources.h"
#include "src/core/AppFacade.h"
#include "src/core/Controller.h"
#include "src/core/ManagerName.h"
#include "src/core/NotiConst.h"
#include "src/script/LuaManager.h"

using namespace Orvex;

namespace {

// A silent output that reports its own destruction through a flag. Its 8000 Hz rate is also the
// mark by which Probe tells it from the default output.
class CountingOutput final : public audio::Output {
public:
    // The destructor writes through this pointer, so the flag has to outlive the output.
    explicit CountingOutput(bool* destroyed) : m_destroyed(destroyed) {}
    ~CountingOutput() override { *m_destroyed = true; }
    int SampleRate() const override { return 8000; }
    int Channels() const override { return 1; }
    void Write(const float*, std::size_t) override {}

private:
    bool* m_destroyed;
};

// What each installation looks like from the subsystem that reads it.
struct Installed {
    // The tests fill these by position, so reordering them silently changes what each expected
    // value means.
    bool startUp, appSettings, settings, componentTypes, scriptClasses, output, pooledUnderUI;
    bool operator==(const Installed&) const = default;
};

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This state belongs to a singleton and a static registry, not to the fixture, so
        // leftovers from an earlier test would show up in the first Probe.
        Controller::Instance().ResetForTesting();
        Facade::ResetRegistryForTesting();
        auto& uiRoot = engine::SceneObject::Create("UI Root");
        pool = &engine::SceneObject::Create("Gamepool");
        pool->GetTransform().SetParent(&uiRoot.GetTransform());
        engine::SceneObject::Create("GameManager");
        engine::SceneObject::Create("GlobalGenerator");
    }

    // Settings and output stay unset. The option points at the fixture's member, so a test can
    // assign new contents to appSettings and the next Services reads them.
    ServicesOptions WithAppSettings() {
        ServicesOptions options;
        options.appSettings = &appSettings;
        return options;
    }

    // Destroys the objects it makes and closes its runtime, so a test can call it before, during
    // and after the life of a Services.
    Installed Probe() {
        Installed seen{};
        seen.startUp = AppFacade::Instance().HasCommand(NotiConst::START_UP);
        seen.appSettings = engine::AppSettings::Current() == &appSettings;
        seen.settings = engine::Settings::Current() == &store;
        // Both names must be found, so a partial registration counts as not installed.
        seen.componentTypes = GResources::componentTypes().Find("Orvex.LuaManager") != nullptr &&
                              GResources::componentTypes().Find("Orvex.LaunchPanel") != nullptr;
        seen.output = audio::Mixer::Current().GetOutput().SampleRate() == 8000;

        // A fresh script runtime: the framework's classes are registered or not.
        auto& host = engine::SceneObject::Create("probe host");
        auto& lua = host.AddComponent<LuaManager>();
        lua.InitLua();
        seen.scriptClasses = lua.IsRegisteredType("Orvex.LuaManager");
        lua.Close();
        world.DestroyImmediate(host);

        AssetPoolObject parked(AssetBundleManager::Me(), "key", "bundle");
        auto& instance = engine::SceneObject::Create("instance");
        // With the pooling hook installed this call moves the instance under Gamepool; the parent
        // must be read before the instance is destroyed below.
        parked.SetLoadObject(&instance);
        seen.pooledUnderUI = instance.GetTransform().Parent() == &pool->GetTransform();
        world.DestroyImmediate(instance);
        return seen;
    }

    engine::World world;
    engine::SceneObject* pool = nullptr;
    engine::AppSettings appSettings = engine::AppSettings::Parse("", "test");
    engine::Settings store;
};

TEST_F(ServicesTest, InstallWhileAliveAndResetOnDestruction) {
    const Installed none{};
    const Installed all{true, true, true, true, true, true, true};
    // The baseline: without it, a true value seen later could be left over instead of coming from
    // Services.
    ASSERT_EQ(Probe(), none);

    bool outputDestroyed = false;
    {
        Services services(
            {&appSettings, &store, std::make_unique<CountingOutput>(&outputDestroyed)});
        EXPECT_EQ(Probe(), all);
        EXPECT_FALSE(outputDestroyed);
    }
    EXPECT_TRUE(outputDestroyed);  // a file output is finished here
    EXPECT_EQ(Probe(), none);
}

TEST_F(ServicesTest, WithoutOptionsOnlyTheFrameworkIsInstalled) {
    Services services;
    // By position: start-up command, component types, script classes and pooling are in place;
    // both settings objects and the output are not.
    const Installed hooksOnly{true, false, false, true, true, false, true};
    EXPECT_EQ(Probe(), hooksOnly);
    // Probe's false only says that the fixture's own object is not current; the null checks show
    // that no other one is either.
    EXPECT_EQ(engine::AppSettings::Current(), nullptr);
    EXPECT_EQ(engine::Settings::Current(), nullptr);
}

TEST_F(ServicesTest, TheLogRepeatIntervalComesFromTheApplicationSettings) {
    appSettings = engine::AppSettings::Parse("log_repeat_interval = 2.5\n", "test");
    {
        Services services(WithAppSettings());
        EXPECT_EQ(engine::Log::ThrottleInterval(), 2.5);
    }
    EXPECT_EQ(engine::Log::ThrottleInterval(), engine::Log::kDefaultThrottleInterval);

    // A wrong value is an error naming the key, and nothing is installed.
    appSettings = engine::AppSettings::Parse("log_repeat_interval = soon\n", "test");
    // The constructor itself throws, so no destructor runs for this object; whatever it had put in
    // place must already be undone when the handler starts.
    try {
        Services services(WithAppSettings());
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("log_repeat_interval"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Probe(), Installed{});
    Services again;  // and a later one may be created
}

TEST_F(ServicesTest, BoundsFromTheSettingsAreCheckedAtInstallAndAWrongOneIsAnErrorNamingTheKey) {
    struct Case {
        const char* text;
        const char* key;  // null: accepted
    };
    // The first rows bracket their limits: for bundle_open_threads 1 and 64 pass while 0 and 65
    // fail; for extract_parallel_reads 1024 passes while 0 and 1025 fail.
    const Case cases[] = {
        {"bundle_open_threads = 1\n", nullptr},
        {"bundle_open_threads = 64\n", nullptr},
        {"bundle_open_threads = 0\n", "bundle_open_threads"},
        {"bundle_open_threads = 65\n", "bundle_open_threads"},
        {"bundle_open_threads = 100000\n", "bundle_open_threads"},
        {"extract_parallel_reads = 1024\n", nullptr},
        {"extract_parallel_reads = 0\n", "extract_parallel_reads"},
        {"extract_parallel_reads = 1025\n", "extract_parallel_reads"},
        {"update_parallel_downloads = 65\n", "update_parallel_downloads"},
        {"text_cache_max_bytes = 0\n", "text_cache_max_bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        appSettings = engine::AppSettings::Parse(c.text, "test");
        try {
            Services services(WithAppSettings());
            EXPECT_EQ(c.key, nullptr) << "accepted";
        } catch (const engine::AppSettingsError& e) {
            // Stops the test for a row that should have been accepted, before the null key could
            // reach find().
            ASSERT_NE(c.key, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
            EXPECT_EQ(Probe(), Installed{});
        }
    }
}

TEST_F(ServicesTest, StartUpAddsTheManagersThroughTheInstalledCommand) {
    Services services;
    // StartUp relies on the command that the Services above registers, so the Services must exist
    // first.
    AppFacade::Instance().StartUp();
    EXPECT_NE(AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua), nullptr);
}

}  // namespace
