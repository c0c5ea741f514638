/*
 * Follows a request from a path to its answer. The path becomes a lower-case bundle key, the
 * bundle is loaded together with the dependencies the manifest names, and a callback receives the
 * key, the asset, the caller's own value and a flag for pooled instances. The bundle and the
 * resource have separate records with separate counts, and many tests read both. Initalize reads
 * the manifest, so a test that needs dependencies calls it first; ResetInstance comes before it
 * where records must start cold. Later tests cover parked instances, which are handed out ahead of
 * the loaded asset, then instantiation and configuration text.
 */
#include "src/assets/AssetBundleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/engine/bundle/TextAsset.h"
#include "src/core/Error.h"
#include "src/script/ConfigManager.h"
#include "src/ui/UIUtil.h"

namespace {

using asset_test::AssetFixture;
using Orvex::GResources;
namespace fs = std::filesystem;

// The suite has the same name as the manager, so inside these tests the manager has to be written
// Orvex::AssetBundleManager.
class AssetBundleManager : public AssetFixture {};

TEST_F(AssetBundleManager, LoadsATemplateAfterItsDependencyAndCountsEachOnce) {
    GResources::Initalize();
    ASSERT_TRUE(GResources::initalized());
    auto answer = Load("GUI/Panel");
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->key, "gui/panel.assetbundle");
    EXPECT_FALSE(answer->pool);
    auto* panel = dynamic_cast<engine::SceneTemplateAsset*>(answer->asset);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Name(), "Panel");
    // The loaded bundle holds its dependency; the resource record holds its bundle.
    EXPECT_EQ(Bundle("gui/atlas.assetbundle")->refCount(), 1);
    EXPECT_EQ(Bundle("gui/panel.assetbundle")->refCount(), 1);
    // A finished load counts no holder in. Callers do that themselves with AddReferenceCount, so
    // the resource stays at 0 while its bundle is already at 1.
    EXPECT_EQ(Resource("gui/panel.assetbundle")->refCount(), 0);
    EXPECT_TRUE(Resource("gui/panel.assetbundle")->wanned());
}

TEST_F(AssetBundleManager, TwoRequestsWhileLoadingShareOneLoadAndCallBackOnceEach) {
    GResources::Initalize();
    auto first = Request("GUI/Panel", Orvex::Value(1));
    // The two paths differ in letter case but give one key, so the second request joins the load
    // already under way. The values 1 and 2 show that the callbacks keep their own data although
    // they share the asset.
    auto second = Request("gui/PANEL", Orvex::Value(2));
    ASSERT_TRUE(RunUntil([&] { return first->calls && second->calls; }));
    world->RunFrames(5, 0.0);  // a few more frames: no second answer comes
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(first->asset, second->asset);
    EXPECT_EQ(first->userData.AsInteger(), 1);
    EXPECT_EQ(second->userData.AsInteger(), 2);
    EXPECT_EQ(Bundle("gui/panel.assetbundle")->refCount(), 1);  // one asset lookup
}

TEST_F(AssetBundleManager, ALoadedAssetIsAnsweredBeforeTheRequestReturns) {
    GResources::Initalize();
    auto first = Load("Data/Info");
    auto again = Request("DATA/info");
    // No frame is run after the request, so a count of 1 here means that the callback ran inside
    // Request.
    EXPECT_EQ(again->calls, 1);
    EXPECT_EQ(again->asset, first->asset);
    EXPECT_EQ(dynamic_cast<engine::TextAsset*>(again->asset)->Text(), "hello");
}

