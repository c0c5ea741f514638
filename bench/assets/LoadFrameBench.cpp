// The frame in which a game issues 10,000 bundle loads at once (independent bundles, none
// loaded yet), against a frame that opens the same 10,000 files itself without any of the
// loads' bookkeeping (records, the work queue, the frame tasks). The issuing frame is the one
// that stalls a game; the loads that follow over later frames are not timed. Paired in the
// same run; the counters give both frames in milliseconds.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleManifest.h"
#include "platform/engine/bundle/BundleWriter.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetWorkQueue.h"
#include "src/assets/GResources.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBundles = 10000;

// A package of kBundles small bundles with no dependencies and its manifest; removed at exit.
struct Package {
    Package() {
        dir = fs::temp_directory_path() / ("orvex-bench-loadframe-" + std::to_string(::getpid()));
        engine::BundleManifest::Graph graph;
        fs::create_directories(dir / "many");
        for (int i = 0; i < kBundles; ++i) {
            const std::string name = "b" + std::to_string(i);
            const std::string key = "many/" + name + ".assetbundle";
            engine::BundleWriter writer(key);
            writer.AddAsset(name, engine::AssetType::Text, std::string(64, 'x'), false);
            const fs::path file = dir / key;
            writer.Write(file.string());
            files.push_back(file.string());
            paths.push_back("Many/B" + std::to_string(i));
            graph[key] = {};
        }
        engine::BundleWriter manifest("StreamingAssets");
        manifest.AddAsset("AssetBundleManifest", engine::AssetType::BundleManifest,
                          engine::BundleManifest::SerializeGraph(graph), true);
        manifest.Write((dir / "StreamingAssets").string());
    }
    ~Package() { fs::remove_all(dir); }
    fs::path dir;
    std::vector<std::string> files;
    std::vector<std::string> paths;
};

using Clock = std::chrono::steady_clock;

void BM_FrameIssuing10000Loads_VsOpeningTheFiles(benchmark::State& state) {
    static Package package;
    engine::World world;
    world.SetAwaitBackgroundWork(true);
    world.GetApplication().streamingAssetsPath = package.dir.string();
    world.GetApplication().persistentDataPath = (package.dir / "data").string();
    int answered = 0;
    const Orvex::AssetLoadCallbck onLoaded = [&](const std::string&, engine::Object* asset,
                                                 const Orvex::Value&,
                                                 bool) { answered += asset != nullptr; };
    bool drained = true;
    long long framesToDrain = 0;
    bench::SelfTimedPairedRatio(
        state, {"opening_ms", "issuing_ms", 1e6, "a bundle file did not open", "loads failed"},
        [&] {
            // Every record of the last pair goes, so that each measured frame issues fresh loads.
            Orvex::AssetBundleManager::ResetInstance();
            Orvex::GResources::Initalize();
            answered = 0;
        },
        [&]() -> std::optional<Clock::duration> {
            const auto start = Clock::now();
            for (const std::string& file : package.files)
                if (!engine::Bundle::Open(file)) return std::nullopt;
            world.RunFrames(1, 0.0);
            return Clock::now() - start;
        },
        [&]() -> std::optional<Clock::duration> {
            // The loads' file opens go to the workers; the frame waits for none of them.
            world.SetAwaitBackgroundWork(false);
            const auto start = Clock::now();
            for (const std::string& path : package.paths)
                Orvex::GResources::LoadAssetAsync(path, onLoaded, {});
            world.RunFrames(1, 0.0);
            const auto took = Clock::now() - start;
            world.SetAwaitBackgroundWork(true);
            // Untimed: the loads finish, so that the reset of the next pair finds none running.
            const long long first = world.FrameCount();
            while (answered < kBundles && world.FrameCount() - first < 4 * kBundles)
                world.RunFrames(1, 0.0);
            framesToDrain = world.FrameCount() - first;
            drained = drained && answered == kBundles &&
                      Orvex::AssetWorkQueue::Me().RunningCount() == 0 &&
                      Orvex::AssetWorkQueue::Me().WaitingCount() == 0;
            if (!drained) return std::nullopt;
            return took;
        });
    Orvex::AssetBundleManager::ResetInstance();
    state.counters["frames_to_load_all"] = static_cast<double>(framesToDrain);
}

}  // namespace

BENCHMARK(BM_FrameIssuing10000Loads_VsOpeningTheFiles)
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
