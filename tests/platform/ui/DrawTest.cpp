// Drawing the UI into a draw list: placement in the virtual screen, panel and depth order,
// batching into draw calls with render queues, clipping, and the sprite kinds.

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "UITestSupport.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/Renderer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Sprite.h"

namespace ui {
namespace {

using Kind = display::DrawItem::Kind;
using test::UIFixture;

std::vector<Kind> Kinds(const display::DrawList& list) {
    std::vector<Kind> kinds;
    for (const auto& item : list.Items()) kinds.push_back(item.kind);
    return kinds;
}

TEST(DrawTest, RootSpaceMapsToTheTopLeftVirtualScreen) {
    UIFixture ui;
    // The launch screen's shape: a bar below the middle and a line of text above it.
    auto& bar = ui.Object("slider", 0, -120).AddComponent<Slider>();
    bar.SetDimensions(480, 24);
    bar.SetValue(0.5f);
    auto& label = ui.Object("des", 0, -80).AddComponent<Label>();
    label.SetText("ab");  // 2 x 10 wide with the estimate at size 20
    // Scaled twice by its parent, pivot at its top left.
    auto& scaled = ui.Object("scaled", 100, 100);
    scaled.GetTransform().SetLocalScale({2, 2, 1});
    auto& box = ui.Object("box", 10, 0, &scaled).AddComponent<Slider>();
    box.SetPivot(Pivot::TopLeft);
    box.SetDimensions(50, 10);

    Draw(ui.root, ui.list);
    // The box's value is 0: its background only.
    ASSERT_EQ(Kinds(ui.list),
              (std::vector<Kind>{Kind::SolidQuad, Kind::SolidQuad, Kind::Text, Kind::SolidQuad}));
    const auto& items = ui.list.Items();
    EXPECT_EQ(items[0].dest, (display::Rect{260, 408, 480, 24}));  // background
    EXPECT_EQ(items[1].dest, (display::Rect{260, 408, 240, 24}));  // the filled half
    const display::TextRun& run = ui.list.TextAt(items[2].text);
    EXPECT_EQ(run.text, "ab");
    EXPECT_EQ(run.origin, (engine::Vector2{490, 370}));
    EXPECT_EQ(run.size, 20);
    // (100 + 2 * 10, 100) in root space is (620, 200) on screen; the box grows right and down.
    EXPECT_EQ(items[3].dest, (display::Rect{620, 200, 100, 20}));
}

// Placements are kept between draws: whatever moves a widget (its own transform, one above it,
// a new parent) must place it anew.
TEST(DrawTest, AWidgetMovedAnyWayBetweenDrawsIsDrawnWhereItIsNow) {
    UIFixture ui;
    auto& holder = ui.Object("holder", 0, 0);
    auto& other = ui.Object("other", 0, 0);
    auto& box = ui.Object("box", 10, 20, &holder).AddComponent<Slider>();
    box.SetPivot(Pivot::TopLeft);
    box.SetDimensions(50, 10);
    Draw(ui.root, ui.list);
    ASSERT_EQ(ui.list.Items().size(), 1u);
    EXPECT_EQ(ui.list.Items()[0].dest, (display::Rect{510, 280, 50, 10}));
    const struct {
        const char* what;
        std::function<void()> move;
        display::Rect at;
    } cases[] = {
        {"its own transform",
         [&] {
             box.GetTransform().SetLocalPosition({20, 20, 0});
         },
         {520, 280, 50, 10}},
        {"its parent",
         [&] {
             holder.GetTransform().SetLocalPosition({-100, 0, 0});
         },
         {420, 280, 50, 10}},
        {"its parent's scale",
         [&] {
             holder.GetTransform().SetLocalScale({2, 2, 1});
         },
         {440, 260, 100, 20}},
        {"a new parent",
         [&] { box.GetTransform().SetParent(&other.GetTransform(), false); },
         {520, 280, 50, 10}},
        {"the new parent's scale",
         [&] {
             other.GetTransform().SetLocalScale({1, 3, 1});
         },
         {520, 240, 50, 30}},
        {"nothing", [] {}, {520, 240, 50, 30}},
    };
    for (const auto& c : cases) {
        c.move();
        Draw(ui.root, ui.list);
        ASSERT_EQ(ui.list.Items().size(), 1u) << c.what;
        EXPECT_EQ(ui.list.Items()[0].dest, c.at) << c.what;
    }
}

TEST(DrawTest, AlphaOfPanelsAndWidgetsMultipliesIntoTheColour) {
    UIFixture ui;
    auto& panelObject = ui.Object("panel");
    panelObject.AddComponent<Panel>().SetAlpha(0.5f);
    auto& bar = ui.Object("bar", 0, 0, &panelObject).AddComponent<ProgressBar>();
    bar.SetColor({1, 0, 0, 0.8f});
    bar.SetAlpha(0.5f);
    bar.SetValue(1);
    Draw(ui.root, ui.list);
    ASSERT_EQ(ui.list.Items().size(), 2u);
    EXPECT_FLOAT_EQ(ui.list.Items()[1].tint.a, 0.8f * 0.5f * 0.5f);
}

TEST(DrawTest, PanelsDrawByDepthAndBatchConsecutiveWidgetsOfOneMaterial) {
    UIFixture ui;
    auto atlas = test::MakeAtlas("Common", 64, 64, {{"a", 0, 0, 8, 8}, {"b", 8, 0, 8, 8}});
    auto sprite = [&](const char* name, int depth, engine::SceneObject& parent) -> Sprite& {
        auto& s = ui.Object(name, 0, 0, &parent).AddComponent<Sprite>();
        s.SetAtlas(atlas);
        s.SetSpriteName("a");
        s.SetDepth(depth);
        return s;
    };
    auto& front = ui.Object("front");
    front.AddComponent<Panel>().SetDepth(1);
    auto& back = ui.Object("back");
    back.AddComponent<Panel>().SetDepth(0);
    Sprite& s2 = sprite("s2", 2, front);
    Sprite& s0 = sprite("s0", 0, front);
    auto& label = ui.Object("label", 0, 0, &front).AddComponent<Label>();
    label.SetText("x");
    label.SetDepth(1);
    Sprite& s1 = sprite("s1", 1, front);  // depth 1 like the label, but after it in the hierarchy
    Sprite& behind = sprite("behind", 5, back);

    const DrawStats stats = Draw(ui.root, ui.list);
    EXPECT_EQ(stats.drawCalls, 4);
    const auto& backCalls = back.GetComponent<Panel>()->DrawCalls();
    const auto& frontCalls = front.GetComponent<Panel>()->DrawCalls();
    ASSERT_EQ(backCalls.size(), 1u);
    ASSERT_EQ(frontCalls.size(), 3u);
    // The back panel is drawn first whatever its widgets' depths.
    EXPECT_EQ(backCalls[0].renderQueue, 3000);
    EXPECT_EQ(frontCalls[0].renderQueue, 3001);
    EXPECT_EQ(frontCalls[1].renderQueue, 3002);
    EXPECT_EQ(frontCalls[2].renderQueue, 3003);
    EXPECT_EQ(frontCalls[0].widgets.size(), 1u);  // s0
    EXPECT_EQ(frontCalls[1].materialKey, "font:");
    EXPECT_EQ(frontCalls[2].widgets.size(), 2u);  // s1 and s2 share one
    EXPECT_EQ(frontCalls[2].texture, atlas->Page());
    EXPECT_EQ(s0.drawCall()->renderQueue, 3001);
    EXPECT_EQ(s1.drawCall(), s2.drawCall());
    EXPECT_EQ(behind.drawCall()->renderQueue, 3000);
    EXPECT_EQ(label.drawCall()->renderQueue, 3002);
    // The draw list follows the same order, each call's items in one run.
    EXPECT_EQ(ui.list.Items()[frontCalls[1].firstItem].kind, Kind::Text);
    EXPECT_EQ(frontCalls[2].itemCount, 2u);

    // A panel may start its numbering anew.
    front.GetComponent<Panel>()->renderQueue = RenderQueueMode::StartAt;
    front.GetComponent<Panel>()->startingRenderQueue = 4000;
    Draw(ui.root, ui.list);
    EXPECT_EQ(s0.drawCall()->renderQueue, 4000);
    // A widget that is no longer drawn has no draw call.
    s0.SetEnabled(false);
    Draw(ui.root, ui.list);
    EXPECT_EQ(s0.drawCall(), nullptr);
}

TEST(DrawTest, ClippingPanelClipsItsWidgetsAndSkipsThoseOutside) {
    UIFixture ui;
    auto& panelObject = ui.Object("panel", 100, 0);
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Rect);
    panel.SetBaseClipRegion({0, 0, 100, 80});
    auto bar = [&](const char* name, float x) {
        auto& b = ui.Object(name, x, 0, &panelObject).AddComponent<ProgressBar>();
        b.SetDimensions(40, 20);
        return &b;
    };
    bar("inside", 0);
    bar("across", 60);  // from 40 to 80: half inside
    bar("outside", 200);
    // Panel at x 100: the region spans 50..150 across and -40..40 up, i.e. (550, 260) to
    // (650, 340) on screen.
    DrawStats stats = Draw(ui.root, ui.list);
    EXPECT_EQ(stats.widgets, 2);
    // Empty bars: one background quad each.
    ASSERT_EQ(Kinds(ui.list),
              (std::vector<Kind>{Kind::PushClip, Kind::SolidQuad, Kind::SolidQuad, Kind::PopClip}));
    EXPECT_EQ(ui.list.Items()[0].dest, (display::Rect{550, 260, 100, 80}));