TEST_F(AssetBundleManager, AnAssetNotYetLoadedIsAnsweredInALaterFrameAndAlwaysInTheSameOne) {
    // A file of this name exists, so the empty answer for ../outside comes from the refusal and
    // not from an absent file.
    bundle_test::WriteFile(dir / "outside.assetbundle", "x");
    struct Case {
        const char* path;
        const char* bundleFirst;  // a bundle loaded before the request, or none
    };
    const Case cases[] = {
        {"Data/Info", nullptr},                  // one bundle
        {"Chain/Top", nullptr},                  // a chain of three
        {"Chain/Mid", "chain/mid.assetbundle"},  // the bundle is loaded, the asset is not
        {"Nowhere/Thing", nullptr},              // no such file
        {"../outside", nullptr},                 // refused without opening anything
    };
    // The delay is compared between rounds of one case, not between cases: the first round stores
    // its frame count and the next two must match it.
    for (const Case& c : cases) {
        std::optional<long long> frames;
        for (int round = 0; round < 3; ++round) {
            // Without a new manager the second round would find the asset loaded and be answered
            // inside the request. Initalize has to follow, because the new manager has not read
            // the manifest.
            Orvex::AssetBundleManager::ResetInstance();
            GResources::Initalize();
            if (c.bundleFirst) {
                // Loading the bundle alone leaves its asset unread. The request must still wait
                // for a later frame, even though no file has to be opened for it.
                auto& bundle = M().LoadAssetBundleAsync(c.bundleFirst);
                ASSERT_TRUE(RunUntil([&] { return bundle.loaded(); }));
            }
            // The frame is noted before the request, so the difference from answer->frame is the
            // number of frames the caller waited.
            const long long requested = world->FrameCount();
            auto answer = Request(c.path);
            EXPECT_EQ(answer->calls, 0) << c.path << ": answered inside the request";
            ASSERT_TRUE(RunUntil([&] { return answer->calls > 0; })) << c.path;
            EXPECT_GT(answer->frame, requested) << c.path;
            if (!frames) frames = answer->frame - requested;
            EXPECT_EQ(answer->frame - requested, *frames) << c.path << ", round " << round;
        }
    }
}

TEST_F(AssetBundleManager, AnEmptyPathIsAnsweredAtOnceWithNothingAndMakesNoRecord) {
    auto answer = Request("");
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->asset, nullptr);
    EXPECT_FALSE(answer->pool);
    // An empty path would otherwise turn into a key that is nothing but the extension, so this is
    // where a stray record would show up.
    EXPECT_EQ(Resource(".assetbundle"), nullptr);
}

TEST_F(AssetBundleManager, BundleFilesAreReadFromTheWritableDirectoryFirst) {
    // The key has no file in the writable directory yet, so the path falls back to the package.
    // The second call sees the file written in between, which shows that the choice is made anew
    // and not remembered from the first call.
    EXPECT_EQ(M().BundleLoadPath("gui/panel.assetbundle"), out.string() + "/gui/panel.assetbundle");
    bundle_test::WriteFile(writable / "gui/panel.assetbundle", "x");
    EXPECT_EQ(M().BundleLoadPath("gui/panel.assetbundle"),
              writable.string() + "/gui/panel.assetbundle");
}

TEST_F(AssetBundleManager, AMissingDependencyFileDoesNotStopItsDependent) {
    // The file goes but the manifest still lists it, so the manager does try to load it as a
    // dependency of the panel.
    fs::remove(out / "gui/atlas.assetbundle");
    GResources::Initalize();
    auto answer = Load("GUI/Panel");
    EXPECT_NE(answer->asset, nullptr);
    auto* atlas = Bundle("gui/atlas.assetbundle");
    ASSERT_NE(atlas, nullptr);
    // loaded() says that the attempt is over, not that it succeeded; the null assetBundle() marks
    // the failure. The dependent takes no count on a failed dependency, hence 0 below where a good
    // atlas would have 1.
    EXPECT_TRUE(atlas->loaded());
    EXPECT_EQ(atlas->assetBundle(), nullptr);
    EXPECT_EQ(atlas->refCount(), 0);
}

TEST_F(AssetBundleManager, AMissingBundleFileIsAnsweredWithNothingAndCannotBeCounted) {
    GResources::Initalize();
    auto answer = Load("Nowhere/Thing");
    EXPECT_EQ(answer->asset, nullptr);
    // AddReferenceCount returns the count after the call. The 0 means the holder was not counted
    // in, since the record has no asset to hold.
    EXPECT_EQ(GResources::AddReferenceCount("Nowhere/Thing"), 0);
    auto again = Request("Nowhere/Thing");
    EXPECT_EQ(again->calls, 1);  // answered at once until a sweep deletes the record
}

