// --watch for assets: a template changed in the source tree is packed again into its bundle of
// the running package and, once no one holds a count on it, unloaded and loaded again, so that
// the next instance comes from the new file; a held bundle waits until it is released.
#include <gtest/gtest.h>

#include "apps/tools/AssetWatcher.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/TextAsset.h"
#include "tests/assets/AssetTestSupport.h"

namespace {

using asset_test::AssetFixture;
using Orvex::GResources;

class AssetWatcherTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        GResources::Initalize();
        watcher = &engine::SceneObject::Create("watcher").AddComponent<tools::AssetWatcher>();
        watcher->Watch(src, out);
    }

    // The `ref` of a fresh instance of what the manager holds for GUI/Panel now.
    std::string PanelRef() {
        auto panel = Load("GUI/Panel");
        engine::SceneObject* copy = GResources::InstantiateGame(panel->asset, nullptr);
        if (!copy) return "(none)";
        std::string ref = copy->GetComponent<asset_test::Holder>()->ref;
        copy->GetWorld().Destroy(*copy);
        return ref;
    }

    void Change(const std::string& ref) {
        bundle_test::WriteFile(src / "assets/GUI/Panel.prefab", asset_test::Template("Panel", ref));
    }

    tools::AssetWatcher* watcher = nullptr;
};

TEST_F(AssetWatcherTest, AChangedTemplateIsRepackedAndItsUnheldBundleReloaded) {
    engine::LogCapture log;
    EXPECT_EQ(PanelRef(), "GUI/Atlas");
    Change("Chain/Mid");
    world->RunFrames(1, 0.0);
    EXPECT_TRUE(
        log.Contains("watch: packed assets/GUI/Panel.prefab again into "
                     "gui/panel.assetbundle"));
    EXPECT_TRUE(log.Contains("watch: reloaded gui/panel.assetbundle"));
    // The new template, with its new dependency loaded for it; the old one gave its back.
    EXPECT_EQ(PanelRef(), "Chain/Mid");
    EXPECT_TRUE(Bundle("chain/mid.assetbundle")->loaded());
    EXPECT_EQ(Bundle("gui/atlas.assetbundle")->refCount(), 1);  // Chain/Mid's, not Panel's
}

TEST_F(AssetWatcherTest, AHeldBundleWaitsUntilItsLastHolderLetsGo) {
    engine::LogCapture log;
    EXPECT_EQ(PanelRef(), "GUI/Atlas");
    ASSERT_EQ(GResources::AddReferenceCount("GUI/Panel"), 1);
    Change("Chain/Mid");
    world->RunFrames(3, 0.0);
    EXPECT_TRUE(
        log.Contains("watch: gui/panel.assetbundle is held; it reloads once no one "
                     "holds a count on it"));
    EXPECT_FALSE(log.Contains("watch: reloaded gui/panel.assetbundle"));
    EXPECT_EQ(PanelRef(), "GUI/Atlas");  // still the old one, whole

    GResources::DecReferenceCount("GUI/Panel");
    world->RunFrames(1, 0.0);
    EXPECT_TRUE(log.Contains("watch: reloaded gui/panel.assetbundle"));
    EXPECT_EQ(PanelRef(), "Chain/Mid");
}

TEST_F(AssetWatcherTest, AnUnloadedBundleIsOnlyRepackedAndABrokenChangeKeepsTheOldBundle) {
    engine::LogCapture log;
    bundle_test::WriteFile(src / "assets/Data/Info.txt", "changed");
    world->RunFrames(1, 0.0);
    EXPECT_TRUE(
        log.Contains("watch: data/info.assetbundle was not loaded; its next load "
                     "reads the new file"));
    auto info = Load("Data/Info");
    auto* text = dynamic_cast<engine::TextAsset*>(info->asset);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "changed");

    // A reference to nothing does not pack: the package keeps the bundle it had.
    Change("GUI/Missing");
    world->RunFrames(1, 0.0);
    EXPECT_FALSE(log.Texts(engine::LogLevel::Error).empty());
    EXPECT_NE(log.Texts(engine::LogLevel::Error).back().find("references 'GUI/Missing'"),
              std::string::npos);
    EXPECT_EQ(PanelRef(), "GUI/Atlas");

    // Nor does a field its type would only take clamped, as the packer checks it.
    bundle_test::WriteFile(src / "assets/GUI/Panel.prefab",
                           "orvex-scene 1\nobject Panel\n  component Test.Holder\n"
                           "    ref \"GUI/\xff\"\n");
    world->RunFrames(1, 0.0);
    EXPECT_NE(
        log.Texts(engine::LogLevel::Error)
            .back()
            .find(
                "Panel.prefab:4: field ref of Test.Holder: ref is a text that is not valid UTF-8"),
        std::string::npos)
        << log.Texts(engine::LogLevel::Error).back();
    EXPECT_EQ(PanelRef(), "GUI/Atlas");
}

}  // namespace
