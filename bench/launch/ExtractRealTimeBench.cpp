// The first start on Android in real time: `orvex run --platform android` (the real clock, 60
// frames per second) extracting 2,000 scripts of 4 KiB from a package and quitting from Main,
// against `cp -r` of the same package, both as processes, in the same run. Goal: within 3 times.
//
// Each iteration runs both, in alternating order, and the figure is the median of the
// iterations' ratios ("ratio"), so that a slow stretch of the shared machine hits both sides.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/PairedRatio.h"
#include "tests/Emulator.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 2000;

struct Package {
    fs::path root =
        fs::temp_directory_path() / ("orvex-extract-rt-" + std::to_string(std::random_device{}()));
    Package() {
        std::string manifest;
        const std::string body(4096, 's');
        for (int i = 0; i < kFiles; ++i) {
            const std::string rel =
                i == 0 ? std::string("lua/Main.lua")
                       : "lua/m" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".lua";
            fs::create_directories((root / "pkg" / rel).parent_path());
            std::ofstream(root / "pkg" / rel, std::ios::binary)
                << (i == 0 ? std::string("function Main() Engine.Application.Quit() end\n") : body);
            manifest += "0|" + rel + "|4096\n";
        }
        std::ofstream(root / "pkg/files.dat", std::ios::binary) << manifest;
        std::ofstream(root / "pkg/orvex.settings")
            << "cipher_key = BenchKey-0123456789-abcdefghijkl\n";
    }
    ~Package() { fs::remove_all(root); }
};

Package& ThePackage() {
    static Package p;
    return p;
}

bool RunProcess(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

using Clock = std::chrono::steady_clock;

// Runs the command and returns its time, or none when it failed.
std::optional<Clock::duration> Timed(const std::vector<std::string>& args) {
    const auto t0 = Clock::now();
    if (!RunProcess(args)) return std::nullopt;
    return Clock::now() - t0;
}

void BM_FirstStartAndroidAgainstCp(benchmark::State& state) {
    Package& p = ThePackage();
    const std::string orvex = std::string(ORVEX_BINARY_DIR) + "/bin/orvex";
    const std::vector<std::string> cp = {"cp", "-r", (p.root / "pkg").string(),
                                         (p.root / "copy").string()};
    const std::vector<std::string> start = orvex_test::EmulatedArgv(
        {orvex, "run", "--platform", "android", "--seconds", "120", "--log-level", "error",
         "--package", (p.root / "pkg").string(), "--data", (p.root / "data").string()});
    bench::SelfTimedPairedRatio(
        state,
        {.baseline = "cp_ms",
         .measured = "orvex_ms",
         .nanosecondsPerUnit = 1e6,
         .baselineFailed = "cp failed",
         .measuredFailed = "orvex failed or extracted nothing"},
        [&] {
            fs::remove_all(p.root / "copy");
            fs::remove_all(p.root / "data");
        },
        [&] { return Timed(cp); },
        [&]() -> std::optional<Clock::duration> {
            const auto took = Timed(start);
            if (!fs::exists(p.root / "data/version.dat")) return std::nullopt;
            return took;
        });
    state.SetItemsProcessed(state.iterations() * kFiles);
}

}  // namespace

BENCHMARK(BM_FirstStartAndroidAgainstCp)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(9);
BENCHMARK_MAIN();
