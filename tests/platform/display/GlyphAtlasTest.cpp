// Text drawn as quads of the glyph atlas: placed as the whole-run rasteriser places it (kerning
// and bearings kept), batched across labels into one geometry call per page and draw run, and
// held within the text cache's byte bound as glyphs come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"

namespace {

struct Difference {
    int largest = 0;  // of any channel, in 8-bit steps
    int pixels = 0;   // that differ by more than 2 steps in some channel
};

Difference Compare(const display::Image& a, const display::Image& b) {
    Difference d;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        d.largest = std::max(d.largest, worst);
        if (worst > 2) ++d.pixels;
    }
    return d;
}

// The sum of a row's channels above the background's, which is what a gradient shades.
long RowSum(const display::Image& image, int y) {
    long sum = 0;
    for (int x = 0; x < image.width; ++x)
        for (int c = 0; c < 3; ++c)
            sum += image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                               static_cast<std::size_t>(x)) *
                                  4 +
                              static_cast<std::size_t>(c)];
    return sum;
}

class GlyphAtlasTest : public ::testing::Test {
protected:
    display::OffscreenSurface atlasSurface{480, 120};
    display::Renderer atlas{atlasSurface.Sdl(), 480, 120};
    display::OffscreenSurface wholeSurface{480, 120};
    display::Renderer whole{wholeSurface.Sdl(), 480, 120};
    display::DrawList list;

    void SetUp() override { whole.Texts().UseAtlas(false); }

    display::Image Draw(display::Renderer& renderer) {
        renderer.Draw(list);
        display::Image image;
        renderer.Capture(image);
        return image;
    }
};

TEST_F(GlyphAtlasTest, RunsLandWhereTheWholeRunWouldWithTheirEffects) {
    struct Case {
        const char* text;
        int size;
        display::FontStyle style;
        display::TextEffect effect;
        bool gradient;
        float x;
        bool setWhole;  // glyphs whose ink touches (as in bold text) keep the whole run
    };
    // Kerned pairs, negative bearings, CJK and punctuation, at whole and fractional origins; the
    // large ones white with a half-transparent shadow, as a title.
    const Case cases[] = {
        {"AVA To Wa Yo", 24, display::FontStyle::Normal, display::TextEffect::None, false, 10,
         false},
        {"WAVE Tyrannosaurus", 20, display::FontStyle::Normal, display::TextEffect::Shadow, false,
         12.5f, false},
        {"登录 Login 设置", 18, display::FontStyle::Normal, display::TextEffect::Outline, false, 8,
         false},
        {"中文标签测试，你好！", 22, display::FontStyle::Normal, display::TextEffect::Outline8,
         true, 6, false},
        {"Score: 12345", 16, display::FontStyle::Bold, display::TextEffect::None, true, 20, true},
        {"Score: jjj", 16, display::FontStyle::Bold, display::TextEffect::None, false, 20, true},
        {"Settings 背包", 28, display::FontStyle::Italic, display::TextEffect::Shadow, false, 4,
         false},
        {"Orvex Demo", 52, display::FontStyle::Bold, display::TextEffect::Shadow, false, 6.3333f,
         true},
        {"Orvex Demo", 52, display::FontStyle::Normal, display::TextEffect::Shadow, false, 6.6667f,
         false},
    };
    for (const Case& c : cases) {
        list.Clear();
        list.SolidQuad({0, 0, 480, 120}, {0.2f, 0.3f, 0.5f, 1});
        display::TextRun& run = list.Text();
        run.text = c.text;
        run.size = c.size;
        run.style = c.style;
        run.color = c.size >= 40 ? engine::Color{1, 1, 1, 1} : engine::Color{1, 0.9f, 0.6f, 0.9f};
        run.effect = c.effect;
        run.effectColor =
            c.size >= 40 ? engine::Color{0, 0, 0, 0.5f} : engine::Color{0.1f, 0, 0.2f, 1};
        run.effectDistance = 2;
        run.gradient = c.gradient;
        run.gradientBottom = {0.4f, 0.8f, 1, 1};
        run.origin = {c.x, 30};
        const display::Image fromAtlas = Draw(atlas);
        const display::Image fromRun = Draw(whole);
        EXPECT_EQ(atlas.TextBatches(), c.setWhole ? 0u : 1u) << c.text;
        const engine::Color background{0.2f, 0.3f, 0.5f, 1};
        const displaytest::Box ink = displaytest::BoundsOfInk(fromAtlas, background);
        const displaytest::Box runInk = displaytest::BoundsOfInk(fromRun, background);
        ASSERT_FALSE(ink.Empty()) << c.text;
        EXPECT_EQ(ink.x0, runInk.x0) << c.text;
        EXPECT_EQ(ink.x1, runInk.x1) << c.text;
        EXPECT_EQ(ink.y0, runInk.y0) << c.text;
        EXPECT_EQ(ink.y1, runInk.y1) << c.text;
        if (c.gradient) {
            // The software renderer rounds texture coordinates of shaded triangles per triangle,
            // so single pixels at glyph edges differ; each row's colour must still agree.
            for (int y = ink.y0; y <= ink.y1; ++y)
                EXPECT_LE(std::abs(RowSum(fromAtlas, y) - RowSum(fromRun, y)),
                          RowSum(fromRun, y) / 12 + 255)
                    << c.text << " row " << y;
            continue;
        }
        const Difference d = Compare(fromAtlas, fromRun);
        // A slanted glyph set alone differs from the run at a few edge pixels; the rest match.
        if (c.style == display::FontStyle::Italic)
            EXPECT_LE(d.pixels, 12) << c.text << " (largest difference " << d.largest << ")";
        else
            EXPECT_LE(d.largest, 2) << c.text;
    }
}