    // The clip offset moves the region within the panel, and tells who listens.
    int moved = 0;
    panel.onClipMove = [&](Panel&) { ++moved; };
    panel.SetClipOffset({200, 0});
    panel.SetClipOffset({200, 0});
    EXPECT_EQ(moved, 1);
    stats = Draw(ui.root, ui.list);
    EXPECT_EQ(stats.widgets, 1);  // only "outside" now
    EXPECT_EQ(ui.list.Items()[0].dest, (display::Rect{750, 260, 100, 80}));
    const auto corners = panel.worldCorners();
    EXPECT_EQ(corners[0], (engine::Vector3{250, -40, 0}));
    EXPECT_EQ(corners[2], (engine::Vector3{350, 40, 0}));
}

// Takes the queue it is told, while the frame is drawn.
class QueueTaker : public engine::Behaviour {
public:
    int queue = 0;
    int heard = 0;

protected:
    void OnWillRenderObject() override {
        ++heard;
        GetSceneObject().GetComponent<engine::Renderer>()->material()->SetRenderQueue(queue);
    }
};

TEST(DrawTest, RenderersDrawAmongTheDrawCallsByTheirMaterialsQueueUnclipped) {
    UIFixture ui;
    auto& panelObject = ui.Object("panel");
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Rect);
    panel.SetBaseClipRegion({0, 0, 100, 80});
    // Two draw calls: a bar (queue 3000), a label (3001).
    ui.Object("bar", 0, 0, &panelObject).AddComponent<ProgressBar>().SetDimensions(40, 20);
    auto& label = ui.Object("label", 0, 0, &panelObject).AddComponent<Label>();
    label.SetText("a");
    label.SetDepth(1);
    auto material = [](int queue) {
        return std::make_shared<engine::Material>("m", engine::MaterialDescription{"m", queue, {}});
    };
    auto quad = [&](const char* name, float x, std::shared_ptr<engine::Material> m) {
        auto& q = ui.Object(name, x, 0, &panelObject).AddComponent<engine::QuadRenderer>();
        q.size = {10, 10};
        q.SetSharedMaterial(std::move(m));
        return &q;
    };
    quad("late", 30, material(5000));
    quad("between", 20, material(2000));  // moved to 3000 while drawn
    quad("early", 10, material(2000));
    quad("none", 40, nullptr);
    quad("off", 50, material(2000))->SetEnabled(false);
    quad("hidden", 60, material(2000))->GetSceneObject().SetActive(false);
    auto& taker = engine::SceneObject::Find("between")->AddComponent<QueueTaker>();
    taker.queue = 3000;

