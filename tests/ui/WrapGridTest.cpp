// The culling grid on a real scroll panel, and the frame-rate read-out on the manual clock.

#include "src/ui/WrapGrid.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/display/Overlay.h"
#include "platform/display/types/InputEvents.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/Widget.h"
#include "src/core/Error.h"
#include "src/ui/ShowFps.h"

namespace {

class WrapGridTest : public testing::Test {
protected:
    engine::World world;
    engine::SceneObject& rootObject = engine::SceneObject::Create("UI Root");
    display::InputQueue queue;
    engine::SceneObject& panelObject = engine::SceneObject::Create("Panel");
    ui::Panel& panel = panelObject.AddComponent<ui::Panel>();
    ui::ScrollView& scroll = panelObject.AddComponent<ui::ScrollView>();
    engine::SceneObject& gridObject = engine::SceneObject::Create("Grid");
    std::vector<engine::SceneObject*> items;

    void SetUp() override {
        auto& root = rootObject.AddComponent<ui::UIRoot>();
        root.virtualWidth = 1000;
        root.virtualHeight = 600;
        rootObject.AddComponent<ui::UICamera>().SetInput(&queue);
        panelObject.GetTransform().SetParent(&rootObject.GetTransform(), false);
        panel.SetClipping(ui::Clipping::Rect);
        panel.SetBaseClipRegion({0, 0, 400, 200});
        gridObject.GetTransform().SetParent(&panelObject.GetTransform(), false);
        // Created in reverse, so that the grid's own order (by name) is what counts.
        for (int i = 49; i >= 0; --i) {
            char name[16];
            std::snprintf(name, sizeof name, "Item%02d", i);
            auto& item = engine::SceneObject::Create(name);
            item.GetTransform().SetParent(&gridObject.GetTransform(), false);
            item.GetTransform().SetLocalPosition({100.0f * static_cast<float>(i), 0, 0});
            items.insert(items.begin(), &item);
        }
    }
    std::string Active() {
        std::string out;
        for (auto* item : items) out += item->ActiveSelf() ? '1' : '0';
        return out.substr(0, 10);
    }
    void Frame() {
        world.RunFrames(1);
        queue.Clear();
    }
};

TEST_F(WrapGridTest, AHorizontalListShowsOnlyItemsNearThePanelAsItScrolls) {
    scroll.movement = ui::Movement::Horizontal;
    auto& grid = gridObject.AddComponent<Orvex::WrapGrid>();
    Frame();  // InitGrid before the first frame
    EXPECT_TRUE(grid.mHorizontal);
    EXPECT_FALSE(grid.mFirstTime);
    EXPECT_EQ(grid.mChildren.front()->GetSceneObject().Name(), "Item00");
    // The panel spans -200..200, plus 100 on either side, strictly inside.
    EXPECT_EQ(Active(), "1110000000");
    panel.SetClipOffset({100, 0});  // one item width
    EXPECT_EQ(Active(), "1111000000");
    panel.SetClipOffset({400, 0});
    EXPECT_EQ(Active(), "0011111000");
}

TEST_F(WrapGridTest, AnItemUnderAPressedPointerIsNeverHidden) {
    scroll.movement = ui::Movement::Horizontal;
    items[0]->AddComponent<ui::WidgetContainer>().SetDimensions(80, 80);
    items[0]->AddComponent<ui::BoxCollider>();
    gridObject.AddComponent<Orvex::WrapGrid>();
    Frame();
    display::InputEvent press;
    press.kind = display::InputEvent::Kind::PointerDown;
    press.position = {500, 300};  // the screen's centre: Item00
    queue.Push(press);
    Frame();
    panel.SetClipOffset({400, 0});
    EXPECT_TRUE(items[0]->ActiveSelf());
    EXPECT_FALSE(items[1]->ActiveSelf());
}

TEST_F(WrapGridTest, BothDirectionsCullAlongYAndNoPanelIsAnError) {
    scroll.movement = ui::Movement::Unrestricted;
    auto& grid = gridObject.AddComponent<Orvex::WrapGrid>();
    Frame();
    EXPECT_FALSE(grid.mHorizontal);
    EXPECT_EQ(Active(), "1111111111");  // all at y = 0, far apart along x

    auto& loose = engine::SceneObject::Create("Loose").AddComponent<Orvex::WrapGrid>();
    try {
        loose.InitGrid();
        ADD_FAILURE() << "no error without a panel";
    } catch (const Orvex::Error& e) {
        EXPECT_STREQ(e.what(), "WrapGrid: no UI panel at or above \"Loose\"");
    }
}

// The grid need not be the panel's child: it may sit in a content object that is itself moved
// within the panel, and the view is what the panel shows of the grid either way.
TEST_F(WrapGridTest, AGridBelowAnotherObjectOfThePanelCullsByWhereThePanelShowsIt) {
    scroll.movement = ui::Movement::Horizontal;
    auto& content = engine::SceneObject::Create("Content");
    content.GetTransform().SetParent(&panelObject.GetTransform(), false);
    content.GetTransform().SetLocalPosition({150, 0, 0});
    gridObject.GetTransform().SetParent(&content.GetTransform(), false);
    gridObject.GetTransform().SetLocalPosition({-50, 0, 0});
    gridObject.AddComponent<Orvex::WrapGrid>();
    Frame();
    // Items at 100 + 100 i in the panel, shown strictly inside -300..300.
    EXPECT_EQ(Active(), "1100000000");
    panel.SetClipOffset({350, 0});
    EXPECT_EQ(Active(), "1111110000");  // 50..650
}

// Destroys another object when its own object is shown, in the middle of a scroll step.
class DestroyOnEnable : public engine::Behaviour {
public:
    engine::SceneObject* victim = nullptr;
    const char* TypeName() const override { return "DestroyOnEnable"; }

protected:
    void OnEnable() override {
        if (victim) engine::World::Current().DestroyImmediate(*victim);
    }
};

TEST_F(WrapGridTest, ItemsDestroyedBetweenOrDuringScrollStepsAreLeftOut) {
    scroll.movement = ui::Movement::Horizontal;
    auto& grid = gridObject.AddComponent<Orvex::WrapGrid>();
    Frame();
    EXPECT_EQ(Active(), "1110000000");
    world.DestroyImmediate(*items[1]);
    items[1] = &engine::SceneObject::Create("Stand-in");  // keeps Active()'s columns
    items[1]->SetActive(false);
    // Item03 comes into view and, as it is shown, destroys Item04, which comes next in the step.
    auto& trap = items[3]->AddComponent<DestroyOnEnable>();
    trap.victim = items[4];
    panel.SetClipOffset({400, 0});
    items[4] = &engine::SceneObject::Create("Stand-in");
    items[4]->SetActive(false);
    EXPECT_EQ(Active(), "0011011000");
    EXPECT_EQ(grid.mChildren.size(), 50u);  // kept until the next InitGrid
    grid.InitGrid();
    EXPECT_EQ(grid.mChildren.size(), 48u);
    panel.SetClipOffset({0, 0});
    EXPECT_EQ(Active(), "1010000000");
}

TEST(ShowFpsTest, SixtyFramesASecondReadAsSixteenPointSixSevenMilliseconds) {
    engine::World world;
    auto& fps = engine::SceneObject::Create("Fps").AddComponent<ShowFps>();
    world.RunFrames(30, 1.0 / 60.0);
    EXPECT_EQ(fps.text(), "");  // less than a second measured
    world.RunFrames(32, 1.0 / 60.0);
    // The first interval also counts the frame it began in; from the second on, a steady
    // 60 frames a second reads exactly that.
    EXPECT_NE(fps.text(), "");
    world.RunFrames(61, 1.0 / 60.0);
    EXPECT_EQ(fps.text(), "16.67ms 60.00FPS");
    display::DrawList list;
    display::Overlay::AppendTo(list);
    ASSERT_EQ(list.Items().size(), 1u);
    const display::TextRun& run = list.TextAt(list.Items()[0].text);
    EXPECT_EQ(run.text, "16.67ms 60.00FPS");
    EXPECT_EQ(run.size, 15);
    EXPECT_EQ(run.color, (engine::Color{1, 0, 0, 1}));
}

}  // namespace
