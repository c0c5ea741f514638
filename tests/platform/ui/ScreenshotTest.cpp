// A UI drawn by the display's renderer off-screen: the colours at chosen points show that a
// clipping panel lets nothing of its widgets out (a soft one fading them towards its edges), and
// that sprites and text land where the toolkit put them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Sprite.h"

namespace ui {
namespace {

bool Near(const engine::Color& a, const engine::Color& b) {
    return engine::NearlyEqual(a.r, b.r, 0.02f) && engine::NearlyEqual(a.g, b.g, 0.02f) &&
           engine::NearlyEqual(a.b, b.b, 0.02f);
}

// A UI of 1000 x 600 rendered off-screen at that size, with a white atlas to draw sprites from.
struct Shot {
    test::UIFixture ui;
    display::OffscreenSurface surface{1000, 600};
    display::Renderer renderer{surface.Sdl(), 1000, 600};
    std::shared_ptr<engine::Atlas> white = test::MakeAtlas("Common", 8, 8, {{"white", 0, 0, 8, 8}});
    display::Image image;

    // A sprite of the white atlas, of a size and colour, on an object made by ui.Object.
    Sprite& White(engine::SceneObject& object, int w, int h, const engine::Color& color) {
        auto& s = object.AddComponent<Sprite>();
        s.SetAtlas(white);
        s.SetSpriteName("white");
        s.SetDimensions(w, h);
        s.SetColor(color);
        return s;
    }
    // Draws the UI and reads back the frame; a named one is also kept in the build directory
    // for a person to look at.
    const display::Image& Take(const char* png = nullptr) {
        Draw(ui.root, ui.list);
        renderer.Draw(ui.list);
        renderer.Capture(image);
        if (png) display::WritePng(std::string(ORVEX_BINARY_DIR) + "/" + png, image);
        return image;
    }
};

TEST(ScreenshotTest, AClippingPanelShowsNothingOutsideItsRegion) {
    Shot shot;
    auto& panelObject = shot.ui.Object("panel");
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Rect);
    panel.SetBaseClipRegion({0, 0, 200, 100});  // x 400..600, y 250..350 on screen
    // x 300..700: half of it outside the region.
    shot.White(shot.ui.Object("bar", 0, 0, &panelObject), 400, 50, {1, 0, 0, 1});
    // A sprite outside the panel, unclipped, for a point that must be drawn.
    shot.White(shot.ui.Object("marker", -400, 200), 40, 40, {0, 0, 1, 1});

    const display::Image& image = shot.Take("ui-clipping.png");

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
    Shot shot;
    auto& panelObject = shot.ui.Object("panel");
    auto& panel = panelObject.AddComponent<Panel>();
    panel.SetClipping(Clipping::Soft);
    panel.SetBaseClipRegion({0, 0, 200, 100});  // x 400..600, y 250..350 on screen
    panel.SetClipSoftness({20, 10});
    // Over the whole region and beyond.
    shot.White(shot.ui.Object("bar", 0, 0, &panelObject), 400, 200, {1, 0, 0, 1});

