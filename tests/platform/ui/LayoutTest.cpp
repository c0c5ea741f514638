// Grids, tables (with autoMove), scroll views with momentum and spring back, the wrap-content
// list and the typewriter effect, all on the manual clock.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "UITestSupport.h"
#include "platform/ui/ChildOrder.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SpringPanel.h"
#include "platform/ui/Table.h"
#include "platform/ui/Typewriter.h"
#include "platform/ui/WrapContent.h"

namespace ui {
namespace {

using Kind = display::InputEvent::Kind;
using test::UIFixture;
using V = engine::Vector3;

std::vector<V> Positions(const engine::SceneObject& parent) {
    std::vector<V> out;
    for (engine::Transform* t : parent.GetTransform().Children()) out.push_back(t->LocalPosition());
    return out;
}

TEST(LayoutTest, GridPlacesCellsByArrangementPivotAndSorting) {
    struct Case {
        Arrangement arrangement;
        Pivot pivot;
        Sorting sorting;
        std::vector<V> expect;  // in child order: e, d, c, b, a
    };
    const std::vector<Case> cases = {
        {Arrangement::Horizontal,
         Pivot::TopLeft,
         Sorting::None,
         {{0, 0, 0}, {100, 0, 0}, {0, -50, 0}, {100, -50, 0}, {0, -100, 0}}},
        {Arrangement::Vertical,
         Pivot::TopLeft,
         Sorting::None,
         {{0, 0, 0}, {0, -50, 0}, {100, 0, 0}, {100, -50, 0}, {200, 0, 0}}},
        // By name: a first, so the last child takes the first cell.
        {Arrangement::Horizontal,
         Pivot::TopLeft,
         Sorting::Alphabetic,
         {{0, -100, 0}, {100, -50, 0}, {0, -50, 0}, {100, 0, 0}, {0, 0, 0}}},
        // The block (one cell step across, two down) centred on the grid.
        {Arrangement::Horizontal,
         Pivot::Center,
         Sorting::None,
         {{-50, 50, 0}, {50, 50, 0}, {-50, 0, 0}, {50, 0, 0}, {-50, -50, 0}}},
    };
    for (const Case& c : cases) {
        UIFixture ui;
        auto& gridObject = ui.Object("grid");
        auto& grid = gridObject.AddComponent<Grid>();
        grid.cellWidth = 100;
        grid.cellHeight = 50;
        grid.maxPerLine = 2;
        grid.arrangement = c.arrangement;
        grid.pivot = c.pivot;
        grid.sorting = c.sorting;
        for (const char* name : {"e", "d", "c", "b", "a"}) ui.Object(name, 7, 7, &gridObject);
        grid.Reposition();
        EXPECT_EQ(Positions(gridObject), c.expect) << static_cast<int>(c.arrangement);
    }
}

TEST(LayoutTest, ChildrenAreCollectedActiveOnlyAndSortedStably) {
    UIFixture ui;
    auto& parent = ui.Object("parent");
    // name, x, y; "off" is inactive; b and b2 tie on x and on y.
    for (auto [name, x, y] :
         {std::tuple{"c", 30, 10}, {"b", 10, 20}, {"off", 0, 99}, {"a", 20, 20}, {"b2", 10, 5}})
        ui.Object(name, static_cast<float>(x), static_cast<float>(y), &parent);
    parent.GetTransform().GetChild(2)->GetSceneObject().SetActive(false);
    const ChildComparison byNameDescending = [](const engine::Transform* a,
                                                const engine::Transform* b) {
        return a->GetSceneObject().Name() > b->GetSceneObject().Name();
    };
    struct Case {
        Sorting sorting;
        bool activeOnly;
        const ChildComparison* custom;
        std::vector<std::string> expect;
    };
    const ChildComparison none;
    const std::vector<Case> cases = {
        {Sorting::None, true, &none, {"c", "b", "a", "b2"}},
        {Sorting::None, false, &none, {"c", "b", "off", "a", "b2"}},
        {Sorting::Alphabetic, true, &none, {"a", "b", "b2", "c"}},
        {Sorting::Horizontal, true, &none, {"b", "b2", "a", "c"}},
        {Sorting::Vertical, true, &none, {"b", "a", "c", "b2"}},
        {Sorting::Custom, true, &byNameDescending, {"c", "b2", "b", "a"}},
        {Sorting::Custom, true, &none, {"c", "b", "a", "b2"}},
    };
    std::vector<engine::Transform*> out = {&parent.GetTransform()};  // replaced, not appended to
    for (const Case& c : cases) {
        CollectChildren(parent.GetTransform(), c.activeOnly, c.sorting, *c.custom, out);
        std::vector<std::string> names;
        for (engine::Transform* t : out) names.push_back(t->GetSceneObject().Name());
        EXPECT_EQ(names, c.expect) << static_cast<int>(c.sorting);
    }
}

TEST(LayoutTest, GridRepositionsOnTheNextUpdateWhenAskedAndSkipsInactiveChildren) {
    UIFixture ui;
    auto& gridObject = ui.Object("grid");
    auto& grid = gridObject.AddComponent<Grid>();
    grid.cellWidth = 10;
    ui.Object("a", 0, 0, &gridObject);
    ui.Frame();  // its first frame lays it out
    auto& b = ui.Object("b", 0, 0, &gridObject);
    auto& hidden = ui.Object("hidden", 3, 3, &gridObject);
    hidden.SetActive(false);
    auto& c = ui.Object("c", 0, 0, &gridObject);
    grid.repositionNow = true;
    EXPECT_EQ(c.GetTransform().LocalPosition(), (V{0, 0, 0}));
    ui.Frame();
    EXPECT_EQ(b.GetTransform().LocalPosition(), (V{10, 0, 0}));
    EXPECT_EQ(c.GetTransform().LocalPosition(), (V{20, 0, 0}));
    EXPECT_EQ(hidden.GetTransform().LocalPosition(), (V{3, 3, 0}));
    EXPECT_FALSE(grid.repositionNow);
}

TEST(LayoutTest, TableSizesColumnsAndRowsByTheirLargestCell) {
    UIFixture ui;
    auto& tableObject = ui.Object("table");
    auto& table = tableObject.AddComponent<Table>();
    table.columns = 2;
    table.padding = {5, 5};
    auto cell = [&](const char* name, int w, int h) {
        ui.Object(name, 0, 0, &tableObject).AddComponent<WidgetContainer>().SetDimensions(w, h);
    };
    cell("a", 100, 40);
    cell("b", 60, 80);
    cell("c", 50, 20);
    table.Reposition();
    // Column widths 100 and 60, row heights 80 and 20; each cell's top left after its padding.
    EXPECT_EQ(Positions(tableObject), (std::vector<V>{{55, -25, 0}, {145, -45, 0}, {30, -105, 0}}));
    table.direction = TableDirection::Up;
    table.Reposition();
    EXPECT_EQ(Positions(tableObject), (std::vector<V>{{55, 25, 0}, {145, 45, 0}, {30, 105, 0}}));
}

TEST(LayoutTest, AutoMoveSpringsThePanelByContentMinusPanelHeightRoundedHalfToEven) {
    struct Case {
        Clipping clipping;
        float softness;
        float expectY;
    };
    // Content 300 high in a panel 200 high.
    const std::vector<Case> cases = {
        {Clipping::Rect, 4.25f, 100},  // softness counts only for soft clipping
        {Clipping::Soft, 4.25f, 108},  // 308.5 - 200 -> 108
        {Clipping::Soft, 4.75f, 110},  // 309.5 - 200 -> 110
        {Clipping::Soft, 0, 100},
    };
    // The rounding must not follow the floating-point rounding mode.
    const int previousMode = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD})
        for (const Case& c : cases) {
            std::fesetround(mode);
            UIFixture ui;
            auto& panelObject = ui.Object("panel");
            auto& panel = panelObject.AddComponent<Panel>();
            panel.SetClipping(c.clipping);
            panel.SetBaseClipRegion({0, 0, 400, 200});
            panel.SetClipSoftness({0, c.softness});
            panelObject.AddComponent<ScrollView>().movement = Movement::Vertical;
            auto& tableObject = ui.Object("table", 0, 0, &panelObject);
            auto& table = tableObject.AddComponent<Table>();
            table.columns = 1;
            table.autoMove = true;
            for (const char* name : {"a", "b", "c"})
                ui.Object(name, 0, 0, &tableObject)
                    .AddComponent<WidgetContainer>()
                    .SetDimensions(50, 100);
            table.Reposition();
            std::fesetround(previousMode);
            auto* spring = panelObject.GetComponent<SpringPanel>();
            ASSERT_NE(spring, nullptr);
            EXPECT_EQ(spring->target, (V{0, c.expectY, 0})) << "rounding mode " << mode;
            EXPECT_EQ(spring->strength, 50);
        }
    // A horizontal scroll view is left alone.
    UIFixture ui;
    auto& panelObject = ui.Object("panel");
    panelObject.AddComponent<Panel>();
    panelObject.AddComponent<ScrollView>().movement = Movement::Horizontal;
    auto& table = ui.Object("table", 0, 0, &panelObject).AddComponent<Table>();
    table.autoMove = true;
    table.Reposition();
    EXPECT_EQ(panelObject.GetComponent<SpringPanel>(), nullptr);
}