TEST_F(AssetBundleManager, UnsafeBundlePathsOpenNoFile) {
    bundle_test::WriteFile(dir / "outside.assetbundle", "x");
    GResources::Initalize();
    engine::LogCapture log;
    auto answer = Load("../outside");
    EXPECT_EQ(answer->asset, nullptr);
    EXPECT_TRUE(
        log.Contains("AssetBundleManager: refusing the bundle path ../outside.assetbundle"));
}

TEST_F(AssetBundleManager, ADamagedBundleIsAnsweredWithNothingAndLoggedOnceWithPathAndReason) {
    GResources::Initalize();
    const std::string whole = bundle_test::ReadFile(out / "data/info.assetbundle");
    std::string hostileIndex = whole;
    // Raises the size the index entry declares to 2,000,000,000 bytes while the file itself stays
    // small. The expected reason quotes that figure, so the declared size has to be reported and
    // not just a general failure.
    bundle_test::DeclareSize(hostileIndex, "orvex-bundle.json", 2000000000u);
    std::string noise(600, '\0');
    // A fixed formula keeps the noise the same on every run: byte 0 is 0, byte 1 is 7919 % 251 =
    // 138, byte 2 is 25, and the pattern repeats after 251 bytes.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 7919 % 251);
    struct Case {
        const char* path;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"Damaged/Truncated", whole.substr(0, whole.size() / 2), "not a bundle file or damaged"},
        {"Damaged/Empty", "", "not a bundle file (the file is empty)"},
        {"Damaged/Noise", noise, "not a bundle file or damaged"},
        {"Damaged/Index", hostileIndex, "entry 'orvex-bundle.json' declares 2000000000 bytes"},
    };
    for (const Case& c : cases) {
        // The file has to be written under the key and not the path as typed: Damaged/Empty is
        // looked for as damaged/empty.assetbundle.
        const std::string key = engine::AssetKeyOf(c.path);
        const std::string file = (out / key).string();
        bundle_test::WriteFile(file, c.bytes);
        engine::LogCapture log;
        auto answer = Load(c.path);
        EXPECT_EQ(answer->asset, nullptr) << c.path;
        // Deleted and asked for again: the file is opened again, but not reported again.
        GResources::DecReferenceCount(c.path, 0);
        // Passing false sweeps at once instead of waiting out the release times. The check that
        // follows proves the bundle record was reset; otherwise the second Load would be answered
        // from the old record and never reach the file.
        GResources::UnloadUnusedAssets(false);
        ASSERT_FALSE(Bundle(key)->loaded()) << c.path;
        EXPECT_EQ(Load(c.path)->asset, nullptr) << c.path;
        // The fixture's manifest does not list these bundles: that has its own line.
        std::vector<std::string> warnings = log.Texts(engine::LogLevel::Warning);
        std::erase_if(warnings, [](const std::string& w) {
            return w.starts_with("AssetBundleManager: the package has no asset ");
        });
        // Two failed loads lie behind this single warning, so the memory of what was reported must
        // outlive the deleted record.
        ASSERT_EQ(warnings.size(), 1u) << c.path << ": " << testing::PrintToString(log.Texts());
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test.
        EXPECT_EQ(warnings[0].rfind("AssetBundleManager: cannot open the bundle " + file + ": ", 0),
                  0u)
            << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
    }
}

// A path the package does not have (a misspelt panel, a sound never packed) is answered with
// nothing as before, and named: once for any number of requests, each path on its own line.
TEST_F(AssetBundleManager, ARequestForAnAssetThePackageLacksIsAWarningNamingItOnce) {
    GResources::Initalize();
    engine::LogCapture log;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Load("GUI/ShopPanl")->asset, nullptr);
    EXPECT_EQ(Load("AssetResources/Sound/NoSuchSound")->asset, nullptr);
    EXPECT_NE(Load("GUI/Panel")->asset, nullptr);
    // The whole list is compared, order included, so the good GUI/Panel request must add no line.
    // A warning gives the path as it was asked for, followed by the key it became.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{
                  "AssetBundleManager: the package has no asset GUI/ShopPanl "
                  "(gui/shoppanl.assetbundle)",
                  "AssetBundleManager: the package has no asset AssetResources/Sound/NoSuchSound "
                  "(assetresources/sound/nosuchsound.assetbundle)"}));
}