TEST_F(GlyphAtlasTest, LabelsOfOneFontBatchUntilSomethingElseIsDrawnBetweenThem) {
    // Two hundred labels, half of them Chinese, some with effects: one call for all of them.
    list.Clear();
    for (int i = 0; i < 200; ++i) {
        display::TextRun& run = list.Text();
        run.text = (i % 2 ? "玩家 " : "Player ") + std::to_string(i);
        run.size = 12;
        run.color = {1, 1, 1, 1};
        run.effect = i % 3 ? display::TextEffect::None : display::TextEffect::Shadow;
        run.origin = {static_cast<float>(i % 8) * 60, static_cast<float>(i / 8) * 4};
    }
    atlas.Draw(list);
    ASSERT_EQ(atlas.Texts().Atlas().Pages(), 1u);
    EXPECT_EQ(atlas.TextBatches(), 1u);

    // Label, a quad over it, a label over the quad: the order holds, so the batch splits.
    list.Clear();
    auto label = [&](float x) {
        display::TextRun& run = list.Text();
        run.text = "MMMM";
        run.size = 40;
        run.color = {1, 0, 0, 1};
        run.origin = {x, 20};
    };
    label(10);
    list.SolidQuad({0, 0, 240, 120}, {0, 0, 1, 1});
    label(250);
    label(260);
    const display::Image image = Draw(atlas);
    EXPECT_EQ(atlas.TextBatches(), 2u);
    const displaytest::Box red = displaytest::BoundsOfInk(image, {0, 0, 0, 1});
    EXPECT_TRUE(displaytest::Near(image.At(30, 45), {0, 0, 1, 1})) << "the quad covers the first";
    EXPECT_GE(red.x1, 250);
}