// A horizontal list of ten 100-wide items in a 400 x 200 clipping panel in the middle of the
// screen (x 300..700 on screen), dragged by its own collider.
struct ScrollFixture : UIFixture {
    engine::SceneObject& panelObject = Object("list");
    Panel& panel = panelObject.AddComponent<Panel>();
    ScrollView& view = panelObject.AddComponent<ScrollView>();
    ScrollFixture() {
        panel.SetClipping(Clipping::Rect);
        panel.SetBaseClipRegion({0, 0, 400, 200});
        auto& box = panelObject.AddComponent<BoxCollider>();
        box.size = {400, 200, 0};
        for (int i = 0; i < 10; ++i)
            Object("item" + std::to_string(i), -150.0f + 100.0f * i, 0, &panelObject)
                .AddComponent<WidgetContainer>()
                .SetDimensions(100, 100);
        Frame();
    }
    float X() const { return panelObject.GetTransform().LocalPosition().x; }
    // Drags from x0 to x1 in `steps` frames and releases.
    void DragAcross(float x0, float x1, int steps) {
        Push(Kind::PointerDown, x0, 300);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            Push(Kind::PointerMove, x0 + (x1 - x0) * static_cast<float>(i) / steps, 300);
            Frame();
        }
        Push(Kind::PointerUp, x1, 300);
        Frame();
    }
};