    const DrawStats stats = Draw(ui.root, ui.list);
    EXPECT_EQ(taker.heard, 1);
    EXPECT_EQ(stats.renderers, 3);
    EXPECT_EQ(stats.drawCalls, 2);
    ASSERT_EQ(Kinds(ui.list), (std::vector<Kind>{Kind::SolidQuad, Kind::PushClip, Kind::SolidQuad,
                                                 Kind::PopClip, Kind::SolidQuad, Kind::PushClip,
                                                 Kind::Text, Kind::PopClip, Kind::SolidQuad}));
    // In root space, 10 units right of the middle of the 1000 x 600 screen and so on.
    EXPECT_EQ(ui.list.Items()[0].dest, (display::Rect{505, 295, 10, 10}));  // early
    EXPECT_EQ(ui.list.Items()[4].dest, (display::Rect{515, 295, 10, 10}));  // between
    EXPECT_EQ(ui.list.Items()[8].dest, (display::Rect{525, 295, 10, 10}));  // late
    EXPECT_EQ(ui.list.Items()[5].dest, ui.list.Items()[1].dest);            // the clip resumes
    // The draw calls' item ranges skip the renderers.
    EXPECT_EQ(panel.DrawCalls()[1].firstItem, 6u);
    EXPECT_EQ(panel.DrawCalls()[1].itemCount, 1u);
}