TEST_F(AssetBundleManager, ADamagedManifestIsAnErrorAndBundlesStillLoadWithoutDependencies) {
    const std::string manifest = (out / "StreamingAssets").string();
    const std::string whole = bundle_test::ReadFile(manifest);
    const std::pair<std::string, const char*> cases[] = {
        {whole.substr(0, whole.size() - 30), "not a bundle file or damaged"},
        {"", "the file is empty"},
    };
    for (const auto& [bytes, reason] : cases) {
        // A new manager for each case, so that the second damaged manifest is read by one that has
        // loaded nothing yet.
        Orvex::AssetBundleManager::ResetInstance();
        bundle_test::WriteFile(manifest, bytes);
        engine::LogCapture log;
        GResources::Initalize();
        // initalized() tells whether a manifest was read, not whether Initalize was called. It
        // stays false here although the call returned normally.
        EXPECT_FALSE(GResources::initalized());
        const auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(log.Texts());
        EXPECT_EQ(
            errors[0].rfind("AssetBundleManager: the manifest bundle is damaged (" + manifest, 0),
            0u)
            << errors[0];
        EXPECT_NE(errors[0].find(reason), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("bundles load without their dependencies"), std::string::npos);
        EXPECT_NE(Load("GUI/Panel")->asset, nullptr);
    }
}

TEST_F(AssetBundleManager, WithoutAManifestABundleLoadsWithoutItsDependencies) {
    fs::remove(out / "StreamingAssets");
    GResources::Initalize();
    EXPECT_FALSE(GResources::initalized());
    // No manifest gives an empty optional, which is different from an empty list: the list means
    // that the bundle is known and depends on nothing.
    EXPECT_FALSE(M().GetAssetBundleDirectDependencies("gui/panel").has_value());
    auto answer = Load("GUI/Panel");
    EXPECT_NE(answer->asset, nullptr);
    // Nothing names the atlas as a dependency now, so no record is made for it. When the manifest
    // lists it and only the file is gone, a record does exist.
    EXPECT_EQ(Bundle("gui/atlas.assetbundle"), nullptr);
}

TEST_F(AssetBundleManager, ADependencyCycleIsReportedOnceAndEveryBundleStillLoads) {
    engine::BundleManifest::Graph graph{{"chain/top.assetbundle", {"chain/mid.assetbundle"}},
                                        {"chain/mid.assetbundle", {"chain/top.assetbundle"}}};
    WriteManifest(graph);
    engine::LogCapture log;
    GResources::Initalize();
    GResources::Initalize();  // loaded once: reported once
    // The reported cycle starts and ends at mid, and the dependency dropped is the one that closes
    // it, top on mid. The dependency of mid on top remains, so mid loads after top and neither
    // waits for the other.
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{
                  "AssetBundleManager: dependency cycle chain/mid.assetbundle -> "
                  "chain/top.assetbundle -> chain/mid.assetbundle; the dependency of "
                  "chain/top.assetbundle on chain/mid.assetbundle is ignored"});
    // Both ends are requested before a frame runs, so the two loads are in progress together; a
    // cycle left unbroken would have them waiting on each other.
    auto top = Request("Chain/Top");
    auto mid = Request("Chain/Mid");
    ASSERT_TRUE(RunUntil([&] { return top->calls && mid->calls; }));
    EXPECT_NE(top->asset, nullptr);
    EXPECT_NE(mid->asset, nullptr);
}