TEST(LayoutTest, DraggedScrollViewGlidesOnAndStaysPutOnScreen) {
    ScrollFixture ui;
    ui.DragAcross(600, 400, 10);  // 200 to the left, 20 per frame
    const float atRelease = ui.X();
    EXPECT_LT(atRelease, -150);
    // The clip region stays where it was on screen while the content moves.
    EXPECT_FLOAT_EQ(ui.panel.clipOffset().x, -atRelease);
    ui.Frame();
    const float glide = ui.X() - atRelease;
    EXPECT_LT(glide, -1);  // still moving left
    for (int i = 0; i < 120; ++i) ui.Frame();
    EXPECT_LT(ui.X(), atRelease + glide);
    EXPECT_FLOAT_EQ(ui.view.velocity().x, 0);
    // Content may not leave the region: at most 600 to the left (1000 wide in 400).
    EXPECT_GE(ui.X(), -600.01f);
    // Reset puts it back.
    ui.view.ResetPosition();
    EXPECT_EQ(ui.X(), 0);
    EXPECT_EQ(ui.panel.clipOffset().x, 0);
}

TEST(LayoutTest, ScrollViewDraggedPastItsEdgeSpringsBack) {
    ScrollFixture ui;
    ui.DragAcross(400, 700, 10);  // pulls the first item away from the left edge
    EXPECT_GT(ui.X(), 50);        // it followed, at half the speed past the edge
    for (int i = 0; i < 180; ++i) ui.Frame();
    EXPECT_NEAR(ui.X(), 0, 0.01);
    EXPECT_NEAR(ui.panel.clipOffset().x, 0, 0.01);
    EXPECT_FALSE(ui.panelObject.GetComponent<SpringPanel>()->Enabled());
}

TEST(LayoutTest, WrapContentMovesItemsRoundAsThePanelScrolls) {
    UIFixture ui;
    auto& panelObject = ui.Object("panel");
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Rect);
    panel.SetBaseClipRegion({0, 0, 300, 100});
    panelObject.AddComponent<ScrollView>().movement = Movement::Horizontal;
    auto& wrapObject = ui.Object("wrap", -200, 0, &panelObject);  // items centred on the panel
    auto& wrap = wrapObject.AddComponent<WrapContent>();
    wrap.itemSize = 100;
    wrap.cullContent = false;
    std::vector<std::pair<std::string, int>> shown;
    wrap.onInitializeItem = [&](engine::SceneObject* item, int, int real) {
        shown.emplace_back(item->Name(), real);
    };
    for (int i = 0; i < 5; ++i) ui.Object("i" + std::to_string(i), 0, 0, &wrapObject);
    ui.Frame();
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(Positions(wrapObject).back(), (V{400, 0, 0}));
    shown.clear();
    // Scrolling 150 to the left: the span the five cover (centre +- 250) moves right past i0.
    MovePanelRelative(panelObject, {-150, 0, 0});
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"i0", 5}}));
    EXPECT_EQ(wrapObject.GetTransform().GetChild(0)->LocalPosition(), (V{500, 0, 0}));
}

TEST(LayoutTest, TypewriterRevealsCharactersAndFinishesOnce) {
    UIFixture ui;
    auto& object = ui.Object("text");
    auto& label = object.AddComponent<Label>();
    label.SetText("你好ab");
    auto& effect = object.AddComponent<Typewriter>();
    effect.charsPerSecond = 10;
    int finished = 0;
    effect.onFinished.Add([&] { ++finished; });
    ui.Frame(0);  // starts: nothing shown yet
    EXPECT_EQ(label.text(), "");
    EXPECT_TRUE(effect.isActive());
    ui.Frame(0.25);
    EXPECT_EQ(label.text(), "你好");
    effect.Finish();
    EXPECT_EQ(label.text(), "你好ab");
    EXPECT_FALSE(effect.isActive());
    ui.Frame(1);
    effect.Finish();
    EXPECT_EQ(finished, 1);
    effect.ResetToBeginning();
    EXPECT_EQ(label.text(), "");
    for (int i = 0; i < 5; ++i) ui.Frame(0.1);
    EXPECT_EQ(label.text(), "你好ab");
    EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace ui