    const display::Image& image = shot.Take("ui-soft-clipping.png");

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

TEST(ScreenshotTest, RadialFillsShowThePieTheirMethodOriginAndDirectionCut) {
    Shot shot;
    // x 400..600, y 200..400 on screen; local -100..100.
    Sprite& dial = shot.White(shot.ui.Object("dial"), 200, 200, {0, 1, 0, 1});
    dial.SetType(SpriteType::Filled);

    // Points by their local offsets from the centre (y up).
    struct Point {
        float x, y;
        bool filled;
    };
    struct Case {
        SpriteFill method;
        int origin;
        bool clockwise;
        float amount;
        std::vector<Point> points;
    };
    const std::vector<Case> cases = {
        // From the top, a quarter: clockwise the upper right, anticlockwise the upper left.
        {SpriteFill::Radial360,
         2,
         true,
         0.25f,
         {{50, 50, true}, {-50, 50, false}, {50, -50, false}}},
        {SpriteFill::Radial360, 2, false, 0.25f, {{-50, 50, true}, {50, 50, false}}},
        // From the bottom, half clockwise: the left half.
        {SpriteFill::Radial360,
         0,
         true,
         0.5f,
         {{-50, 50, true}, {-50, -50, true}, {-90, 5, true}, {50, 0, false}, {5, 90, false}}},
        // Round the right side, three quarters: all but the lower right quarter.
        {SpriteFill::Radial360,
         3,
         false,
         0.75f,
         {{50, 50, true}, {-50, 50, true}, {-50, -50, true}, {50, -50, false}}},
        // Round the bottom edge's middle, clockwise from the left: a quarter reaches 45 degrees.
        {SpriteFill::Radial180,
         0,
         true,
         0.25f,
         {{-90, -50, true}, {-50, 50, false}, {50, 0, false}}},
        {SpriteFill::Radial180, 0, true, 0.5f, {{-50, 0, true}, {-5, 90, true}, {50, 0, false}}},
        // Round the left edge's middle, anticlockwise from the bottom.
        {SpriteFill::Radial180, 1, false, 0.5f, {{50, -50, true}, {50, 50, false}}},
        // Round the bottom left corner, anticlockwise from the bottom edge: below its diagonal.
        {SpriteFill::Radial90, 0, false, 0.5f, {{50, -50, true}, {-50, 50, false}}},
        // Round the top right corner, clockwise from straight down.
        {SpriteFill::Radial90, 2, true, 0.5f, {{50, -50, true}, {-50, 50, false}}},
        {SpriteFill::Radial90, 2, true, 0, {{50, -50, false}, {90, 90, false}}},
        {SpriteFill::Radial360, 1, true, 1, {{90, 90, true}, {-90, -90, true}, {0, 0, true}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        dial.SetFillDirection(c.method);
        dial.SetFillOrigin(c.origin);
        dial.SetFillClockwise(c.clockwise);
        dial.SetFillAmount(c.amount);
        const display::Image& image = shot.Take(i == 3 ? "ui-radial-fill.png" : nullptr);
        for (const Point& p : c.points) {
            const engine::Color got =
                image.At(static_cast<int>(500 + p.x), static_cast<int>(300 - p.y));
            EXPECT_TRUE(Near(got, p.filled ? engine::Color{0, 1, 0, 1} : engine::Color{0, 0, 0, 1}))
                << "case " << i << " at " << p.x << "," << p.y << ": green " << got.g;
        }
    }
}

// Pooled objects wait at scale 0, and effects shrink to it: nothing of them may show, text
// included (a text run would still come out at its smallest size).
TEST(ScreenshotTest, AWidgetScaledToZeroAnywhereAboveItDrawsNothing) {
    Shot shot;
    auto label = [&](engine::SceneObject& object) -> Label& {
        auto& l = object.AddComponent<Label>();
        l.SetFontSize(40);
        l.SetDimensions(160, 60);
        l.SetText("WWWW");
        return l;
    };
    label(shot.ui.Object("shown", -300, 150));  // centred at (200, 150) on screen
    struct Collapsed {
        const char* name;
        engine::Vector3 own, parent;
        float x, y;  // the label's place in root space
    };
    const Collapsed collapsed[] = {
        {"own zero", {0, 0, 0}, {1, 1, 1}, 0, 150},
        {"parent zero", {1, 1, 1}, {0, 0, 0}, 300, 150},
        {"flat", {1, 0, 1}, {1, 1, 1}, -300, -150},
        {"thin", {0, 1, 1}, {1, 1, 1}, 0, -150},
    };
    for (const Collapsed& c : collapsed) {
        auto& parent = shot.ui.Object(std::string(c.name) + " parent", c.x, c.y);
        parent.GetTransform().SetLocalScale(c.parent);
        auto& own = shot.ui.Object(c.name, 0, 0, &parent);
        own.GetTransform().SetLocalScale(c.own);
        label(own);
    }
    const display::Image& image = shot.Take("ui-zero-scale.png");

    // Lit pixels within 100 x 50 of a screen point.
    auto lit = [&](int cx, int cy) {
        int n = 0;
        for (int y = cy - 50; y <= cy + 50; ++y)
            for (int x = cx - 100; x <= cx + 100; ++x)
                if (image.At(x, y).r + image.At(x, y).g + image.At(x, y).b > 0.1f) ++n;
        return n;
    };
    EXPECT_GT(lit(200, 150), 100);  // the text is drawn where it is shown
    for (const Collapsed& c : collapsed)
        EXPECT_EQ(lit(static_cast<int>(c.x) + 500, 300 - static_cast<int>(c.y)), 0) << c.name;
}

TEST(ScreenshotTest, ATurnedSpriteDrawsTurnedWithItsTexture) {
    Shot shot;
    // An atlas page of four 4 x 4 quarters: red, green over blue, white.
    std::vector<std::uint8_t> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int q = (x >= 4 ? 1 : 0) + (y >= 4 ? 2 : 0);
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 8 + x) * 4)];
            p[0] = q == 0 || q == 3 ? 255 : 0;
            p[1] = q == 1 || q == 3 ? 255 : 0;
            p[2] = q >= 2 ? 255 : 0;
            p[3] = 255;
        }
    auto atlas = std::make_shared<engine::Atlas>(
        "Common", std::make_shared<engine::Texture>("Common", 8, 8, std::move(rgba)),
        std::map<std::string, engine::AtlasSprite>{{"quarters", {"quarters", 0, 0, 8, 8}}});
    auto sprite = [&](const char* name, float x, float degrees, int w, int h) -> Sprite& {
        auto& object = shot.ui.Object(name, x, 0);
        object.GetTransform().SetLocalEulerAngles({0, 0, degrees});
        auto& s = object.AddComponent<Sprite>();
        s.SetAtlas(atlas);
        s.SetSpriteName("quarters");
        s.SetDimensions(w, h);
        return s;
    };
    sprite("quarter-turn", -250, 90, 200, 200);  // centred at (250, 300) on screen
    sprite("diamond", 250, 45, 200, 200);        // centred at (750, 300)
    const display::Image& image = shot.Take("ui-turned-sprites.png");

    const engine::Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1},
        black{0, 0, 0, 1};
    struct Case {
        int x, y;
        engine::Color want;
    };
    const Case cases[] = {
        // A quarter turn anticlockwise: the top left quarter goes to the bottom left, the top
        // right to the top left.
        {200, 350, red},
        {200, 250, green},
        {300, 350, blue},
        {300, 250, white},
        // Turned by 45 degrees: its top left quarter is now on the left, its corners at the
        // middles of its bounding box's sides, and that box's corners stay empty. (SDL's
        // software renderer maps textures onto turned triangles about half a texel off, so the
        // points keep away from the quarters' borders.)
        {680, 300, red},
        {750, 220, green},
        {820, 300, white},
        {750, 380, blue},
        {660, 210, black},
        {840, 390, black},
    };
    for (const Case& c : cases) EXPECT_TRUE(Near(image.At(c.x, c.y), c.want)) << c.x << "," << c.y;
}

}  // namespace
}  // namespace ui