TEST_F(AssetBundleManager, ALongCycleIsNamedByItsEndsAndThousandsOfThemAreCountedPastAHundred) {
    // A chain 2,000 deep where every bundle also depends on the first closes 1,999 cycles, up
    // to 2,000 bundles long: spelt out whole they would be megabytes of log, and one line
    // each would still be 1,999 lines.
    constexpr int kDepth = 2000;
    const auto key = [](int i) { return "chain/n" + std::to_string(i) + ".assetbundle"; };
    engine::BundleManifest::Graph graph;
    // Bundle n0 depends on n1 alone, n1 on n2 and n0, and so on down to n1999, which depends on n0
    // alone. Each bundle after the first therefore closes one cycle through n0.
    for (int i = 0; i < kDepth; ++i) {
        std::vector<std::string> deps;
        if (i + 1 < kDepth) deps.push_back(key(i + 1));
        if (i > 0) deps.push_back(key(0));
        graph.emplace(key(i), std::move(deps));
    }
    WriteManifest(graph);
    engine::LogCapture log;
    GResources::Initalize();
    const auto errors = log.Texts(engine::LogLevel::Error);
    // The walk meets the longest first: a hundred are named, the other 1,899 counted.
    ASSERT_EQ(errors.size(), 101u);
    // A cycle of 2,000 keys spelt out in full would be far longer than this, so the limit proves
    // that the middle was left out.
    for (const std::string& e : errors) ASSERT_LT(e.size(), 1024u) << e.substr(0, 2048);
    EXPECT_EQ(errors.back(),
              "AssetBundleManager: " + std::to_string(kDepth - 1 - 100) +
                  " more dependency cycles; the dependency that closes each is ignored as well");
    // Each is still broken: the shortest, never named, as well as the longest.
    EXPECT_EQ(M().GetAssetBundleDirectDependencies(key(1)),
              std::optional<std::vector<std::string>>(std::vector<std::string>{key(2)}));
    // The longest names its first four, a count and its last three.
    const std::string longest =
        "AssetBundleManager: dependency cycle " + key(0) + " -> " + key(1) + " -> " + key(2) +
        " -> " + key(3) + " -> ... (" + std::to_string(kDepth - 7) + " more) -> " +
        key(kDepth - 3) + " -> " + key(kDepth - 2) + " -> " + key(kDepth - 1) + " -> " + key(0) +
        "; the dependency of " + key(kDepth - 1) + " on " + key(0) + " is ignored";
    // Of the 2,000 bundles seven are spelt out, n0 to n3 and n1997 to n1999, which leaves 1,993
    // for the count. The n0 at the end repeats the start and is not counted. The search covers the
    // whole list, so the line's position is not fixed here.
    EXPECT_NE(std::find(errors.begin(), errors.end(), longest), errors.end()) << errors.back();
    // The last bundle had just the dependency that closed the longest cycle. With that ignored its
    // list is empty, but it is still a known bundle and so not an empty optional.
    EXPECT_EQ(M().GetAssetBundleDirectDependencies(key(kDepth - 1)),
              std::optional<std::vector<std::string>>(std::vector<std::string>{}));
}

TEST_F(AssetBundleManager, AHeldBundleAskedToReloadReadsTheManifestOnlyOnceItIsLetGo) {
    using Reload = Orvex::AssetBundleManager::Reload;
    GResources::Initalize();
    auto panel = Load("GUI/Panel");
    // This one count is what makes the bundle held; the reload is refused until it is given back
    // below.
    ASSERT_EQ(GResources::AddReferenceCount(panel->key), 1);
    // The new manifest has a cycle, so each read of it shows as one error line.
    WriteManifest({{"gui/panel.assetbundle", {"gui/atlas.assetbundle"}},
                   {"gui/atlas.assetbundle", {"gui/panel.assetbundle"}}});
    engine::LogCapture log;
    // A watcher asks again every frame while the bundle is held.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(M().ReloadChangedBundle("GUI/Panel"), Reload::Held);
    // No error line yet means that the three refused reloads did not read the new manifest, so
    // asking each frame costs no repeated reading.
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
    GResources::DecReferenceCount(panel->key);
    // The reload goes through as soon as the count is back at 0; no release wait has to pass
    // first.
    EXPECT_EQ(M().ReloadChangedBundle("GUI/Panel"), Reload::Reloaded);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
    // A bundle that is not loaded has nothing to reload, yet the manifest is read again, as the
    // second error line shows.
    EXPECT_EQ(M().ReloadChangedBundle("Data/Info"), Reload::NotLoaded);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 2u);
}

