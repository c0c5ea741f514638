// The launch against hand-written baselines in the same run:
// - the Android-branch extraction of 1,000 script files of 4 KiB (every file read through the
//   HTTP layer from a file:// address, frames back to back under the manual clock) against a
//   plain loop of std::filesystem::copy_file over the same files (goal: within 3x);
// - Util::Encrypt + Util::Decrypt of "1.0.2" against the bare EVP calls with a cipher fetched
//   once (goal: within 1.2x).

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/Facade.h"
#include "src/launch/GameManager.h"
#include "src/script/Loom.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace {

// 32 characters, exactly the key length of AES-256: BM_BareEvpBaseline hands these bytes to
// OpenSSL directly, so a shorter text would be read past its end.
constexpr const char* kKey = "BenchKey-0123456789-abcdefghijkl";
constexpr int kFiles = 1000;

// Builds the source tree under root/pkg. The benchmarks put their output beside it, in root/data
// and root/copy, so the destructor clears everything by removing root.
struct Package {
    fs::path root = fs::temp_directory_path() /
                    ("orvex-launch-bench-" + std::to_string(std::random_device{}()));
    Package() {
        std::string manifest;
        const std::string body(4096, 's');
        for (int i = 0; i < kFiles; ++i) {
            // File 250 becomes lua/m2/f250.lua: ten directories of 100 files each.
            // BM_CopyLoopBaseline builds the same names again, so the two expressions must stay
            // alike.
            std::string rel = "lua/m" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".lua";
            fs::create_directories((root / "pkg" / rel).parent_path());
            std::ofstream(root / "pkg" / rel, std::ios::binary) << body;
            // The last field is the size of body in bytes and has to change with it.
            manifest += "0|" + rel + "|4096\n";
        }
        std::ofstream(root / "pkg/files.dat", std::ios::binary) << manifest;
    }
    ~Package() { fs::remove_all(root); }
};

// Built on the first call and shared by both file benchmarks, which call it ahead of their loops
// so that writing the files is not timed.
Package& ThePackage() {
    static Package p;
    return p;
}

// Times the span from adding the GameManager until version.dat exists. Clearing the old output,
// the resets, and building and destroying the world happen while the timer is paused.
void BM_ExtractAndroid(benchmark::State& state) {
    Package& p = ThePackage();
    engine::AppSettings settings =
        engine::AppSettings::Parse(std::string("cipher_key = ") + kKey + "\n", "bench");
    // Only the address of a local is passed, so the current settings are set back to null before
    // this function returns.
    engine::AppSettings::SetCurrent(&settings);
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    for (auto _ : state) {
        state.PauseTiming();
        // A version.dat left by the previous iteration would end the wait below at once, with
        // nothing extracted.
        fs::remove_all(p.root / "data");
        Facade::ResetRegistryForTesting();
        Loom::ResetForTesting();
        {
            engine::World world;
            // The platform and both paths are set before the GameManager exists, so its start-up
            // already finds them.
            world.GetApplication().platform = engine::Platform::Android;
            world.GetApplication().streamingAssetsPath = (p.root / "pkg").string();
            world.GetApplication().persistentDataPath = (p.root / "data").string();
            state.ResumeTiming();
            engine::SceneObject::Create("GameManager").AddComponent<Orvex::GameManager>();
            // The appearance of this file is taken as the end of the extraction. It is looked for
            // before each frame, so those checks are part of the measured time.
            const fs::path version = p.root / "data/version.dat";
            while (!fs::exists(version)) world.RunFrame();
            // Paused before the scope closes, so destroying the world is not counted. The timer is
            // resumed after it because the next iteration's PauseTiming expects a running timer.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    engine::AppSettings::SetCurrent(nullptr);
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_CopyLoopBaseline(benchmark::State& state) {
    Package& p = ThePackage();
    for (auto _ : state) {
        state.PauseTiming();
        // The copy of files.dat below does not allow overwriting and would throw if the last
        // iteration's file were still there.
        fs::remove_all(p.root / "copy");
        state.ResumeTiming();
        fs::create_directories(p.root / "copy");
        fs::copy_file(p.root / "pkg/files.dat", p.root / "copy/files.dat");
        for (int i = 0; i < kFiles; ++i) {
            std::string rel = "lua/m" + std::to_string(i / 100) + "/f" + std::to_string(i) + ".lua";
            // Called for each file, though only the first of every 100 creates a directory; for
            // the rest it finds the directory and succeeds.
            fs::create_directories((p.root / "copy" / rel).parent_path());
            fs::copy_file(p.root / "pkg" / rel, p.root / "copy" / rel,
                          fs::copy_options::overwrite_existing);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// One iteration is a round trip, with the output of Encrypt fed to Decrypt. The settings are
// parsed and made current before the loop, so that cost is not timed.
void BM_UtilCipher(benchmark::State& state) {
    engine::AppSettings settings =
        engine::AppSettings::Parse(std::string("cipher_key = ") + kKey + "\n", "bench");
    engine::AppSettings::SetCurrent(&settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(Orvex::Util::Decrypt(Orvex::Util::Encrypt("1.0.2")));
    engine::AppSettings::SetCurrent(nullptr);
}

// Encrypts, encodes as Base64, decodes and decrypts. The 5 bytes of plain are padded to one block,
// so n1 + n2 = 16, and Base64 makes b = 24 characters of them. The fixed buffers are sized for
// such short texts.
void BM_BareEvpBaseline(benchmark::State& state) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    const auto* key = reinterpret_cast<const unsigned char*>(kKey);
    const std::string plain = "1.0.2";
    for (auto _ : state) {
        unsigned char enc[32], b64[64], raw[64], dec[64];
        int n1 = 0, n2 = 0;
        // A fresh context for each direction, inside the loop, so its creation and release are
        // part of the baseline.
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex2(ctx, cipher, key, nullptr, nullptr);
        EVP_EncryptUpdate(ctx, enc, &n1, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(ctx, enc + n1, &n2);
        EVP_CIPHER_CTX_free(ctx);
        int b = EVP_EncodeBlock(b64, enc, n1 + n2);
        int r = EVP_DecodeBlock(raw, b64, b);
        ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex2(ctx, cipher, key, nullptr, nullptr);
        int d1 = 0, d2 = 0;
        // EVP_DecodeBlock counts padding as data: it returns r = 18 for the 24 characters, and
        // taking off the two '=' gives the 16 bytes that were encrypted. Decryption needs whole
        // blocks, so 18 would fail in the final step.
        EVP_DecryptUpdate(ctx, dec, &d1, raw, r - (b64[b - 1] == '=') - (b64[b - 2] == '='));
        EVP_DecryptFinal_ex(ctx, dec + d1, &d2);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(
            std::string(reinterpret_cast<char*>(dec), static_cast<std::size_t>(d1 + d2)));
    }
    // A fetched cipher is owned by the caller and is released once, after the last context that
    // used it.
    EVP_CIPHER_free(cipher);
}

}  // namespace

// Interleaved so that a noisy stretch of the machine hits both sides.
BENCHMARK(BM_CopyLoopBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAndroid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEvpBaseline);
BENCHMARK(BM_UtilCipher);
BENCHMARK_MAIN();