// `count` Chinese characters from the `first`th of the common block on.
std::string Chinese(int first, int count) {
    std::string s;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t cp = 0x4E00 + static_cast<std::uint32_t>(first + k);
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

TEST_F(GlyphAtlasTest, AFirstPageThatFillsMidFrameGrowsAndWhatWasQueuedStillDraws) {
    // Twelve lines of new glyphs (overlapping, to show their order): the small first page
    // fills after the first several.
    list.Clear();
    for (int line = 0; line < 12; ++line) {
        display::TextRun& run = list.Text();
        run.text = Chinese(line * 25, 25);
        run.size = 16;
        run.color = {1, 1, 0.5f, 0.7f};
        run.origin = {2, static_cast<float>(line) * 9};
    }
    const display::Image fromAtlas = Draw(atlas);
    const std::size_t small =
        std::size_t{display::GlyphAtlas::kFirstPageSize} * display::GlyphAtlas::kFirstPageSize * 4;
    EXPECT_EQ(atlas.Texts().Atlas().Pages(), 1u);
    EXPECT_GT(atlas.Texts().Atlas().Bytes(), small) << "the page grew";
    EXPECT_EQ(atlas.TextBatches(), 2u) << "the quads queued before it grew went out first";
    EXPECT_LE(Compare(fromAtlas, Draw(whole)).largest, 2);
    // And the glyphs moved with it: the next frame draws the same from the grown page.
    EXPECT_LE(Compare(Draw(atlas), fromAtlas).largest, 0);
    EXPECT_EQ(atlas.TextBatches(), 1u);
}

TEST_F(GlyphAtlasTest, GlyphsThatChangeEveryFrameStayWithinTheBoundAndRedrawTheSame) {
    display::TextCache& texts = atlas.Texts();
    // Four characters no earlier frame drew: the atlas fills with new glyphs every frame.
    auto text = [](int frame) { return Chinese(frame * 4, 4); };
    auto frame = [&](display::Renderer& renderer, int n) {
        list.Clear();
        display::TextRun& title = list.Text();
        title.text = "Title";
        title.size = 48;
        display::TextRun& run = list.Text();
        run.text = text(n);
        run.size = 48;
        run.origin = {0, 50};
        return Draw(renderer);
    };
    frame(atlas, 0);
    // Room for three full pages and what runs need, where 400 frames of new glyphs need five.
    // A frame may need three at once: the title's, and the run's spilling from one to the next.
    const std::size_t page =
        std::size_t{display::GlyphAtlas::kPageSize} * display::GlyphAtlas::kPageSize * 4;
    texts.SetMaxBytes(3 * page + 64 * 1024);
    display::Image last;
    for (int n = 1; n <= 400; ++n) {
        last = frame(atlas, n);
        ASSERT_LE(texts.Bytes(), texts.MaxBytes()) << "frame " << n;
        // The title, drawn every frame from glyphs looked up long ago, is never lost to a page
        // freed under it.
        ASSERT_LT(displaytest::BoundsOfInk(last, {0, 0, 0, 1}).y0, 20) << "frame " << n;
    }
    EXPECT_LE(texts.Atlas().Pages(), 3u);
    EXPECT_GT(texts.Atlas().Rasterised(), texts.Atlas().Glyphs()) << "pages were freed";
    // After pages went, what is drawn is still what the whole run draws.
    const display::Image fresh = frame(whole, 400);
    const Difference d = Compare(last, fresh);
    EXPECT_LE(d.largest, 2);
}

TEST_F(GlyphAtlasTest, TextTheAtlasCannotPlaceGlyphByGlyphIsSetWhole) {
    // A combining accent joins its letter in one glyph; the run is rasterised as a whole.
    list.Clear();
    display::TextRun& run = list.Text();
    run.text = "Cafe\xCC\x81";
    run.size = 30;
    run.color = {1, 1, 1, 1};
    run.origin = {10, 10};
    const display::Image fromAtlas = Draw(atlas);
    EXPECT_EQ(atlas.TextBatches(), 0u);
    EXPECT_EQ(atlas.Texts().Atlas().Glyphs(), 0u);
    EXPECT_LE(Compare(fromAtlas, Draw(whole)).largest, 0);
    EXPECT_FALSE(displaytest::BoundsOfInk(fromAtlas, {0, 0, 0, 1}).Empty());
}

}  // namespace
