// Stepping 10,000 running tweens of local positions against a plain loop that computes the same
// eased values and writes the same positions, in the same run. The tweens loop for ever (Yoyo),
// so every step is a step of a running tween; each has a length of its own, so each keeps its
// own clock, in the baseline too. Allocations per step come from a counting operator new.
// TWEENS=n in the environment changes the count (to tell cache effects from work per tween).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/tween/Tweens.h"

#include "bench/AllocationCounter.h"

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

void BM_TweenStep(benchmark::State& state) {
    Scene scene;
    // The world's own manager, fed by the shortcut a game uses; stepped here directly, so that
    // the rest of the frame loop is not measured.
    tween::TweenManager& manager = tween::TweenManager::Current();
    for (int i = 0; i < kTweens; ++i)
        tween::Tweens::LocalMove(*scene.transforms[i], scene.ends[i], Duration(i))
            ->SetEase(tween::Ease::OutQuad)
            .SetLoops(-1, tween::LoopType::Yoyo);
    manager.Update(kStep, kStep);  // every tween reads its start value
    const long long before = g_allocations.load();
    for (auto _ : state) manager.Update(kStep, kStep);
    state.counters["allocs_per_step"] = static_cast<double>(g_allocations.load() - before) /
                                        static_cast<double>(state.iterations());
    state.counters["running"] = static_cast<double>(manager.TotalPlaying());
}

// Baseline: the same clocks, curve, loop mode and writes, with the state in plain arrays.
void BM_PlainLoop(benchmark::State& state) {
    Scene scene;
    std::vector<engine::Vector3> starts, changes;
    std::vector<double> elapsed(kTweens, kStep);
    std::vector<double> durations;
    for (int i = 0; i < kTweens; ++i) {
        starts.push_back(scene.transforms[i]->LocalPosition());
        changes.push_back(scene.ends[i] - starts.back());
        durations.push_back(Duration(i));
    }
    const long long before = g_allocations.load();
    for (auto _ : state) {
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
    state.counters["allocs_per_step"] = static_cast<double>(g_allocations.load() - before) /
                                        static_cast<double>(state.iterations());
}

// Interleaved, so that a noisy stretch of the machine hits both.
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* n = std::getenv("TWEENS")) kTweens = std::atoi(n);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
