// Destroying a scene object with many children (a template instance of 25,000 to 200,000
// siblings, or a world that ends with them), and destroying as many objects one by one in one
// frame (each queued with Destroy: siblings under one parent, and roots), against the baseline
// of freeing as many plain heap objects of the same size in the same run. Linear destruction keeps
// the ratio flat as the count grows; the complexity fit reports the growth of each.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"

namespace {

void Build(int children) {
    engine::SceneObject& root = engine::SceneObject::Create("Template");
    for (int i = 0; i < children; ++i)
        engine::SceneObject::Create("child").GetTransform().SetParent(&root.GetTransform(), false);
}

void BM_DestroyRootWithSiblings(benchmark::State& state) {
    std::unique_ptr<engine::World> world;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        world = std::make_unique<engine::World>();
        Build(static_cast<int>(state.range(0)));
        engine::SceneObject* root = engine::SceneObject::Find("Template");
        state.ResumeTiming();
        world->DestroyImmediate(*root);
    }
    state.SetComplexityN(state.range(0));
}

void BM_WorldEndsWithSiblings(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        Build(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        world.reset();
    }
    state.SetComplexityN(state.range(0));
}

// Each object queued on its own, all destroyed at the end of one frame.
void DestroyEachInOneFrame(benchmark::State& state, bool siblings) {
    std::unique_ptr<engine::World> world;
    std::vector<engine::SceneObject*> objects;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        world = std::make_unique<engine::World>();
        objects.clear();
        engine::SceneObject& parent = engine::SceneObject::Create("Pool");
        for (int i = 0; i < state.range(0); ++i) {
            objects.push_back(&engine::SceneObject::Create("item"));
            if (siblings) objects.back()->GetTransform().SetParent(&parent.GetTransform(), false);
        }
        state.ResumeTiming();
        for (engine::SceneObject* o : objects) world->Destroy(*o);
        world->RunFrame();
    }
    state.SetComplexityN(state.range(0));
}

void BM_DestroySiblingsOneByOneInOneFrame(benchmark::State& state) {
    DestroyEachInOneFrame(state, true);
}

void BM_DestroyRootsOneByOneInOneFrame(benchmark::State& state) {
    DestroyEachInOneFrame(state, false);
}

// Baseline: freeing the same number of objects of a scene object's size.
struct Plain {
    char bytes[sizeof(engine::SceneObject) + sizeof(engine::Transform)];
};

void BM_Baseline_FreePlainObjects(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<Plain>> objects;
        for (int i = 0; i <= state.range(0); ++i) objects.push_back(std::make_unique<Plain>());
        state.ResumeTiming();
        objects.clear();
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_DestroyRootWithSiblings)->RangeMultiplier(2)->Range(25000, 200000)->Complexity();
BENCHMARK(BM_WorldEndsWithSiblings)->RangeMultiplier(2)->Range(25000, 200000)->Complexity();
BENCHMARK(BM_DestroySiblingsOneByOneInOneFrame)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity();
BENCHMARK(BM_DestroyRootsOneByOneInOneFrame)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Complexity();
BENCHMARK(BM_Baseline_FreePlainObjects)->RangeMultiplier(2)->Range(25000, 200000)->Complexity();

BENCHMARK_MAIN();
