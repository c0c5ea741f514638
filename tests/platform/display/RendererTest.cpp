// Drawing off-screen, checked by the colours at chosen points and the bounding boxes of text.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"

namespace {

using displaytest::BoundsOfInk;
using displaytest::Near;
using displaytest::Solid;

const engine::Color kBlack{0, 0, 0, 1};
const engine::Color kGray{0.25f, 0.25f, 0.25f, 1};
const engine::Color kBlue{0, 0, 1, 1};
const engine::Color kWhite{1, 1, 1, 1};

class RendererTest : public ::testing::Test {
protected:
    display::Image Frame() {
        renderer.Draw(list);
        display::Image image;
        renderer.Capture(image);
        return image;
    }
    display::TextRun& Text(const std::string& text, float x, float y, int size) {
        display::TextRun& run = list.Text();
        run = display::TextRun{};
        run.text = text;
        run.origin = {x, y};
        run.size = size;
        return run;
    }

    display::OffscreenSurface surface{1280, 720};
    display::Renderer renderer{surface.Sdl(), 1280, 720};
    display::DrawList list;
};

// A screen as the toolkit would build it: a background, a tinted sprite, a sprite of four
// texels, a label, and a panel whose content is clipped to it.
TEST_F(RendererTest, ASpriteALabelAndAClippedPanelLandWhereTheListPutsThem) {
    list.SolidQuad({0, 0, 1280, 720}, kGray);
    list.TexturedQuad({100, 100, 64, 64}, Solid(1, 1, {255, 255, 255, 255}), {},
                      {1, 0.5f, 0, 1});  // white, tinted orange
    list.TexturedQuad(
        {300, 100, 64, 64},
        Solid(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}), {},
        kWhite);
    list.TexturedQuad(
        {400, 100, 64, 64},
        Solid(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}),
        {1, 0, 1, 1}, kWhite);  // the top right texel only
    Text("Orvex", 100, 300, 40).color = kWhite;
    list.PushClip({600, 100, 200, 200});
    list.SolidQuad({500, 0, 400, 400}, kBlue);
    list.PopClip();
    list.SolidQuad({900, 500, 100, 100}, {1, 1, 1, 0.5f});  // half-transparent over gray

    const display::Image image = Frame();
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 720);
    EXPECT_TRUE(Near(image.At(132, 132), {1, 0.5f, 0, 1}));
    EXPECT_TRUE(Near(image.At(99, 132), kGray));
    EXPECT_TRUE(Near(image.At(164, 132), kGray));
    // Rows run top to bottom in textures as on the screen.
    EXPECT_TRUE(Near(image.At(316, 116), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(image.At(348, 116), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(image.At(316, 148), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(image.At(348, 148), kWhite));
    EXPECT_TRUE(Near(image.At(432, 132), {0, 1, 0, 1}));
    // The panel: its content inside the clip, nothing of it outside.
    EXPECT_TRUE(Near(image.At(600, 100), kBlue));
    EXPECT_TRUE(Near(image.At(799, 299), kBlue));
    for (auto [x, y] : {std::pair{599, 200}, {800, 200}, {700, 99}, {700, 300}, {520, 20}})
        EXPECT_TRUE(Near(image.At(x, y), kGray)) << x << "," << y;
    EXPECT_TRUE(Near(image.At(950, 550), {0.625f, 0.625f, 0.625f, 1}, 1.0f / 255));
    // The label has ink where it stands and nowhere else around it.
    const auto inLabel = BoundsOfInk(displaytest::Crop(image, 0, 250, 560, 150), kGray);
    const displaytest::Box box{inLabel.x0, inLabel.y0 + 250, inLabel.x1, inLabel.y1 + 250};
    const engine::Vector2 size =
        renderer.Metrics().Measure("Orvex", "", 40, display::FontStyle::Normal);
    ASSERT_FALSE(box.Empty());
    EXPECT_GE(box.x0, 100);
    EXPECT_LE(box.x1, 100 + static_cast<int>(size.x) + 1);
    EXPECT_GE(box.y0, 300);
    EXPECT_LE(box.y1, 300 + static_cast<int>(size.y));
    EXPECT_GT(box.Width(), 60);
}

TEST_F(RendererTest, ClipsNestByIntersectionAndAnEmptyClipDrawsNothing) {
    list.PushClip({100, 100, 300, 300});
    list.PushClip({300, 300, 300, 300});  // leaves 300..400 square
    list.SolidQuad({0, 0, 1280, 720}, kBlue);
    list.PopClip();
    list.PushClip({1000, 600, 0, 50});  // empty: SDL would read it as no clip at all
    list.SolidQuad({0, 0, 1280, 720}, kWhite);
    list.PopClip();
    list.PopClip();
    list.PopClip();  // one more than was pushed: ignored
    list.SolidQuad({1200, 0, 80, 80}, kWhite);

    const display::Image image = Frame();
    EXPECT_TRUE(Near(image.At(350, 350), kBlue));
    for (auto [x, y] : {std::pair{250, 250}, {450, 350}, {350, 450}, {10, 700}, {1100, 620}})
        EXPECT_TRUE(Near(image.At(x, y), kBlack)) << x << "," << y;
    EXPECT_TRUE(Near(image.At(1240, 40), kWhite));
}

// Gray level of a white fill faded by the soft clip at a pixel centre.
float Fade(float centre, float edge, float softness) {
    return std::clamp((centre - edge) / softness, 0.0f, 1.0f);
}

TEST_F(RendererTest, ASoftClipFadesWhatCrossesItsBandAndShowsNothingOutside) {
    // x 100..500 fading over 40 at the left and 20 at the right; y 100..300, 10 at top and
    // bottom. A solid quad, a textured one and two triangles, each crossing the band.
    list.PushClip({100, 100, 400, 200}, {40, 10, 20, 10});
    list.SolidQuad({0, 150, 1280, 20}, kWhite);
    list.TexturedQuad({0, 200, 1280, 20}, Solid(1, 1, {255, 255, 255, 255}), {}, {1, 0, 0, 1});
    const std::span<display::Vertex> v = list.Triangles(nullptr, 6);
    const engine::Color green{0, 1, 0, 1};
    v[0] = {{300, 0}, {}, green};
    v[1] = {{340, 0}, {}, green};
    v[2] = {{340, 720}, {}, green};
    v[3] = {{300, 0}, {}, green};
    v[4] = {{340, 720}, {}, green};
    v[5] = {{300, 720}, {}, green};
    list.SolidQuad({200, 240, 100, 20}, kBlue);  // wholly inside: drawn as it is
    list.PopClip();
    const display::Image image = Frame();

    struct Case {
        int x, y;
        engine::Color want;
    };
    const float l = Fade(110.5f, 100, 40), r = Fade(500 - 490.5f, 0, 20);
    const float t = Fade(104.5f, 100, 10), b = Fade(300 - 295.5f, 0, 10);
    const Case cases[] = {
        {250, 160, kWhite},        // inside the band's inner edge
        {110, 160, {l, l, l, 1}},  // in the left band, a quarter of the way in
        {130, 160, {Fade(130.5f, 100, 40), Fade(130.5f, 100, 40), Fade(130.5f, 100, 40), 1}},
        {490, 160, {r, r, r, 1}},  // the right band is narrower
        {99, 160, kBlack},         // outside
        {500, 160, kBlack},
        {110, 210, {l, 0, 0, 1}},  // the textured quad fades alike
        {250, 210, {1, 0, 0, 1}},
        {505, 210, kBlack},
        {320, 104, {0, t, 0, 1}},  // the triangles, at the top and the bottom
        {320, 295, {0, b, 0, 1}},
        {320, 200, {0, 1, 0, 1}},
        {320, 98, kBlack},
        {320, 302, kBlack},
        {250, 250, kBlue},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(image.At(c.x, c.y), c.want, 0.02f)) << c.x << "," << c.y;
    display::WritePng(std::string(ORVEX_BINARY_DIR) + "/display-soft-clip.png", image);
}

TEST_F(RendererTest, ANestedClipKeepsTheSoftnessOfTheEdgesItInherits) {
    list.PushClip({100, 100, 400, 200}, {20, 0, 20, 0});
    list.PushClip({0, 0, 300, 720});  // hard, cuts the soft clip's right part off at 300
    list.SolidQuad({0, 0, 1280, 720}, kWhite);
    list.PopClip();
    list.PopClip();
    const display::Image image = Frame();
    const float l = Fade(110.5f, 100, 20);
    EXPECT_TRUE(Near(image.At(110, 200), {l, l, l, 1}, 0.02f));  // the soft left edge
    EXPECT_TRUE(Near(image.At(299, 200), kWhite, 0.02f));        // the hard right edge
    EXPECT_TRUE(Near(image.At(300, 200), kBlack));
    EXPECT_TRUE(Near(image.At(200, 100), kWhite, 0.02f));  // no softness at the top
}

TEST_F(RendererTest, TrianglesInterpolateTheirCornersAcrossTheTexture) {
    // A texture of red, green, blue and white quarters over a square, its left corners white
    // and its right ones at half alpha over gray. (SDL's software renderer samples a 2 x 2
    // texture wrongly under vertex colours that differ, so the quarters are 4 x 4 texels.)
    list.SolidQuad({0, 0, 1280, 720}, kGray);
    std::vector<std::uint8_t> quarters(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int q = (x >= 4 ? 1 : 0) + (y >= 4 ? 2 : 0);  // red, green / blue, white
            std::uint8_t* p = &quarters[static_cast<std::size_t>((y * 8 + x) * 4)];
            p[0] = q == 0 || q == 3 ? 255 : 0;
            p[1] = q == 1 || q == 3 ? 255 : 0;
            p[2] = q >= 2 ? 255 : 0;
            p[3] = 255;
        }
    const auto texture = Solid(8, 8, std::move(quarters));
    const std::span<display::Vertex> v = list.Triangles(texture, 6);
    const engine::Color opaque{1, 1, 1, 1}, half{1, 1, 1, 0.5f};
    v[0] = {{100, 100}, {0, 0}, opaque};
    v[1] = {{300, 100}, {1, 0}, half};
    v[2] = {{300, 300}, {1, 1}, half};
    v[3] = {{100, 100}, {0, 0}, opaque};
    v[4] = {{300, 300}, {1, 1}, half};
    v[5] = {{100, 300}, {0, 1}, opaque};
    const display::Image image = Frame();
    EXPECT_TRUE(Near(image.At(110, 110), {1, 0, 0, 1}, 0.03f));
    EXPECT_TRUE(Near(image.At(110, 290), {0, 0, 1, 1}, 0.03f));
    // Right side: alpha about 0.5 over gray 0.25.
    const engine::Color greenHalf{0.25f * 0.53f, 0.53f + 0.25f * 0.47f, 0.25f * 0.53f, 1};
    EXPECT_TRUE(Near(image.At(294, 106), greenHalf, 0.04f));
    EXPECT_TRUE(Near(image.At(99, 200), kGray));
    EXPECT_TRUE(Near(image.At(301, 200), kGray));
}

TEST_F(RendererTest, ChineseTextDrawsInkInsideItsBox) {
    const std::string text = "\xE6\xAD\xA3\xE5\x9C\xA8\xE6\x9B\xB4\xE6\x96\xB0";  // 正在更新
    Text(text, 200, 200, 48).color = kWhite;
    const auto box = BoundsOfInk(Frame(), kBlack);
    const engine::Vector2 size =
        renderer.Metrics().Measure(text, "", 48, display::FontStyle::Normal);
    ASSERT_FALSE(box.Empty()) << "no ink: the default font does not draw Chinese";
    // Four square glyphs, each about as wide as the size (missing-glyph boxes would be narrow).
    EXPECT_GT(size.x, 4 * 48 * 0.8f);
    EXPECT_GT(box.Width(), 4 * 48 * 0.75f);
    EXPECT_GE(box.x0, 200);
    EXPECT_GE(box.y0, 200);
    EXPECT_LE(box.x1, 200 + static_cast<int>(size.x) + 1);
    EXPECT_LE(box.y1, 200 + static_cast<int>(size.y));
}

TEST_F(RendererTest, TextEffectsAndGradientColourTheirOwnPixels) {
    // A block glyph run fills its box, so the colours at chosen points are the run's own.
    const std::string block = "\xE2\x96\x88\xE2\x96\x88";  // two full blocks
    auto& shadowed = Text(block, 100, 100, 64);
    shadowed.color = kWhite;
    shadowed.effect = display::TextEffect::Shadow;
    shadowed.effectColor = {1, 0, 0, 1};
    shadowed.effectDistance = 6;
    auto& graded = Text(block, 600, 100, 64);
    graded.gradient = true;
    graded.gradientTop = {1, 0, 0, 1};
    graded.gradientBottom = {0, 0, 1, 1};
    const display::Image image = Frame();

    const auto s = BoundsOfInk(displaytest::Crop(image, 0, 0, 500, 400), kBlack);
    ASSERT_FALSE(s.Empty());
    // The shadow shows below and to the right of the white text, offset by its distance.
    EXPECT_TRUE(Near(image.At(s.x1 - 2, s.y1 - 2), {1, 0, 0, 1}, 0.05f));
    EXPECT_TRUE(Near(image.At(s.x0 + 2, s.y0 + 2), kWhite, 0.05f));
    EXPECT_TRUE(Near(image.At(s.x1 - 2, s.y0 + 2), kBlack, 0.05f));
    EXPECT_TRUE(Near(image.At((s.x0 + s.x1) / 2, (s.y0 + s.y1) / 2), kWhite, 0.05f));

    const auto g = BoundsOfInk(displaytest::Crop(image, 550, 0, 500, 400), kBlack);
    ASSERT_FALSE(g.Empty());
    const engine::Color top = image.At(550 + (g.x0 + g.x1) / 2, g.y0 + 2);
    const engine::Color bottom = image.At(550 + (g.x0 + g.x1) / 2, g.y1 - 2);
    EXPECT_GT(top.r, 0.8f);
    EXPECT_LT(top.b, 0.2f);
    EXPECT_GT(bottom.b, 0.8f);
    EXPECT_LT(bottom.r, 0.2f);
}

TEST(RendererFit, TheVirtualAreaKeepsItsAspectInsideAnyTarget) {
    struct Case {
        int w, h;
        int inX, inY;    // a point inside the virtual area
        int barX, barY;  // a point in a bar
    };
    for (const Case& c : {Case{1000, 1000, 500, 500, 500, 100}, Case{1000, 300, 500, 150, 100, 150},
                          Case{640, 360, 5, 5, -1, -1}}) {
        display::OffscreenSurface surface{c.w, c.h};
        display::Renderer renderer{surface.Sdl(), 1280, 720};
        display::DrawList list;
        list.SolidQuad({0, 0, 1280, 720}, {1, 0, 0, 1});
        list.SolidQuad({-100, -100, 3000, 3000}, {1, 0, 0, 1});  // overdraw stays inside
        renderer.Draw(list);
        const display::Viewport& v = renderer.GetViewport();
        EXPECT_FLOAT_EQ(v.scale * 1280 / (v.scale * 720), 1280.0f / 720.0f);
        std::vector<std::uint8_t> pixel(4);
        auto at = [&](int x, int y) {
            SDL_Rect r{x, y, 1, 1};
            SDL_RenderReadPixels(surface.Sdl(), &r, SDL_PIXELFORMAT_RGBA32, pixel.data(), 4);
            return pixel[0];
        };
        EXPECT_EQ(at(c.inX, c.inY), 255) << c.w << "x" << c.h;
        if (c.barX >= 0) {
            EXPECT_EQ(at(c.barX, c.barY), 0) << c.w << "x" << c.h;
        }
        // Read back at the virtual resolution whatever the target's size.
        display::Image image;
        renderer.Capture(image);
        EXPECT_EQ(image.width, 1280);
        EXPECT_EQ(image.height, 720);
        EXPECT_TRUE(Near(image.At(640, 360), {1, 0, 0, 1}));
        EXPECT_TRUE(Near(image.At(2, 2), {1, 0, 0, 1}, 0.1f));
    }
}

}  // namespace
