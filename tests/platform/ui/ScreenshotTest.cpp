// A UI drawn by the display's renderer off-screen: the colours at chosen points show that a
// clipping panel lets nothing of its widgets out (a soft one fading them towards its edges), and
// that sprites and text land where the toolkit put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "UITestSupport.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Sprite.h"

namespace ui {
namespace {

bool Near(const engine::Color& a, const engine::Color& b) {
    return engine::NearlyEqual(a.r, b.r, 0.02f) && engine::NearlyEqual(a.g, b.g, 0.02f) &&
           engine::NearlyEqual(a.b, b.b, 0.02f);
}

TEST(ScreenshotTest, AClippingPanelShowsNothingOutsideItsRegion) {
    test::UIFixture ui;  // 1000 x 600
    display::OffscreenSurface surface{1000, 600};
    display::Renderer renderer{surface.Sdl(), 1000, 600};

    auto& panelObject = ui.Object("panel");
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Rect);
    panel.SetBaseClipRegion({0, 0, 200, 100});  // x 400..600, y 250..350 on screen
    auto atlas = test::MakeAtlas("Common", 8, 8, {{"white", 0, 0, 8, 8}});
    auto& bar = ui.Object("bar", 0, 0, &panelObject).AddComponent<Sprite>();
    bar.SetAtlas(atlas);
    bar.SetSpriteName("white");
    bar.SetDimensions(400, 50);  // x 300..700: half of it outside the region
    bar.SetColor({1, 0, 0, 1});
    // A sprite outside the panel, unclipped, for a point that must be drawn.
    auto& marker = ui.Object("marker", -400, 200).AddComponent<Sprite>();
    marker.SetAtlas(atlas);
    marker.SetSpriteName("white");
    marker.SetDimensions(40, 40);
    marker.SetColor({0, 0, 1, 1});

    Draw(ui.root, ui.list);
    renderer.Draw(ui.list);
    display::Image image;
    renderer.Capture(image);
    display::WritePng(std::string(ORVEX_BINARY_DIR) + "/ui-clipping.png", image);

    const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, black{0, 0, 0, 1};
    EXPECT_TRUE(Near(image.At(500, 300), red));
    EXPECT_TRUE(Near(image.At(405, 300), red));
    EXPECT_TRUE(Near(image.At(595, 300), red));
    EXPECT_TRUE(Near(image.At(350, 300), black));  // the bar, but outside the region
    EXPECT_TRUE(Near(image.At(650, 300), black));
    EXPECT_TRUE(Near(image.At(500, 240), black));  // above the bar
    EXPECT_TRUE(Near(image.At(100, 100), blue));   // (-400, 200) is (100, 100) on screen
}

TEST(ScreenshotTest, ASoftPanelFadesItsWidgetsOverItsSoftness) {
    test::UIFixture ui;  // 1000 x 600
    display::OffscreenSurface surface{1000, 600};
    display::Renderer renderer{surface.Sdl(), 1000, 600};

    auto& panelObject = ui.Object("panel");
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Soft);
    panel.SetBaseClipRegion({0, 0, 200, 100});  // x 400..600, y 250..350 on screen
    panel.SetClipSoftness({20, 10});
    auto atlas = test::MakeAtlas("Common", 8, 8, {{"white", 0, 0, 8, 8}});
    auto& bar = ui.Object("bar", 0, 0, &panelObject).AddComponent<Sprite>();
    bar.SetAtlas(atlas);
    bar.SetSpriteName("white");
    bar.SetDimensions(400, 200);  // over the whole region and beyond
    bar.SetColor({1, 0, 0, 1});

    Draw(ui.root, ui.list);
    renderer.Draw(ui.list);
    display::Image image;
    renderer.Capture(image);
    display::WritePng(std::string(ORVEX_BINARY_DIR) + "/ui-soft-clipping.png", image);

    // Expected red at a pixel centre: full inside the band, falling linearly to 0 at the edge.
    auto fade = [](float distance, float softness) {
        return std::clamp(distance / softness, 0.0f, 1.0f);
    };
    struct Case {
        int x, y;
        float red;
    };
    const Case cases[] = {
        {500, 300, 1},                                 // inside
        {425, 300, 1},                                 // just past the left band
        {410, 300, fade(10.5f, 20)},                   // in the left band
        {590, 300, fade(9.5f, 20)},                    // in the right band
        {500, 255, fade(5.5f, 10)},                    // in the top band
        {500, 347, fade(2.5f, 10)},                    // in the bottom band
        {410, 255, fade(10.5f, 20) * fade(5.5f, 10)},  // in a corner the fades multiply
        {395, 300, 0},                                 // outside
        {605, 300, 0},
        {500, 245, 0},
        {500, 355, 0},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(engine::NearlyEqual(image.At(c.x, c.y).r, c.red, 0.03f))
            << c.x << "," << c.y << ": " << image.At(c.x, c.y).r << " for " << c.red;
}

}  // namespace
}  // namespace ui
