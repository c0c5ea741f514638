// Util's conversions, digest and text cut against the plain C++ a caller would otherwise write,
// to keep the cost of the general conversion (a boxed value, range checks, half-to-even) and of
// UTF-8 counting visible. The Lua-side comparison belongs with the script binding.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/util/Util.h"

namespace {

std::vector<Orvex::Value> Numbers() {
    std::vector<Orvex::Value> v;
    for (int i = 0; i < 256; ++i) v.emplace_back(i * 0.5 - 40.25);
    return v;
}

void BM_UtilInt(benchmark::State& state) {
    const auto values = Numbers();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Orvex::Util::Int(values[i++ & 255]));
}

void BM_PlainRound(benchmark::State& state) {
    std::vector<double> values;
    for (int i = 0; i < 256; ++i) values.push_back(i * 0.5 - 40.25);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(static_cast<int>(std::nearbyint(values[i++ & 255])));
}

const std::string kKey = "player_1234567_session_\xE4\xB8\xAD\xE6\x96\x87";

void BM_UtilGetHash(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Orvex::Util::GetHash(kKey));
}

void BM_PlainMd5(benchmark::State& state) {
    EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    static const char* digits = "0123456789abcdef";
    for (auto _ : state) {
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        EVP_Digest(kKey.data(), kKey.size(), d, &n, md, nullptr);
        std::string hex(n * 2, '0');
        for (unsigned k = 0; k < n; ++k)
            hex[2 * k] = digits[d[k] >> 4], hex[2 * k + 1] = digits[d[k] & 15];
        benchmark::DoNotOptimize(hex);
    }
    EVP_MD_free(md);
}

const std::string kText =
    "Hello \xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 world \xF0\x9F\x98\x80 and more text here";

void BM_UtilSubByte(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Orvex::Util::SubByte(kText, 20));
}

// The byte cut a caller might write instead: no UTF-8 awareness at all.
void BM_PlainByteCut(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kText.substr(0, 20));
}

// Interleaved pairs, so that a noisy stretch of the machine hits both sides of a comparison.
BENCHMARK(BM_UtilInt);
BENCHMARK(BM_PlainRound);
BENCHMARK(BM_UtilGetHash);
BENCHMARK(BM_PlainMd5);
BENCHMARK(BM_UtilSubByte);
BENCHMARK(BM_PlainByteCut);

}  // namespace

BENCHMARK_MAIN();
