// The toolkit against hand-written baselines in the same run:
//  - hit-testing one pointer over 1,000 widgets against a plain loop over their rectangles that
//    keeps the deepest hit, as a paired ratio (goal: within 3 times);
//  - laying out a grid of 500 items against a plain loop writing the same positions, as a paired
//    ratio (goal: within 3 times);
//  - drawing 500 sprites of one atlas in one panel: must be one draw call (reported as
//    draw_calls), against a plain loop emitting the same 500 quads.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/display/types/DrawList.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"

#include "bench/PairedRatio.h"

namespace {

struct Screen {
    engine::World world;
    engine::SceneObject& root = engine::SceneObject::Create("UI Root");
    ui::UIRoot& uiRoot = root.AddComponent<ui::UIRoot>();
    ui::UICamera& camera = root.AddComponent<ui::UICamera>();
    engine::SceneObject& Child(engine::SceneObject& parent, float x, float y) {
        auto& o = engine::SceneObject::Create("item");
        o.GetTransform().SetParent(&parent.GetTransform(), false);
        o.GetTransform().SetLocalPosition({x, y, 0});
        return o;
    }
};

// 1,000 overlapping 40 x 40 buttons in 40 columns, depths varying.
constexpr int kWidgets = 1000;
float X(int i) {
    return -600.0f + 30.0f * static_cast<float>(i % 40);
}
float Y(int i) {
    return 300.0f - 22.0f * static_cast<float>(i / 40);
}

// Both sides look up the same pointer positions, interleaved (see PairedRatio); the reported
// ratio is the median of camera / plain loop.
void HitTest_VsPlainLoop(benchmark::State& state) {
    Screen s;
    for (int i = 0; i < kWidgets; ++i) {
        auto& o = s.Child(s.root, X(i), Y(i));
        auto& w = o.AddComponent<ui::WidgetContainer>();
        w.SetDimensions(40, 40);
        w.SetDepth(i % 7);
        o.AddComponent<ui::BoxCollider>();
    }
    s.camera.RefreshHitCache();
    struct R {
        float x0, y0, x1, y1;
        int depth;
        const void* who;
    };
    std::vector<R> rects;
    std::vector<int> owners(kWidgets);
    for (int i = 0; i < kWidgets; ++i) {
        const float sx = X(i) + 640, sy = 360 - Y(i);
        rects.push_back(
            {sx - 20, sy - 20, sx + 20, sy + 20, i % 7, &owners[static_cast<std::size_t>(i)]});
    }
    constexpr int kPoints = 64;
    bench::PairedRatio(
        state, kPoints,
        [&] {
            for (int p = 0; p < kPoints; ++p) {
                const float px = 100.0f + 17.0f * static_cast<float>(p);
                const R* best = nullptr;
                for (const R& r : rects)
                    if (px >= r.x0 && px <= r.x1 && 333 >= r.y0 && 333 <= r.y1 &&
                        (!best || r.depth >= best->depth))
                        best = &r;
                benchmark::DoNotOptimize(best);
            }
        },
        [&] {
            for (int p = 0; p < kPoints; ++p) {
                const float px = 100.0f + 17.0f * static_cast<float>(p);
                benchmark::DoNotOptimize(s.camera.Raycast({px, 333}));
            }
        });
}
BENCHMARK(HitTest_VsPlainLoop);

constexpr int kItems = 500;

// Both sides lay out the same 500 children, interleaved (see PairedRatio); the reported ratio
// is the median of grid / plain loop.
void GridLayout_VsPlainLoop(benchmark::State& state) {
    Screen s;
    auto& gridObject = s.Child(s.root, 0, 0);
    auto& grid = gridObject.AddComponent<ui::Grid>();
    grid.cellWidth = 80;
    grid.cellHeight = 60;
    grid.maxPerLine = 10;
    for (int i = 0; i < kItems; ++i) s.Child(gridObject, 0, 0);
    constexpr int kRepeats = 20;
    bench::PairedRatio(
        state, kRepeats,
        [&] {
            for (int r = 0; r < kRepeats; ++r) {
                int x = 0, y = 0;
                for (engine::Transform* t : gridObject.GetTransform().Children()) {
                    t->SetLocalPosition({80.0f * x, -60.0f * y, t->LocalPosition().z});
                    if (++x >= 10) x = 0, ++y;
                }
                benchmark::ClobberMemory();
            }
        },
        [&] {
            for (int r = 0; r < kRepeats; ++r) {
                grid.Reposition();
                benchmark::ClobberMemory();
            }
        });
    if (gridObject.GetTransform().GetChild(kItems - 1)->LocalPosition() !=
        engine::Vector3(9 * 80.0f, -49 * 60.0f, 0))
        state.SkipWithError("the grid placed its last child elsewhere");
}
BENCHMARK(GridLayout_VsPlainLoop);

std::shared_ptr<engine::Atlas> BenchAtlas() {
    auto page = std::make_shared<engine::Texture>("Common", 64, 64,
                                                  std::vector<std::uint8_t>(64 * 64 * 4, 255));
    std::map<std::string, engine::AtlasSprite> sprites;
    sprites.emplace("a", engine::AtlasSprite{"a", 0, 0, 16, 16});
    sprites.emplace("b", engine::AtlasSprite{"b", 16, 0, 16, 16});
    return std::make_shared<engine::Atlas>("Common", page, std::move(sprites));
}

void Draw500Sprites_Toolkit(benchmark::State& state) {
    Screen s;
    auto atlas = BenchAtlas();
    auto& panelObject = s.Child(s.root, 0, 0);
    panelObject.AddComponent<ui::Panel>();
    for (int i = 0; i < kItems; ++i) {
        auto& sprite = s.Child(panelObject, X(i), Y(i)).AddComponent<ui::Sprite>();
        sprite.SetAtlas(atlas);
        sprite.SetSpriteName(i % 2 ? "a" : "b");
        sprite.SetDimensions(32, 32);
        sprite.SetDepth(i % 5);
    }
    display::DrawList list;
    ui::DrawStats stats;
    for (auto _ : state) stats = ui::Draw(s.uiRoot, list);
    if (stats.drawCalls != 1)
        state.SkipWithError("500 sprites of one atlas took more than one draw call");
    state.counters["draw_calls"] = stats.drawCalls;
}
BENCHMARK(Draw500Sprites_Toolkit);

void Draw500Sprites_PlainLoop(benchmark::State& state) {
    auto atlas = BenchAtlas();
    std::shared_ptr<const engine::Texture> page = atlas->Page();
    display::DrawList list;
    for (auto _ : state) {
        list.Clear();
        for (int i = 0; i < kItems; ++i)
            list.TexturedQuad({X(i) + 624, 344 - Y(i), 32, 32}, page,
                              {i % 2 ? 0.0f : 16.0f, 0, 16, 16}, {1, 1, 1, 1});
        benchmark::DoNotOptimize(list.Items().data());
    }
}
BENCHMARK(Draw500Sprites_PlainLoop);

}  // namespace

BENCHMARK_MAIN();