TEST_F(AssetBundleManager, InitalizeRaisesItsEventOnEveryCall) {
    int raised = 0;
    GResources::onInitalizeFinish.AddListener([&] { ++raised; });
    GResources::Initalize();
    GResources::Initalize();
    // The second call finds the manifest already read and still raises the event, so a listener
    // has to cope with being called more than once.
    EXPECT_EQ(raised, 2);
}

// ---- Path-keyed pool ----------------------------------------------------------------------

class AssetPool : public AssetFixture {
protected:
    // A plain pointer to the copy made in SetUp. It is not cleared when a test destroys the
    // object, so it must not be followed after that.
    engine::SceneObject* instance = nullptr;
    // Each pool test starts with the panel loaded, one holder counted in and one live copy under
    // uiRoot. The fixture's own SetUp comes first because the loading and uiRoot belong to it. A
    // failed ASSERT here keeps the test body from running without an instance.
    void SetUp() override {
        AssetFixture::SetUp();
        GResources::Initalize();
        auto answer = Load("GUI/Panel");
        ASSERT_EQ(GResources::AddReferenceCount(answer->key), 1);
        instance = GResources::InstantiateGame(answer->asset, &uiRoot->GetTransform());
    }
    // Reads the resource record's count, not the bundle's. The record must exist, which SetUp sees
    // to by loading the panel.
    int Count() { return Resource("gui/panel.assetbundle")->refCount(); }
};

TEST_F(AssetPool, ARecycledInstanceAnswersTheNextRequestWithThePoolFlag) {
    GResources::RecycleAsset("GUI/Panel", instance, true);
    EXPECT_EQ(instance->GetTransform().Parent(), Orvex::UIUtil::GetGamePool());
    // Parking does not count the holder out. The count stays with the parked instance and passes
    // to whoever receives it, so a receiver told that the answer is pooled must not count in
    // again.
    EXPECT_EQ(Count(), 1);
    auto pooled = Request("GUI/Panel");
    EXPECT_EQ(pooled->calls, 1);
    EXPECT_EQ(pooled->asset, instance);
    EXPECT_TRUE(pooled->pool);
    EXPECT_EQ(Count(), 1);
    auto next = Request("GUI/Panel");  // the pool is empty again: the loaded asset
    EXPECT_FALSE(next->pool);
    EXPECT_NE(next->asset, instance);
}

TEST_F(AssetPool, RecyclingByPathOrByKeyParksWhereRequestsByPathOrByKeyLook) {
    struct Case {
        const char* recycled;
        const char* requested;
    };
    const Case cases[] = {
        {"GUI/Panel", "GUI/Panel"},
        {"gui/panel.assetbundle", "GUI/Panel"},  // the key a callback received
        {"GUI/Panel", "gui/panel.assetbundle"},
        {"Gui/Panel.AssetBundle", "gui/PANEL"},
    };
    // One instance serves all four cases, because the request that ends a round takes it out of
    // the pool before the next round parks it again.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.recycled) + " / " + c.requested);
        GResources::RecycleAsset(c.recycled, instance, true);
        ASSERT_EQ(M().PoolCount("gui/panel.assetbundle"), 1u);
        // The entry keeps the asset name as the path writes it.
        EXPECT_EQ(M().FirstPooled("gui/panel.assetbundle")->bundleName(), "Panel");
        auto answer = Request(c.requested);
        EXPECT_TRUE(answer->pool);
        EXPECT_EQ(answer->asset, instance);
        EXPECT_EQ(answer->key, "gui/panel.assetbundle");
        EXPECT_EQ(Count(), 1);  // the holder's count travels with the instance
    }
}

TEST_F(AssetPool, TheEntryIsGoneBeforeTheCallbackRuns) {
    GResources::AddGameObjectPool("GUI/Panel", instance);
    std::shared_ptr<asset_test::Answer> inner;
    // The pool can never hold 99 here, so reading 0 afterwards proves that the callback ran and
    // found the pool empty.
    std::size_t seen = 99;
    GResources::LoadAssetAsync(
        "GUI/Panel", Orvex::AssetLoadCallbck(
                         [&](const std::string& key, engine::Object*, const Orvex::Value&, bool) {
                             seen = M().PoolCount(key);
                             // A request made from inside the callback must get the loaded asset.
                             // If the entry were removed after the callback, this one would be
                             // given the same instance a second time.
                             inner = Request("GUI/Panel");
                         }));
    EXPECT_EQ(seen, 0u);
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->pool);
}

