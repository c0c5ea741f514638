// Loading a dependency chain (each bundle depending on the next) through the asset bundle
// manager, against opening the same bundle files one after another on this thread, for two
// lengths in the same run. Loading is linear when the ratio stays put as the chain grows; the
// counter "frames" says how many frames the load took.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/GResources.h"

namespace {

namespace fs = std::filesystem;

std::string LevelKey(int level) {
    return "chain/l" + std::to_string(level) + ".assetbundle";
}

// A package holding only a chain of `length` bundles, with its manifest; removed at exit.
struct Chain {
    explicit Chain(int length) {
        dir = fs::temp_directory_path() /
              ("orvex-bench-chain-" + std::to_string(::getpid()) + "-" + std::to_string(length));
        engine::BundleManifest::Graph graph;
        for (int level = 0; level < length; ++level) {
            std::vector<std::string> deps;
            if (level + 1 < length) deps.push_back(LevelKey(level + 1));
            engine::BundleWriter writer(LevelKey(level));
            writer.AddAsset("l" + std::to_string(level), engine::AssetType::Text,
                            std::string(256, 'x'), false);
            writer.SetDependencies(deps);
            const fs::path file = dir / LevelKey(level);
            fs::create_directories(file.parent_path());
            writer.Write(file.string());
            files.push_back(file.string());
            graph[LevelKey(level)] = std::move(deps);
        }
        engine::BundleWriter manifest("StreamingAssets");
        manifest.AddAsset("AssetBundleManifest", engine::AssetType::BundleManifest,
                          engine::BundleManifest::SerializeGraph(graph), true);
        manifest.Write((dir / "StreamingAssets").string());
    }
    ~Chain() { fs::remove_all(dir); }
    fs::path dir;
    std::vector<std::string> files;
};

Chain& TheChain(int length) {
    static std::map<int, std::unique_ptr<Chain>> chains;
    auto& chain = chains[length];
    if (!chain) chain = std::make_unique<Chain>(length);
    return *chain;
}

void BM_ChainLoad_VsOpeningEachFile(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    Chain& chain = TheChain(length);
    engine::World world;
    world.SetAwaitBackgroundWork(true);
    world.GetApplication().streamingAssetsPath = chain.dir.string();
    world.GetApplication().persistentDataPath = (chain.dir / "data").string();
    long long frames = 0;
    bench::PairedRatio(
        state, length,
        [&] {
            for (const std::string& file : chain.files)
                benchmark::DoNotOptimize(engine::Bundle::Open(file));
        },
        [&] {
            Orvex::AssetBundleManager::ResetInstance();
            Orvex::GResources::Initalize();
            bool answered = false;
            Orvex::GResources::LoadAssetAsync(
                "Chain/L0",
                [&](const std::string&, engine::Object* asset, const Orvex::Value&, bool) {
                    answered = asset != nullptr;
                },
                {});
            const long long start = world.FrameCount();
            while (!answered && world.FrameCount() - start < 10) world.RunFrames(1, 0.0);
            if (!answered) std::abort();
            frames = world.FrameCount() - start;
        });
    Orvex::AssetBundleManager::ResetInstance();
    state.counters["frames"] = static_cast<double>(frames);
}

}  // namespace

BENCHMARK(BM_ChainLoad_VsOpeningEachFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
