// Starting 10,000 frame tasks in one frame, as a script issuing that many loads does: tasks
// that end in their first step (a load already cached) among tasks that wait for a later frame.
// The baseline calls the same coroutine bodies as plain functions in the same run, so the ratio
// is the task list's bookkeeping; it stays flat as the count grows when a start costs the same
// whatever the number of tasks before it.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/PairedRatio.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace {

class Host : public engine::Behaviour {};

engine::FrameTask Load(int i, int& done) {
    // One in eight waits for the next frame; the others are found at once.
    if (i % 8 == 0) co_await engine::NextFrame();
    ++done;
}

int LoadNow(int i, int& done) {
    if (i % 8 != 0) ++done;
    return done;
}

void BM_StartTasksInOneFrame_VsPlainCalls(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto world = std::make_unique<engine::World>();
    Host& host = engine::SceneObject::Create("host").AddComponent<Host>();
    int done = 0;
    bench::PairedRatio(
        state, count,
        [&] {
            for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(LoadNow(i, done));
        },
        [&] {
            for (int i = 0; i < count; ++i) host.StartTask(Load(i, done));
            world->RunFrames(1);
        });
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_StartTasksInOneFrame_VsPlainCalls)->Arg(1000)->Arg(10000)->Complexity();

BENCHMARK_MAIN();