// Destroys a widget while the frame is drawn, after its draw call was made.
class WidgetBreaker : public engine::Behaviour {
public:
    Widget* victim = nullptr;

protected:
    void OnWillRenderObject() override {
        if (victim) engine::World::Current().DestroyImmediate(*std::exchange(victim, nullptr));
    }
};

TEST(DrawTest, AWidgetDestroyedWhileTheFrameIsDrawnLeavesTheOthersInTheirPlaces) {
    const std::vector<float> places = {0, 100, 200};
    for (std::size_t victim = 0; victim < places.size(); ++victim) {
        SCOPED_TRACE(victim);
        UIFixture ui;
        auto& panelObject = ui.Object("panel");
        panelObject.AddComponent<Panel>();
        // One draw call of bars side by side, then an effect that destroys one of them.
        std::vector<ProgressBar*> bars;
        for (float x : places) {
            bars.push_back(&ui.Object("bar", x, 0, &panelObject).AddComponent<ProgressBar>());
            bars.back()->SetDimensions(40, 20);
        }
        auto& quad = ui.Object("effect", 0, 0, &panelObject).AddComponent<engine::QuadRenderer>();
        quad.size = {10, 10};
        quad.SetSharedMaterial(
            std::make_shared<engine::Material>("m", engine::MaterialDescription{"m", 5000, {}}));
        quad.GetSceneObject().AddComponent<WidgetBreaker>().victim = bars[victim];

        const DrawStats stats = Draw(ui.root, ui.list);
        EXPECT_EQ(stats.drawCalls, 1);
        std::vector<display::Rect> dest;
        for (const auto& item : ui.list.Items()) dest.push_back(item.dest);
        std::vector<display::Rect> expected;
        for (std::size_t i = 0; i < places.size(); ++i)
            if (i != victim) expected.push_back({places[i] + 480, 290, 40, 20});
        expected.push_back({495, 295, 10, 10});
        EXPECT_EQ(dest, expected);
    }
}

TEST(DrawTest, SpriteKindsCutTheirRegion) {
    UIFixture ui;
    auto atlas = test::MakeAtlas("Kinds", 64, 64, {{"frame", 10, 20, 30, 30, 5, 6, 7, 8}});
    auto& s = ui.Object("s").AddComponent<Sprite>();
    s.SetAtlas(atlas);
    s.SetSpriteName("frame");
    s.SetPivot(Pivot::BottomLeft);  // bottom left corner at (500, 300) on screen
    s.MakePixelPerfect();
    EXPECT_EQ(s.width(), 30);
    EXPECT_EQ(s.height(), 30);

    struct Case {
        SpriteType type;
        SpriteFill fill;
        bool invert;
        float amount;
        std::vector<display::Rect> dest, source;
    };
    const std::vector<Case> cases = {
        {SpriteType::Simple,
         SpriteFill::Horizontal,
         false,
         1,
         {{500, 200, 100, 100}},
         {{10, 20, 30, 30}}},
        {SpriteType::Filled,
         SpriteFill::Horizontal,
         false,
         0.5f,
         {{500, 200, 50, 100}},
         {{10, 20, 15, 30}}},
        {SpriteType::Filled,
         SpriteFill::Horizontal,
         true,
         0.5f,
         {{550, 200, 50, 100}},
         {{25, 20, 15, 30}}},
        // From the bottom: the lower rows of the source, which come last from the top.
        {SpriteType::Filled,
         SpriteFill::Vertical,
         false,
         0.25f,
         {{500, 275, 100, 25}},
         {{10, 42.5f, 30, 7.5f}}},
        {SpriteType::Filled, SpriteFill::Vertical, false, 0, {}, {}},
    };
    s.SetDimensions(100, 100);
    for (const Case& c : cases) {
        s.SetType(c.type);
        s.SetFillDirection(c.fill);
        s.SetInvert(c.invert);
        s.SetFillAmount(c.amount);
        Draw(ui.root, ui.list);
        ASSERT_EQ(ui.list.Items().size(), c.dest.size());
        for (std::size_t i = 0; i < c.dest.size(); ++i) {
            EXPECT_EQ(ui.list.Items()[i].dest, c.dest[i]);
            EXPECT_EQ(ui.list.Items()[i].source, c.source[i]);
        }
    }

    // Nine slices: corners keep the border sizes, the middle stretches.
    s.SetType(SpriteType::Sliced);
    Draw(ui.root, ui.list);
    ASSERT_EQ(ui.list.Items().size(), 9u);
    EXPECT_EQ(ui.list.Items()[0].dest, (display::Rect{500, 200, 5, 7}));  // top left
    EXPECT_EQ(ui.list.Items()[0].source, (display::Rect{10, 20, 5, 7}));
    EXPECT_EQ(ui.list.Items()[4].dest, (display::Rect{505, 207, 89, 85}));  // middle
    EXPECT_EQ(ui.list.Items()[8].dest, (display::Rect{594, 292, 6, 8}));    // bottom right
    EXPECT_EQ(ui.list.Items()[8].source, (display::Rect{34, 42, 6, 8}));
    s.fillCenter = false;
    Draw(ui.root, ui.list);
    EXPECT_EQ(ui.list.Items().size(), 8u);
}