TEST_F(AssetPool, AnInstanceDestroyedWhileParkedIsDiscardedAndItsCountGivenBack) {
    GResources::AddGameObjectPool("GUI/Panel", instance);
    // Destroying the object does not remove its pool entry. The next request finds the dead entry,
    // drops it and answers with the loaded asset instead.
    world->DestroyImmediate(*instance);
    auto answer = Request("GUI/Panel");
    EXPECT_FALSE(answer->pool);
    EXPECT_NE(answer->asset, nullptr);
    // The dead instance carried the count of 1, which is given back with its entry. The caller now
    // has an unpooled asset and has to count itself in.
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(M().PoolCount(), 0u);
}

TEST_F(AssetPool, ParkingNoneOrTwiceIsIgnored) {
    engine::LogCapture log;
    GResources::AddGameObjectPool("GUI/Panel", nullptr);
    GResources::AddGameObjectPool("GUI/Panel", instance);
    GResources::AddGameObjectPool("GUI/Panel", instance);
    EXPECT_EQ(M().PoolCount(), 1u);
    // A missing instance is reported by key, since there is no object to name, and a repeated one
    // by its own name. Neither call changes the pool.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{
                  "AddGameObjectPool: no instance to park for gui/panel.assetbundle",
                  "AddGameObjectPool: Panel is already parked"}));
}

TEST_F(AssetPool, DecGameObjectPoolDestroysOneInstanceAndCountsOutOnce) {
    auto* asset = Resource("gui/panel.assetbundle")->GetLoadObject();
    // Handles are used because they test false once their object is destroyed, which a plain
    // pointer could not show.
    std::vector<engine::Handle<engine::SceneObject>> parked{
        engine::Handle<engine::SceneObject>(instance)};
    for (int i = 0; i < 2; ++i) {
        // One count for each extra copy. With the one from SetUp that makes 3, matching the three
        // entries about to be parked.
        GResources::AddReferenceCount("GUI/Panel");
        parked.emplace_back(GResources::InstantiateGame(asset, &uiRoot->GetTransform()));
    }
    for (auto& p : parked) GResources::AddGameObjectPool("GUI/Panel", p.Get());
    ASSERT_EQ(Count(), 3);
    GResources::DecGameObjectPool("GUI/Panel");
    world->RunFrames(1, 0.0);
    // The instance parked first is the one destroyed. Count and pool both fall from 3 to 2, so
    // they stay in step.
    EXPECT_FALSE(parked[0]);
    EXPECT_TRUE(parked[1] && parked[2]);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(M().PoolCount(), 2u);
}

TEST_F(AssetPool, DecAllDestroysLiveInstancesAndCountsEveryEntryOut) {
    auto* asset = Resource("gui/panel.assetbundle")->GetLoadObject();
    GResources::AddReferenceCount("GUI/Panel");
    auto* second = GResources::InstantiateGame(asset, &uiRoot->GetTransform());
    engine::Handle<engine::SceneObject> live(second);
    GResources::AddGameObjectPool("GUI/Panel", instance);
    GResources::AddGameObjectPool("GUI/Panel", second);
    // Leaves one dead and one live entry, with a count of 2 between them. Both entries must be
    // counted out to reach 0; passing over the dead one would leave 1 behind and keep the panel
    // loaded.
    world->DestroyImmediate(*instance);
    GResources::DecAllGameObjectPool();
    world->RunFrames(1, 0.0);
    EXPECT_FALSE(live);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(M().PoolCount(), 0u);
}

// ---- Instantiation and configuration ------------------------------------------------------

