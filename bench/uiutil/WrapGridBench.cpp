// One scroll step of the culling grid over 10,000 children (the panel moves its clip region,
// every child's distance is computed and its active state set) against a plain loop that
// computes the same distances over the same positions and writes the same flags, in the same
// run (goal: within 3 times).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/PairedRatio.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UIRoot.h"
#include "src/ui/WrapGrid.h"

namespace {

constexpr int kChildren = 10000;

void WrapGridScrollStep(benchmark::State& state) {
    engine::World world;
    auto& root = engine::SceneObject::Create("UI Root");
    root.AddComponent<ui::UIRoot>();
    auto& panelObject = engine::SceneObject::Create("Panel");
    panelObject.GetTransform().SetParent(&root.GetTransform(), false);
    auto& panel = panelObject.AddComponent<ui::Panel>();
    panel.SetClipping(ui::Clipping::Rect);
    panel.SetBaseClipRegion({0, 0, 1000, 200});
    panelObject.AddComponent<ui::ScrollView>().movement = ui::Movement::Horizontal;
    auto& gridObject = engine::SceneObject::Create("Grid");
    gridObject.GetTransform().SetParent(&panelObject.GetTransform(), false);
    std::vector<float> xs;
    std::vector<char> plainActive(kChildren, 1);
    for (int i = 0; i < kChildren; ++i) {
        auto& item = engine::SceneObject::Create("Item" + std::to_string(100000 + i));
        item.GetTransform().SetParent(&gridObject.GetTransform(), false);
        item.GetTransform().SetLocalPosition({100.0f * static_cast<float>(i), 0, 0});
        xs.push_back(100.0f * static_cast<float>(i));
    }
    gridObject.AddComponent<Orvex::WrapGrid>().InitGrid();

    float offset = 0;
    float plainOffset = 0;
    bench::PairedRatio(
        state, 1,
        [&] {
            // The same arithmetic on plain arrays: range from the clip region, distance per child.
            plainOffset = plainOffset >= 500000 ? 0 : plainOffset + 100;
            const float min = plainOffset - 500 - 100, max = plainOffset + 500 + 100;
            const float center = plainOffset;
            for (int i = 0; i < kChildren; ++i) {
                const float d = xs[static_cast<std::size_t>(i)] - center + plainOffset - 0;
                plainActive[static_cast<std::size_t>(i)] = d > min && d < max;
            }
            benchmark::DoNotOptimize(plainActive.data());
        },
        [&] {
            offset = offset >= 500000 ? 0 : offset + 100;
            panel.SetClipOffset({offset, 0});
        });
}
BENCHMARK(WrapGridScrollStep)->Iterations(400)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
