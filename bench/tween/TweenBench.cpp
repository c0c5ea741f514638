// Stepping 10,000 running tweens of local positions against a plain loop that computes the same
// eased values and writes the same positions, in the same run. The tweens loop for ever (Yoyo),
// so every step is a step of a running tween; each has a length of its own, so each keeps its
// own clock, in the baseline too. The last benchmark times both in the same iterations and
// reports their ratio. Allocations per step come from a counting operator new.
// TWEENS=n in the environment changes the count (to tell cache effects from work per tween).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/tween/Tweens.h"

#include "bench/AllocationCounter.h"
#include "bench/PairedRatio.h"

namespace {

int kTweens = 10'000;
constexpr double kStep = 1.0 / 60.0;

float Duration(int i) {
    return 1.0f + 0.1f * static_cast<float>(i % 7);
}

struct Scene {
    engine::World world;
    std::vector<engine::Transform*> transforms;
    std::vector<engine::Vector3> ends;
    Scene() {
        transforms.reserve(kTweens);
        for (int i = 0; i < kTweens; ++i) {
            auto& t = engine::SceneObject::Create("o").GetTransform();
            t.SetLocalPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0});
            transforms.push_back(&t);
            ends.push_back({static_cast<float>(i % 7) * 10, 5, static_cast<float>(i % 3)});
        }
    }
};

// The tweens of a scene: every transform moving to its end, looping back and forth.
void StartTweens(Scene& scene) {
    for (int i = 0; i < kTweens; ++i)
        tween::Tweens::LocalMove(*scene.transforms[i], scene.ends[i], Duration(i))
            ->SetEase(tween::Ease::OutQuad)
            .SetLoops(-1, tween::LoopType::Yoyo);
}

// Baseline: the same clocks, curve, loop mode and writes, with the state in plain arrays.
struct PlainTweens {
    Scene& scene;
    std::vector<engine::Vector3> starts, changes;
    std::vector<double> elapsed;
    std::vector<double> durations;
    explicit PlainTweens(Scene& s) : scene(s), elapsed(kTweens, kStep) {
        for (int i = 0; i < kTweens; ++i) {
            starts.push_back(scene.transforms[i]->LocalPosition());
            changes.push_back(scene.ends[i] - starts.back());
            durations.push_back(Duration(i));
        }
    }
    void Step() {
        for (int i = 0; i < kTweens; ++i) {
            elapsed[i] += kStep;
            const double d = durations[i];
            const int cycle = static_cast<int>(elapsed[i] / d);
            float p = static_cast<float>((elapsed[i] - cycle * d) / d);
            if (cycle % 2 == 1) p = 1 - p;
            const float k = tween::Evaluate(tween::Ease::OutQuad, p);
            scene.transforms[i]->SetLocalPosition(starts[i] + changes[i] * k);
        }
        benchmark::ClobberMemory();
    }
};

void BM_TweenStep(benchmark::State& state) {
    Scene scene;
    // The world's own manager, fed by the shortcut a game uses; stepped here directly, so that
    // the rest of the frame loop is not measured.
    tween::TweenManager& manager = tween::TweenManager::Current();
    StartTweens(scene);
    manager.Update(kStep, kStep);  // every tween reads its start value
    const long long before = g_allocations.load();
    for (auto _ : state) manager.Update(kStep, kStep);
    state.counters["allocs_per_step"] = static_cast<double>(g_allocations.load() - before) /
                                        static_cast<double>(state.iterations());
    state.counters["running"] = static_cast<double>(manager.TotalPlaying());
}

void BM_PlainLoop(benchmark::State& state) {
    Scene scene;
    PlainTweens plain(scene);
    const long long before = g_allocations.load();
    for (auto _ : state) plain.Step();
    state.counters["allocs_per_step"] = static_cast<double>(g_allocations.load() - before) /
                                        static_cast<double>(state.iterations());
}

// Both in one benchmark, a step of each per iteration: "ratio" is the median of the per-step
// ratios, which a noisy stretch of the machine moves far less than two separate timings.
void BM_TweenStepVsPlainLoop(benchmark::State& state) {
    Scene plainScene, tweened;  // the tweens' world made last, so it is the current one
    tween::TweenManager& manager = tween::TweenManager::Current();
    StartTweens(tweened);
    manager.Update(kStep, kStep);
    PlainTweens plain(plainScene);
    long long allocations = 0;  // by the tween steps alone, not by the timing around them
    bench::PairedRatio(
        state, 1, [&] { plain.Step(); },
        [&] {
            const long long before = g_allocations.load(std::memory_order_relaxed);
            manager.Update(kStep, kStep);
            allocations += g_allocations.load(std::memory_order_relaxed) - before;
        });
    // Both sides stepped the same number of times and from the same start, so they agree.
    const engine::Vector3 a = tweened.transforms.back()->LocalPosition();
    const engine::Vector3 b = plainScene.transforms.back()->LocalPosition();
    if (std::abs(a.x - b.x) > 1e-3f || std::abs(a.y - b.y) > 1e-3f || std::abs(a.z - b.z) > 1e-3f)
        state.SkipWithError("the tweens and the plain loop disagree");
    state.counters["allocs_per_step"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// Interleaved, so that a noisy stretch of the machine hits both.
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStepVsPlainLoop)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* n = std::getenv("TWEENS")) kTweens = std::atoi(n);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
