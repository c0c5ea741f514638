// Long dependency chains: "chain/l0" depends on "chain/l1", which depends on "chain/l2", and so
// on down to a leaf. Every bundle is opened once, and the whole chain loads in a few frames, not
// one frame per level.
#include <string>
#include <vector>

#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleOpenRequest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "platform/engine/bundle/TextAsset.h"
#include "tests/assets/AssetTestSupport.h"

namespace {

using asset_test::AssetFixture;
using Orvex::GResources;

std::string LevelKey(int level) {
    return "chain/l" + std::to_string(level) + ".assetbundle";
}

class AssetChain : public AssetFixture {
protected:
    // Writes a chain of `length` bundles, each holding the text asset "l<level>", and a manifest
    // naming each level's dependency on the next, replacing the package's manifest.
    void WriteChain(int length) {
        engine::BundleManifest::Graph graph;
        for (int level = 0; level < length; ++level) {
            const std::string key = LevelKey(level);
            std::vector<std::string> deps;
            if (level + 1 < length) deps.push_back(LevelKey(level + 1));
            engine::BundleWriter writer(key);
            writer.AddAsset("l" + std::to_string(level), engine::AssetType::Text,
                            std::to_string(level), false);
            writer.SetDependencies(deps);
            writer.Write((out / key).string());
            graph[key] = std::move(deps);
        }
        WriteManifest(graph);
        GResources::Initalize();
        ASSERT_TRUE(GResources::initalized());
    }
};

TEST_F(AssetChain, AChainLoadsInAFewFramesWithOneOpenPerBundle) {
    for (const int length : {2, 50, 5000}) {
        SCOPED_TRACE(length);
        Orvex::AssetBundleManager::ResetInstance();
        WriteChain(length);
        const auto opensBefore = engine::BundleOpenRequest::PostedCount();
        const long long start = world->FrameCount();

        auto top = Request("Chain/L0");
        EXPECT_EQ(top->calls, 0);  // never inside the request
        ASSERT_TRUE(RunUntil([&] { return top->calls > 0; }, 3)) << "not loaded within 3 frames";
        EXPECT_EQ(top->frame, start + 1);
        auto* text = dynamic_cast<engine::TextAsset*>(top->asset);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Text(), "0");
        EXPECT_EQ(engine::BundleOpenRequest::PostedCount() - opensBefore,
                  static_cast<std::uint64_t>(length));

        // Each level holds one count on the level below, and the top is held by its asset.
        for (const int level : {0, length / 2, length - 1}) {
            Orvex::AssetBundleObject* bundle = Bundle(LevelKey(level));
            ASSERT_NE(bundle, nullptr) << level;
            EXPECT_TRUE(bundle->loaded()) << level;
            EXPECT_NE(bundle->assetBundle(), nullptr) << level;
            EXPECT_EQ(bundle->refCount(), 1) << level;
        }

        // Released, the whole chain goes in one immediate sweep.
        GResources::AddReferenceCount("Chain/L0");
        GResources::DecReferenceCount("Chain/L0");
        GResources::UnloadUnusedAssets(false);
        EXPECT_FALSE(Bundle(LevelKey(0))->loaded());
        EXPECT_FALSE(Bundle(LevelKey(length - 1))->loaded());
    }
}

}  // namespace
