// The remote update against curl, in the same run: 500 files of 16 KiB from a lighttpd on a
// loopback port. The client side is the real update (GameManager and the download worker in a
// world whose frames run at 60 per second on the real clock): the version check, the manifest,
// every download through the worker, size and MD5 checks, the swap. The baseline is one curl
// process fetching the same 500 files over one connection into files. Goal: within 1.5 times.
//
// Each iteration runs both, in alternating order, and the figure is the median of the
// iterations' ratios ("ratio"), so that a slow stretch of the shared machine hits both sides.
// The update is timed until the new version is installed; the deletion of the old staging
// directory, which a pool thread does while the game starts, is waited for untimed.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/PairedRatio.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ThreadPool.h"
#include "platform/engine/World.h"
#include "src/core/AppConst.h"
#include "src/core/AppFacade.h"
#include "src/core/Facade.h"
#include "src/launch/GameManager.h"
#include "src/launch/ThreadManager.h"
#include "src/script/Loom.h"
#include "src/util/Util.h"
#include "tests/launch/Lighttpd.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "BenchKey-0123456789-abcdefghijkl";
constexpr int kFiles = 500;
constexpr std::size_t kSize = 16 * 1024;

std::string Rel(int i) {
    return "lua/m" + std::to_string(i / 50) + "/f" + std::to_string(i) + ".lua";
}

struct Fixture {
    fs::path root = fs::temp_directory_path() /
                    ("orvex-update-bench-" + std::to_string(std::random_device{}()));
    engine::AppSettings settings;
    std::unique_ptr<Lighttpd> server;

    Fixture() {
        settings = engine::AppSettings::Parse(
            std::string("cipher_key = ") + kKey + "\nallow_unsigned_update = true\n", "bench");
        engine::AppSettings::SetCurrent(&settings);
        const fs::path set = root / "www/resources/tarvo";
        std::string remote, installed;
        for (int i = 0; i < kFiles; ++i) {
            const std::string body(kSize, static_cast<char>('a' + i % 26));
            fs::create_directories((set / Rel(i)).parent_path());
            std::ofstream(set / Rel(i), std::ios::binary) << body;
            remote += Orvex::Util::md5(body) + "|" + Rel(i) + "|" + std::to_string(kSize) + "\n";
            installed += "00000000000000000000000000000000|" + Rel(i) + "|1\n";
        }
        std::ofstream(set / "files.dat", std::ios::binary) << remote;
        std::ofstream(set / "version.txt", std::ios::binary) << "1.0.3\n";
        fs::create_directories(root / "installed/lua");
        std::ofstream(root / "installed/files.dat", std::ios::binary) << installed;
        std::ofstream(root / "installed/version.dat", std::ios::binary)
            << Orvex::Util::Encrypt("1.0.2");
        std::string config;
        for (int i = 0; i < kFiles; ++i)
            config += "url = \"" + std::string("http://127.0.0.1:PORT/resources/tarvo/") + Rel(i) +
                      "\"\noutput = \"" + (root / "curl" / Rel(i)).string() + "\"\n";
        server = std::make_unique<Lighttpd>(root / "www", root / "http");
        const std::string port = std::to_string(server->Port());
        for (std::size_t at; (at = config.find("PORT")) != std::string::npos;)
            config.replace(at, 4, port);
        std::ofstream(root / "curl.config") << config;
        Orvex::AppConst::SetResourceServer(server->Url());
    }
    ~Fixture() {
        server.reset();
        engine::AppSettings::SetCurrent(nullptr);
        fs::remove_all(root);
    }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

using Clock = std::chrono::steady_clock;

// One update from the installed 1.0.2; returns its time.
Clock::duration RunUpdate(Fixture& f) {
    fs::remove_all(f.root / "data");
    fs::copy(f.root / "installed", f.root / "data", fs::copy_options::recursive);
    Facade::ResetRegistryForTesting();
    Loom::ResetForTesting();
    Clock::duration took{};
    {
        engine::RealClock clock;
        engine::World world;
        world.SetClock(&clock);
        world.GetApplication().platform = engine::Platform::Android;
        world.GetApplication().streamingAssetsPath = (f.root / "pkg").string();
        world.GetApplication().persistentDataPath = (f.root / "data").string();
        engine::SceneObject::Create("GameManager");
        const auto t0 = Clock::now();
        AppFacade::Instance().AddManager<Orvex::ThreadManager>("ThreadManager");
        AppFacade::Instance().AddManager<Orvex::GameManager>("GameManager");
        // Frames at the game's 60 per second, as the runner paces them: frames run back to
        // back would take a core from the transfers on a two-core machine.
        auto next = Clock::now();
        while (Orvex::Util::ReadFile("version.dat") != "1.0.3") {
            world.RunFrame();
            next += std::chrono::microseconds(1000000 / 60);
            std::this_thread::sleep_until(next);
        }
        took = Clock::now() - t0;
    }
    engine::ThreadPool::Shared().WaitIdle();
    return took;
}

// One curl process fetching the 500 files; returns its time, or none when curl failed.
std::optional<Clock::duration> RunCurl(Fixture& f) {
    fs::remove_all(f.root / "curl");
    for (int i = 0; i < kFiles; i += 50)
        fs::create_directories((f.root / "curl" / Rel(i)).parent_path());
    const std::string config = (f.root / "curl.config").string();
    const char* argv[] = {"curl", "-s", "-f", "-K", config.c_str(), nullptr};
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Clock::now() - t0;
}

void BM_UpdateAgainstCurl(benchmark::State& state) {
    Fixture& f = TheFixture();
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    Orvex::AppConst::UpdateMode = true;
    bench::SelfTimedPairedRatio(
        state,
        {.baseline = "curl_ms",
         .measured = "update_ms",
         .nanosecondsPerUnit = 1e6,
         .baselineFailed = "curl failed"},
        [&] { return RunCurl(f); }, [&] { return std::optional(RunUpdate(f)); });
    Orvex::AppConst::UpdateMode = false;
    state.SetBytesProcessed(state.iterations() * kFiles * static_cast<std::int64_t>(kSize));
}

}  // namespace

BENCHMARK(BM_UpdateAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK_MAIN();
