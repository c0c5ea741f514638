// The asset subsystem's hot paths, each against the least hand-written code with the same
// meaning, in the same run: a request of an asset that is already loaded, the periodic sweep
// over records that wait out their release time, and taking an instance from a pool of
// growing size. Allocations come from a counting operator new.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Asset.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetPoolObject.h"
#include "src/assets/AssetRefCount.h"
#include "src/assets/GResources.h"
#include "src/ui/UIUtil.h"

#include "bench/AllocationCounter.h"

namespace {

namespace fs = std::filesystem;

int g_sink = 0;

// A packed game with one text asset, loaded once; the world stays for the whole run.
struct Game {
    Game() {
        dir = fs::temp_directory_path() / ("orvex-bench-assets-" + std::to_string(::getpid()));
        fs::create_directories(dir / "src/assets/Data");
        std::ofstream(dir / "src/assets/Data/Info.txt") << "hello";
        orvex_pack::PackOptions options;
        options.source = dir / "src";
        options.output = dir / "out";
        orvex_pack::Pack(options);
        world = std::make_unique<engine::World>();
        world->GetApplication().streamingAssetsPath = (dir / "out").string();
        world->GetApplication().persistentDataPath = (dir / "data").string();
        auto& root = engine::SceneObject::Create("UI Root");
        engine::SceneObject::Create("Gamepool").GetTransform().SetParent(&root.GetTransform());
        Orvex::AssetPoolObject::SetPoolParent(&Orvex::UIUtil::GetGamePool);
        Orvex::GResources::Initalize();
        bool loaded = false;
        Orvex::GResources::LoadAssetAsync(
            "Data/Info",
            [&](const std::string&, engine::Object*, const Orvex::Value&, bool) { loaded = true; },
            {});
        for (int i = 0; i < 100000 && !loaded; ++i) {
            world->RunFrames(1, 0.0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!loaded) std::abort();
    }
    ~Game() { fs::remove_all(dir); }
    fs::path dir;
    std::unique_ptr<engine::World> world;
};

Game& TheGame() {
    static Game game;
    return game;
}

void OnAsset(const std::string&, engine::Object* asset, const Orvex::Value&, bool) {
    g_sink += asset != nullptr;
}

void BM_Request_LoadedAsset(benchmark::State& state) {
    TheGame();
    const Orvex::AssetLoadCallbck callback = OnAsset;
    long long before = g_allocations.load();
    long long n = 0;
    for (auto _ : state) {
        Orvex::GResources::LoadAssetAsync("Data/Info", callback, {});
        ++n;
    }
    state.counters["allocs/request"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(n);
}

// Baseline: build the key, look it up in a hash map, call the callback directly.
void BM_Baseline_MapLookupAndCall(benchmark::State& state) {
    std::unordered_map<std::string, std::shared_ptr<engine::Object>> loaded;
    auto asset = std::make_shared<engine::Object>("Info");
    loaded["data/info.assetbundle"] = asset;
    const Orvex::AssetLoadCallbck callback = OnAsset;
    for (auto _ : state) {
        std::string key = "Data/Info";
        for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        key += ".assetbundle";
        auto it = loaded.find(key);
        callback(key, it == loaded.end() ? nullptr : it->second.get(), {}, false);
    }
}

// 10,000 records released with a wait that has not run out: the sweep visits each and deletes
// none.
struct WaitingRecords {
    WaitingRecords() {
        TheGame();
        for (int i = 0; i < 10000; ++i) {
            auto r = std::make_unique<Orvex::AssetRefCount>(
                Orvex::AssetBundleManager::Me(),
                "bench/record" + std::to_string(i) + ".assetbundle");
            r->SetLoaded();
            r->Acquire();
            r->Release(1000000);
            Orvex::AssetBundleManager::Me().AddToWaittingDeleteList(r.get());
            records.push_back(std::move(r));
        }
    }
    std::vector<std::unique_ptr<Orvex::AssetRefCount>> records;
};

WaitingRecords& Waiting() {
    static WaitingRecords waiting;
    return waiting;
}

void BM_Sweep_10000Waiting(benchmark::State& state) {
    Waiting();
    auto& manager = Orvex::AssetBundleManager::Me();
    for (auto _ : state) manager.UnloadUnusedAssets(false, false);
    state.counters["waiting"] = static_cast<double>(manager.WaittingDeleteCount());
}

// Baseline: a plain loop over the same records, reading each one's release time and wait.
void BM_Baseline_LoopOver10000(benchmark::State& state) {
    const auto& records = Waiting().records;
    for (auto _ : state) {
        const float now = Orvex::AssetRefCount::Now();
        int expired = 0;
        for (const auto& r : records)
            expired += r->refCount() == 0 &&
                       now - r->lastReleaseTime() > static_cast<float>(r->releaseWaitTime());
        benchmark::DoNotOptimize(expired);
    }
}

// A pool holding `count` instances spread over 100 paths: take one and park it again.
void BM_PoolTake(benchmark::State& state) {
    TheGame();
    auto& manager = Orvex::AssetBundleManager::Me();
    manager.DecAllGameObjectPool();
    const int count = static_cast<int>(state.range(0));
    std::vector<std::string> paths;
    for (int p = 0; p < 100; ++p) paths.push_back("Pool/Item" + std::to_string(p));
    for (int i = 0; i < count; ++i)
        Orvex::GResources::AddGameObjectPool(paths[static_cast<std::size_t>(i % 100)],
                                             &engine::SceneObject::Create("instance"));
    engine::SceneObject* taken = nullptr;
    const Orvex::AssetLoadCallbck take = [&](const std::string&, engine::Object* asset,
                                             const Orvex::Value&, bool) {
        taken = dynamic_cast<engine::SceneObject*>(asset);
    };
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& path = paths[next++ % paths.size()];
        Orvex::GResources::LoadAssetAsync(path, take, {});
        Orvex::GResources::AddGameObjectPool(path, taken);
    }
    state.counters["parked"] = static_cast<double>(manager.PoolCount());
}

}  // namespace

// Interleaved pairs, so that both sides of a ratio see the same machine.
BENCHMARK(BM_Baseline_MapLookupAndCall);
BENCHMARK(BM_Request_LoadedAsset);
BENCHMARK(BM_Baseline_LoopOver10000);
BENCHMARK(BM_Sweep_10000Waiting);
BENCHMARK(BM_PoolTake)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