TEST_F(AssetBundleManager, InstantiateGameCopiesTemplatesOnly) {
    GResources::Initalize();
    auto panel = Load("GUI/Panel");
    engine::SceneObject& parent = engine::SceneObject::Create("parent");
    // Moves the parent off the origin to tell a reset local position from a kept world position: a
    // copy left at the world origin would have the local position (-5, -5, -5), not zero.
    parent.GetTransform().SetLocalPosition(engine::Vector3(5, 5, 5));
    engine::SceneObject* copy = GResources::InstantiateGame(panel->asset, &parent.GetTransform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Panel");
    EXPECT_EQ(copy->GetTransform().Parent(), &parent.GetTransform());
    EXPECT_EQ(copy->GetTransform().LocalPosition(), engine::Vector3(0, 0, 0));
    EXPECT_EQ(copy->GetTransform().LocalScale(), engine::Vector3(1, 1, 1));
    EXPECT_EQ(copy->GetComponent<asset_test::Holder>()->ref, "GUI/Atlas");
    // The reset applies to the root of the copy alone; a child keeps the offset stored in the
    // template.
    EXPECT_EQ(copy->GetTransform().Find("child")->LocalPosition(), engine::Vector3(1, 2, 3));

    // The source is now a live object and not a template asset. That is allowed too, but the
    // copy's name gets the (Clone) suffix, which a copy of a template does not have.
    engine::SceneObject* root = GResources::InstantiateGame(copy, nullptr);
    EXPECT_EQ(root->Name(), "Panel(Clone)");
    EXPECT_EQ(root->GetComponent<asset_test::Holder>()->ref, "GUI/Atlas");

    auto atlas = Load("GUI/Atlas");
    ASSERT_NE(atlas->asset, nullptr);
    // The atlas loads but cannot be instantiated. The object count before and after shows that a
    // refused call leaves nothing behind in the world.
    std::size_t objects = world->Objects().size();
    EXPECT_EQ(GResources::InstantiateGame(atlas->asset, &parent.GetTransform()), nullptr);
    EXPECT_EQ(GResources::InstantiateGame(nullptr, nullptr), nullptr);
    EXPECT_EQ(world->Objects().size(), objects);
}

TEST_F(AssetBundleManager, AnUnknownComponentTypeIsAnErrorNamingTypeAndTemplate) {
    GResources::Initalize();
    auto panel = Load("GUI/Panel");
    // With no types registered, the Holder component that the panel carries is unknown. The panel
    // is loaded beforehand, so the error comes from instantiating it and not from loading.
    engine::ComponentTypeRegistry empty;
    GResources::SetComponentTypes(&empty);
    std::size_t objects = world->Objects().size();
    try {
        GResources::InstantiateGame(panel->asset, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const engine::BundleError& e) {
        EXPECT_STREQ(e.what(), "unknown component type Test.Holder in template Panel");
    }
    // The exception must not leave a partly built copy in the world.
    EXPECT_EQ(world->Objects().size(), objects);
}

TEST_F(AssetBundleManager, LoadConfigReadsTheTextAndRaisesForWhatIsMissing) {
    // An empty name is not an error and gives an empty text, unlike a name that has no bundle,
    // which raises.
    EXPECT_EQ(Orvex::ConfigManager::LoadConfig(""), "");
    EXPECT_EQ(Orvex::ConfigManager::LoadConfig("Item"), "{\"id\":1}");
    EXPECT_THROW(Orvex::ConfigManager::LoadConfig("Nothing"), Orvex::Error);
    // Followed literally, this path would lead back to the item bundle that exists, so the error
    // is for the form of the name and not for a missing file.
    EXPECT_THROW(Orvex::ConfigManager::LoadConfig("../json/Item"), Orvex::Error);
    // The bundle exists but holds no asset of that name (another letter case is still found).
    fs::copy_file(out / "config/json/item.assetbundle", out / "config/json/other.assetbundle");
    try {
        // The copied file opens normally but still holds the asset Item, so the lookup of Other
        // inside it fails. The message names the asset and the full file path.
        Orvex::ConfigManager::LoadConfig("Other");
        ADD_FAILURE() << "no error";
    } catch (const Orvex::Error& e) {
        EXPECT_EQ(std::string(e.what()), "LoadConfig: no text asset Other in " + out.string() +
                                             "/config/json/other.assetbundle");
    }
}

}  // namespace