TEST(DrawTest, ARadialFillMapsItsPieOntoTheSpritesPartOfTheAtlas) {
    UIFixture ui;
    auto atlas = test::MakeAtlas("Kinds", 64, 64, {{"frame", 10, 20, 30, 30}});
    auto& s = ui.Object("s").AddComponent<Sprite>();
    s.SetAtlas(atlas);
    s.SetSpriteName("frame");
    s.SetPivot(Pivot::BottomLeft);  // bottom left corner at (500, 300) on screen
    s.SetDimensions(100, 100);
    s.SetType(SpriteType::Filled);
    s.SetFillDirection(SpriteFill::Radial360);
    s.SetFillOrigin(2);  // from straight up, clockwise, a quarter: the upper right quarter
    s.SetFillAmount(0.25f);
    s.SetColor({1, 0, 0, 0.5f});
    const DrawStats stats = Draw(ui.root, ui.list);
    EXPECT_EQ(stats.drawCalls, 1);
    ASSERT_EQ(ui.list.Items().size(), 1u);
    const display::DrawItem& item = ui.list.Items()[0];
    ASSERT_EQ(item.kind, Kind::Triangles);
    EXPECT_EQ(item.texture, atlas->Page());
    // Two triangles from the centre, the rim taken anticlockwise: the right edge's middle, the
    // top right corner, the top edge's middle. Texture coordinates are the atlas page's, v from
    // the top.
    struct Corner {
        float x, y, u, v;
    };
    const Corner want[6] = {{550, 250, 25, 35}, {600, 250, 40, 35}, {600, 200, 40, 20},
                            {550, 250, 25, 35}, {600, 200, 40, 20}, {550, 200, 25, 20}};
    ASSERT_EQ(item.count, 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const display::Vertex& v = ui.list.Vertices()[item.first + i];
        EXPECT_NEAR(v.position.x, want[i].x, 1e-3) << i;
        EXPECT_NEAR(v.position.y, want[i].y, 1e-3) << i;
        EXPECT_NEAR(v.uv.x * 64, want[i].u, 1e-3) << i;
        EXPECT_NEAR(v.uv.y * 64, want[i].v, 1e-3) << i;
        EXPECT_EQ(v.color, (engine::Color{1, 0, 0, 0.5f}));
    }
}

TEST(DrawTest, UnknownSpriteNameDrawsNothingAndWarnsOncePerName) {
    engine::LogCapture log;
    UIFixture ui;
    auto atlas = test::MakeAtlas("Icons", 16, 16, {{"ok", 0, 0, 16, 16}});
    for (const char* name : {"a", "b"}) {
        auto& s = ui.Object(name).AddComponent<Sprite>();
        s.SetAtlas(atlas);
        s.SetSpriteName("missing_icon");
    }
    Draw(ui.root, ui.list);
    Draw(ui.root, ui.list);
    EXPECT_TRUE(ui.list.Items().empty());
    EXPECT_EQ(log.Lines(),
              (std::vector<engine::LogCapture::Line>{
                  {engine::LogLevel::Warning, "sprite missing_icon is not in atlas Icons"}}));
}

}  // namespace
}  // namespace ui
