#pragma once
// A real package for the asset tests: a small source tree packed by orvex-pack into a temporary
// directory, a world on the manual clock whose packaged assets directory is that package, the
// UI root with its pool node, and a fresh asset bundle manager per test.
//
// Package: GUI/Atlas (texture), GUI/Panel (template referencing GUI/Atlas), Chain/Mid
// (template referencing GUI/Atlas), Chain/Top (template referencing Chain/Mid), Data/Info
// (text "hello"), configuration Item.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/ComponentTypes.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetPoolObject.h"
#include "src/assets/GResources.h"
#include "src/ui/UIUtil.h"
#include "src/util/Util.h"
#include "tests/platform/engine/bundle/BundleTestSupport.h"

namespace asset_test {

namespace fs = std::filesystem;

// The component the test templates use: remembers its fields.
class Holder : public engine::Behaviour {
public:
    std::string ref;
    const char* TypeName() const override { return "Holder"; }
};

inline void RegisterHolder(engine::ComponentTypeRegistry& types) {
    engine::RegisterComponentType<Holder>(
        types, "Test", "Holder",
        [](Holder& h, std::string_view field, const engine::TemplateValue& v) {
            if (field != "ref") throw std::invalid_argument("unknown field");
            h.ref = std::get<engine::AssetReference>(v).path;
        },
        [](const Holder& from, Holder& to) { to.ref = from.ref; });
}

inline std::string Template(const std::string& name, const std::string& ref) {
    return "orvex-scene 1\nobject " + name + "\n  component Test.Holder\n    ref @" + ref +
           "\n  object child\n    position 1 2 3\n";
}

// What a load callback received.
struct Answer {
    int calls = 0;
    std::string key;
    engine::Object* asset = nullptr;
    Orvex::Value userData;
    bool pool = false;
    long long frame = -1;  // of the call
};

class AssetFixture : public testing::Test {
protected:
    bundle_test::TempDir dir;
    fs::path src = dir / "src";
    fs::path out = dir / "out";
    fs::path writable = dir / "writable";
    std::unique_ptr<engine::World> world;
    engine::ComponentTypeRegistry types;
    engine::SceneObject* uiRoot = nullptr;

    void SetUp() override {
        bundle_test::WriteFile(src / "assets/GUI/Atlas.png",
                               bundle_test::MakePng(1, 1, {1, 2, 3, 4}));
        bundle_test::WriteFile(src / "assets/GUI/Panel.prefab", Template("Panel", "GUI/Atlas"));
        bundle_test::WriteFile(src / "assets/Chain/Mid.prefab", Template("Mid", "GUI/Atlas"));
        bundle_test::WriteFile(src / "assets/Chain/Top.prefab", Template("Top", "Chain/Mid"));
        bundle_test::WriteFile(src / "assets/Data/Info.txt", "hello");
        bundle_test::WriteFile(src / "config/json/Item.json", "{\"id\":1}");
        orvex_pack::PackOptions options;
        options.source = src;
        options.output = out;
        orvex_pack::Pack(options);
        fs::create_directories(writable);

        Orvex::AssetBundleManager::ResetInstance();
        Orvex::GResources::unloadNotDelayCache(false);
        world = std::make_unique<engine::World>();
        world->SetAwaitBackgroundWork(true);
        world->GetApplication().streamingAssetsPath = out.string();
        world->GetApplication().persistentDataPath = writable.string();
        uiRoot = &engine::SceneObject::Create("UI Root");
        engine::SceneObject::Create("Gamepool").GetTransform().SetParent(&uiRoot->GetTransform());
        RegisterHolder(types);
        Orvex::GResources::SetComponentTypes(&types);
        // What the composition root installs in the runner.
        Orvex::AssetPoolObject::SetPoolParent(&Orvex::UIUtil::GetGamePool);
        Orvex::Util::SetUnloadUnusedAssetsHook(
            [] { Orvex::GResources::UnloadUnreferencedAssets(); });
    }

    void TearDown() override {
        world.reset();
        Orvex::AssetBundleManager::ResetInstance();
        Orvex::GResources::SetComponentTypes(nullptr);
        Orvex::AssetPoolObject::SetPoolParent(nullptr);
        Orvex::Util::SetUnloadUnusedAssetsHook(nullptr);
        Orvex::GResources::onInitalizeFinish.RemoveAllListeners();
        Orvex::GResources::unloadNotDelayCache(false);
    }

    Orvex::AssetBundleManager& M() { return Orvex::AssetBundleManager::Me(); }

    // Replaces the package's manifest with one naming `graph`.
    void WriteManifest(const engine::BundleManifest::Graph& graph) {
        engine::BundleWriter writer{std::string(engine::kManifestBundleName)};
        writer.AddAsset(std::string(engine::kManifestAssetName), engine::AssetType::BundleManifest,
                        engine::BundleManifest::SerializeGraph(graph), true);
        writer.Write((out / engine::kManifestBundleName).string());
    }

    // Requests `path`; the answer fills in when the callback runs.
    std::shared_ptr<Answer> Request(const std::string& path, Orvex::Value userData = {}) {
        auto answer = std::make_shared<Answer>();
        Orvex::GResources::LoadAssetAsync(
            path,
            Orvex::AssetLoadCallbck([answer](const std::string& key, engine::Object* asset,
                                             const Orvex::Value& data, bool pool) {
                ++answer->calls;
                answer->frame = engine::World::Current().FrameCount();
                answer->key = key;
                answer->asset = asset;
                answer->userData = data;
                answer->pool = pool;
            }),
            userData);
        return answer;
    }

    // Runs frames without moving the clock until `done` holds; false when it did not within
    // `frames`. Each frame first waits for the bundle opens started before it, so a load takes
    // the same number of frames in every run.
    template <class Pred>
    bool RunUntil(Pred done, int frames = kLoadFrames) {
        for (int i = 0; i < frames && !done(); ++i) world->RunFrames(1, 0.0);
        return done();
    }
    // More frames than any load of the test package takes (one per level of dependencies, and
    // a few more).
    static constexpr int kLoadFrames = 40;

    // Requests `path` and waits for its answer.
    std::shared_ptr<Answer> Load(const std::string& path) {
        auto answer = Request(path);
        EXPECT_TRUE(RunUntil([&] { return answer->calls > 0; })) << path << " never answered";
        return answer;
    }

    // Moves the manual clock on by `seconds` in frames of `step`.
    void Advance(double seconds, double step = 0.25) {
        world->RunFrames(static_cast<int>(seconds / step + 0.5), step);
    }

    Orvex::AssetBundleObject* Bundle(const std::string& key) { return M().FindAssetBundle(key); }
    Orvex::AssetResourceObject* Resource(const std::string& key) {
        return M().FindAssetResource(key);
    }
};

}  // namespace asset_test
