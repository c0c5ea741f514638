// Mixing 32 playing sources into one stereo buffer through the mixer, against a plain loop that
// sums the same samples with the same volumes, in the same run. Allocation counts come from a
// counting operator new.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

#include "bench/AllocationCounter.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSources = 32;
constexpr std::size_t kBufferFrames = 1024;

// Stereo clips of different lengths (so that they wrap at different points) filled with noise.
std::vector<std::shared_ptr<const engine::AudioClip>> MakeClips() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::shared_ptr<const engine::AudioClip>> clips;
    for (int s = 0; s < kSources; ++s) {
        const std::int64_t frames = kRate / 2 + s * 997;
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
        for (float& v : samples) v = noise(random);
        clips.push_back(
            std::make_shared<engine::AudioClip>("clip", frames, 2, kRate, std::move(samples)));
    }
    return clips;
}

float Volume(int s) {
    return 0.2f + 0.025f * static_cast<float>(s);
}

// Keeps the last buffer so that the mix cannot be optimised away.
class Sink final : public audio::Output {
public:
    int SampleRate() const override { return kRate; }
    int Channels() const override { return 2; }
    void Write(const float* s, std::size_t frames) override {
        benchmark::DoNotOptimize(s);
        last = s[frames - 1];
    }
    float last = 0;
};

void BM_Mixer_32Sources(benchmark::State& state) {
    const auto clips = MakeClips();
    engine::World world;
    audio::Mixer& mixer = audio::Mixer::Current();
    mixer.SetOutput(std::make_unique<Sink>());
    for (int s = 0; s < kSources; ++s) {
        auto& source = engine::SceneObject::Create("source").AddComponent<audio::AudioSource>();
        source.SetClip(clips[static_cast<std::size_t>(s)]);
        source.SetLoop(true);
        source.SetVolume(Volume(s));
        source.SetPlayOnAwake(false);
        source.Play();
    }
    long long frame = 1000;
    const double seconds = static_cast<double>(kBufferFrames) / kRate;
    mixer.Advance(seconds, frame++);  // the buffer grows once
    const long long before = g_allocations.load();
    for (auto _ : state) mixer.Advance(seconds, frame++);
    state.counters["allocs/buffer"] = static_cast<double>(g_allocations.load() - before) /
                                      static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBufferFrames));
    mixer.SetOutput(nullptr);
}

// Baseline: clear the buffer, then for each source add its next frames times its volume,
// wrapping at the clip's end.
void BM_Baseline_32Sources(benchmark::State& state) {
    const auto clips = MakeClips();
    std::vector<float> buffer(kBufferFrames * 2);
    std::vector<std::int64_t> positions(kSources, 0);
    Sink sink;
    for (auto _ : state) {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        for (int s = 0; s < kSources; ++s) {
            const engine::AudioClip& clip = *clips[static_cast<std::size_t>(s)];
            const float* samples = clip.Samples().data();
            const float gain = Volume(s);
            std::int64_t& pos = positions[static_cast<std::size_t>(s)];
            for (std::size_t i = 0; i < kBufferFrames; ++i) {
                if (pos == clip.Frames()) pos = 0;
                buffer[2 * i] += gain * samples[2 * pos];
                buffer[2 * i + 1] += gain * samples[2 * pos + 1];
                ++pos;
            }
        }
        sink.Write(buffer.data(), kBufferFrames);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBufferFrames));
}

BENCHMARK(BM_Mixer_32Sources);
BENCHMARK(BM_Baseline_32Sources);

}  // namespace

BENCHMARK_MAIN();
