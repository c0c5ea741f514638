// Counting, wait times and sweeps, on the manual clock.
#include <gtest/gtest.h>

#include "AssetTestSupport.h"

namespace {

using asset_test::AssetFixture;
using Orvex::GResources;

class AssetRelease : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        GResources::Initalize();
    }
    // Loads `path` and counts one holder in, as the facade's users do.
    void Hold(const std::string& path) {
        auto answer = Load(path);
        ASSERT_NE(answer->asset, nullptr);
        // The path must not be held already: a second Hold on it would return 2 and fail. An
        // ASSERT in a helper leaves the helper but not the test that called it.
        ASSERT_EQ(GResources::AddReferenceCount(path), 1);
    }
};

// Times are seconds on the manual clock, counted from the release. The gap between keptAt and
// goneBy leaves room for the sweep that comes after the wait has ended.
struct HintCase {
    int hint;
    int wait;       // the resource record's wait afterwards
    double keptAt;  // still loaded this many seconds after the release
    double goneBy;  // deleted by then (0: never within 100 s)
};

class ReleaseHints : public AssetRelease, public testing::WithParamInterface<HintCase> {};

TEST_P(ReleaseHints, AHintOnlyLengthensTheWaitPinsOrExpires) {
    const HintCase c = GetParam();
    Hold("Data/Info");
    // Deleting a record resets it and does not free it, so this pointer can still be asked for its
    // state after the release.
    auto* record = Resource("data/info.assetbundle");
    GResources::DecReferenceCount("data/info.assetbundle", c.hint);  // the key works too
    EXPECT_EQ(record->releaseWaitTime(), c.wait);
    Advance(c.keptAt);
    EXPECT_TRUE(record->loaded()) << "hint " << c.hint;
    if (c.goneBy == 0) {
        Advance(100);
        EXPECT_TRUE(record->loaded());
    } else {
        // Advances by the difference, so the total is goneBy: for hint 0 that is 9.5 and then 4,
        // making 13.5 seconds.
        Advance(c.goneBy - c.keptAt);
        EXPECT_FALSE(record->loaded()) << "hint " << c.hint;
        // A deleted record goes back to a wait of 20, so the hint from this release does not carry
        // over to its next load.
        EXPECT_EQ(record->releaseWaitTime(), 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Hints, ReleaseHints,
                         testing::Values(HintCase{0, 10, 9.5, 13.5}, HintCase{30, 30, 29.5, 33.5},
                                         HintCase{-2, -2, 0, 3.5}, HintCase{-1, -1, 0, 0}));

TEST_F(AssetRelease, ABundleWaitsItsOwnTimeAfterItsResourceAndThenReleasesItsDependency) {
    Hold("GUI/Panel");
    GResources::DecReferenceCount("GUI/Panel");
    auto* bundle = Bundle("gui/panel.assetbundle");
    auto* atlas = Bundle("gui/atlas.assetbundle");
    // The waits follow one another. The resource is gone by 13.5 s, the bundle is still there at
    // 32.5 s and gone by 37.5 s, and the atlas, whose count drops to 0 with the bundle, is gone by
    // 61.5 s.
    Advance(13.5);
    EXPECT_FALSE(Resource("gui/panel.assetbundle")->loaded());
    EXPECT_TRUE(bundle->loaded());
    Advance(19);
    EXPECT_TRUE(bundle->loaded());
    Advance(5);
    EXPECT_FALSE(bundle->loaded());
    EXPECT_TRUE(atlas->loaded());
    EXPECT_EQ(atlas->refCount(), 0);
    Advance(24);
    EXPECT_FALSE(atlas->loaded());
}

TEST_F(AssetRelease, CountingBackInBeforeTheWaitEndsKeepsTheRecord) {
    Hold("Data/Info");
    GResources::DecReferenceCount("Data/Info");
    Advance(5);
    EXPECT_EQ(GResources::AddReferenceCount("Data/Info"), 1);
    Advance(20);
    EXPECT_TRUE(Resource("data/info.assetbundle")->loaded());
    // The record must also have left the waiting list, or a later sweep could still delete it
    // under its new holder.
    EXPECT_EQ(M().WaittingDeleteCount(), 0u);
}

TEST_F(AssetRelease, AnImmediateSweepTakesTheWholeChainDownButNotAPersistentRecord) {
    Hold("Chain/Top");
    // Pin the atlas bundle: one extra holder counted out with -1.
    ASSERT_EQ(GResources::AddReferenceCount("gui/atlas.assetbundle"), 2);
    // Nobody requested the atlas as an asset, so the key reaches its bundle record, where the
    // first of the two counts belongs to the bundle depending on it. Once the chain goes that
    // count goes too, and the pin alone keeps the atlas.
    GResources::DecReferenceCount("gui/atlas.assetbundle", -1);
    GResources::DecReferenceCount("Chain/Top");
    GResources::UnloadUnusedAssets(false);
    EXPECT_FALSE(Resource("chain/top.assetbundle")->loaded());
    EXPECT_FALSE(Bundle("chain/top.assetbundle")->loaded());
    EXPECT_FALSE(Bundle("chain/mid.assetbundle")->loaded());
    EXPECT_TRUE(Bundle("gui/atlas.assetbundle")->loaded());
    // Deleted records load again on the next request.
    EXPECT_NE(Load("Chain/Top")->asset, nullptr);
}

TEST_F(AssetRelease, WaitTimesGivenBeforeARequestAreRememberedOnce) {
    GResources::SetReleaseWaitTime({"Data/Info"}, 50);
    EXPECT_EQ(M().CachedReleaseWaitTime("data/info.assetbundle"), 50);
    Load("Data/Info");
    EXPECT_EQ(Resource("data/info.assetbundle")->releaseWaitTime(), 50);
    EXPECT_EQ(Bundle("data/info.assetbundle")->releaseWaitTime(), 20);
    // The first record to take the remembered time uses it up. Here that is the resource, which is
    // why the bundle still has its 20.
    EXPECT_FALSE(M().CachedReleaseWaitTime("data/info.assetbundle").has_value());
    GResources::SetReleaseWaitTime({"DATA/Info"}, 70);  // now the bundle record takes it
    EXPECT_EQ(Bundle("data/info.assetbundle")->releaseWaitTime(), 70);
    EXPECT_EQ(Resource("data/info.assetbundle")->releaseWaitTime(), 50);
}

TEST_F(AssetRelease, ANeverCountedAssetIsReleasedAfterFortySecondsOnly) {
    Load("Data/Info");
    auto* record = Resource("data/info.assetbundle");
    EXPECT_EQ(M().NeverUsedCount(), 1u);
    Advance(35);
    // Asks for the check at 35 s, before the forty have passed, so the asset must stay on the
    // never-used list.
    M().CheckNeverUsedAssets(true);
    EXPECT_TRUE(record->loaded());
    EXPECT_EQ(M().NeverUsedCount(), 1u);
    Advance(26);  // the 60 s never-used sweep releases it, then it waits its 10 s
    EXPECT_EQ(M().NeverUsedCount(), 0u);
    EXPECT_TRUE(record->loaded());
    // This is 75 s in all: released by the sweep at about 60, the record has then had its 10 s of
    // waiting.
    Advance(14);
    EXPECT_FALSE(record->loaded());
}

TEST_F(AssetRelease, AResourceGivesBackItsBundleCountEvenWhenItsAssetWasUnloadedElsewhere) {
    Hold("Data/Info");
    auto* bundle = Bundle("data/info.assetbundle");
    ASSERT_EQ(bundle->refCount(), 1);
    // Takes the asset away without telling the resource record. The record must still give back
    // its one count on the bundle, or the bundle would stay at 1 and never be unloaded.
    bundle->assetBundle()->Unload(true);  // its objects are gone from under the holder
    GResources::DecReferenceCount("Data/Info");
    GResources::UnloadUnusedAssets(false);
    EXPECT_FALSE(Resource("data/info.assetbundle")->loaded());
    EXPECT_FALSE(bundle->loaded());
    EXPECT_EQ(bundle->refCount(), 0);
}

TEST_F(AssetRelease, ARecordIsNeverResetWhileItsLoadRuns) {
    auto answer = Request("Data/Info");
    GResources::DecReferenceCount("Data/Info");  // a holder counting out early
    GResources::UnloadUnusedAssets(false);
    // The sweep has to pass over a record that is still loading; a reset at this point would leave
    // the request without its answer.
    EXPECT_TRUE(Resource("data/info.assetbundle")->loading());
    ASSERT_TRUE(RunUntil([&] { return answer->calls > 0; }));
    EXPECT_NE(answer->asset, nullptr);
    EXPECT_TRUE(Resource("data/info.assetbundle")->loaded());
}

TEST_F(AssetRelease, ADependencySweptWhileItsDependentWaitsIsLoadedAgain) {
    GResources::unloadNotDelayCache(true);  // a sweep after every frame
    auto answer = Request("GUI/Panel");
    // This takes away the count that protects the atlas while the panel is still waiting, so the
    // sweep after a frame may delete it before the panel is ready.
    GResources::DecReferenceCount("gui/atlas.assetbundle");  // an extra release while loading
    ASSERT_TRUE(RunUntil([&] { return answer->calls > 0; }));
    EXPECT_NE(answer->asset, nullptr);
}

TEST_F(AssetRelease, WithUnloadNotDelayCacheReleasedAssetsGoAfterTheNextFrame) {
    Hold("Data/Info");
    GResources::unloadNotDelayCache(true);
    // The hint of 30 would normally keep the record for 30 s. In this mode one frame of 0.01 s is
    // enough, for the bundle as well.
    GResources::DecReferenceCount("Data/Info", 30);
    world->RunFrames(1, 0.01);
    EXPECT_FALSE(Resource("data/info.assetbundle")->loaded());
    EXPECT_FALSE(Bundle("data/info.assetbundle")->loaded());
}

TEST_F(AssetRelease, UnloadDeletesOnlyAReleasedUnheldRecord) {
    Hold("Data/Info");
    GResources::Unload("Data/Info");
    EXPECT_TRUE(Resource("data/info.assetbundle")->loaded());
    GResources::DecReferenceCount("Data/Info");
    // No time has passed since the release, so Unload skips the rest of the resource's wait,
    // though not the bundle's.
    GResources::Unload("Data/Info");
    EXPECT_FALSE(Resource("data/info.assetbundle")->loaded());
    EXPECT_TRUE(Bundle("data/info.assetbundle")->loaded());  // it waits its own time
}

TEST_F(AssetRelease, UnreferencedAssetsAreDroppedFromTheirBundles) {
    Hold("Data/Info");
    EXPECT_EQ(GResources::UnloadUnreferencedAssets(), 0u);  // the record holds it
    auto* bundle = Bundle("data/info.assetbundle")->assetBundle();
    // Loads the asset straight from the bundle, with no record counting it. After the Reset below
    // nothing refers to it, and one asset is dropped although it was loaded by two routes.
    bundle->LoadAsset("Info");
    Resource("data/info.assetbundle")->Reset();
    EXPECT_EQ(GResources::UnloadUnreferencedAssets(), 1u);
}

}  // namespace
