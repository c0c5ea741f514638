// What the renderer keeps between frames: one upload per texture asset, freed with the asset;
// one rasterising per text run, whatever its colour, effect or position.
#include <gtest/gtest.h>

#include "DisplayTestSupport.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"

namespace {

class CacheTest : public ::testing::Test {
protected:
    display::OffscreenSurface surface{320, 180};
    display::Renderer renderer{surface.Sdl(), 320, 180};
    display::DrawList list;
};

TEST_F(CacheTest, ATextureIsUploadedOnceAndFreedWithItsAsset) {
    auto a = displaytest::Solid(1, 1, {255, 0, 0, 255});
    auto b = displaytest::Solid(1, 1, {0, 255, 0, 255});
    for (int frame = 0; frame < 3; ++frame) {
        list.Clear();
        for (int i = 0; i < 10; ++i) list.TexturedQuad({float(i), 0, 4, 4}, a, {}, {1, 1, 1, 1});
        list.TexturedQuad({50, 0, 4, 4}, b, {}, {1, 1, 1, 1});
        renderer.Draw(list);
    }
    EXPECT_EQ(renderer.Textures().Uploads(), 2u);
    EXPECT_EQ(renderer.Textures().Size(), 2u);

    // The list no longer holds `b`; once its last holder lets go the copy goes too.
    list.Clear();
    list.TexturedQuad({0, 0, 4, 4}, a, {}, {1, 1, 1, 1});
    renderer.Draw(list);
    EXPECT_EQ(renderer.Textures().Size(), 2u) << "freed while the asset is still held";
    b.reset();
    renderer.Draw(list);
    EXPECT_EQ(renderer.Textures().Size(), 1u);

    // A new asset is uploaded even where it reuses a dead one's address.
    auto c = displaytest::Solid(1, 1, {0, 0, 255, 255});
    list.Clear();
    list.TexturedQuad({0, 0, 320, 180}, c, {}, {1, 1, 1, 1});
    renderer.Draw(list);
    display::Image image;
    renderer.Capture(image);
    EXPECT_TRUE(displaytest::Near(image.At(160, 90), {0, 0, 1, 1}));
    EXPECT_EQ(renderer.Textures().Uploads(), 3u);
}

TEST_F(CacheTest, UnchangedTextIsNotRasterisedAgain) {
    auto frame = [&](const std::string& text, const engine::Color& color, display::TextEffect fx,
                     float x) {
        list.Clear();
        display::TextRun run;
        run.text = text;
        run.size = 20;
        run.color = color;
        run.effect = fx;
        run.origin = {x, 10};
        list.Text() = run;
        list.Text() = run;  // the same run twice in a frame
        renderer.Draw(list);
    };
    frame("score 10", {1, 1, 1, 1}, display::TextEffect::None, 0);
    EXPECT_EQ(renderer.Texts().Rasterised(), 1u);
    frame("score 10", {1, 0, 0, 0.5f}, display::TextEffect::Outline8, 40);
    frame("score 10", {0, 1, 0, 1}, display::TextEffect::Shadow, 80);
    EXPECT_EQ(renderer.Texts().Rasterised(), 1u);
    frame("score 11", {0, 1, 0, 1}, display::TextEffect::Shadow, 80);
    EXPECT_EQ(renderer.Texts().Rasterised(), 2u);

    // Runs out of use are freed after a while; the one in use stays.
    for (long long i = 0; i < display::TextCache::kKeepFrames * 2; ++i)
        frame("score 11", {1, 1, 1, 1}, display::TextEffect::None, 0);
    EXPECT_EQ(renderer.Texts().Size(), 1u);
    EXPECT_EQ(renderer.Texts().Rasterised(), 2u);
}

TEST_F(CacheTest, TextThatChangesEveryFrameStaysWithinTheByteBoundDroppingTheLeastRecent) {
    display::TextCache& texts = renderer.Texts();
    // Runs set whole, whose textures are what the bound counts (the atlas's own test covers
    // glyph pages).
    texts.UseAtlas(false);
    auto draw = [&](const std::vector<std::string>& runs) {
        list.Clear();
        for (const std::string& t : runs) {
            display::TextRun& run = list.Text();
            run.text = t;
            run.size = 20;
        }
        renderer.Draw(list);
    };
    draw({"typed"});
    const std::size_t one = texts.Bytes();
    ASSERT_GT(one, 0u);
    // Room for a few short runs, where a new text every frame for 300 frames would hold 300.
    texts.SetMaxBytes(one * 8);
    std::string typed;
    for (int i = 0; i < 300; ++i) {
        typed = "hp " + std::to_string(i);
        draw({"title", typed});  // the title is drawn every frame, so it is never the oldest
        EXPECT_LE(texts.Bytes(), texts.MaxBytes()) << i;
    }
    EXPECT_LT(texts.Size(), 10u);
    const std::size_t rasterised = texts.Rasterised();
    draw({"title", typed});
    EXPECT_EQ(texts.Rasterised(), rasterised) << "the runs in use were kept";
    // A run over the bound on its own is still drawn.
    texts.SetMaxBytes(1);
    draw({"long enough to pass any bound"});
    EXPECT_EQ(texts.Size(), 1u);
    display::Image image;
    renderer.Capture(image);
    EXPECT_FALSE(displaytest::BoundsOfInk(image, {0, 0, 0, 1}).Empty());
}

TEST(TextCacheSettings, TheBoundComesFromTheSettingAndAWrongOneIsAnErrorNamingIt) {
    EXPECT_EQ(display::TextCache::MaxBytesFrom(nullptr), display::TextCache::kDefaultMaxBytes);
    const auto set = engine::AppSettings::Parse("text_cache_max_bytes = 1048576\n", "test");
    EXPECT_EQ(display::TextCache::MaxBytesFrom(&set), 1048576u);
    for (const char* text : {"text_cache_max_bytes = 0\n", "text_cache_max_bytes = lots\n"}) {
        const auto bad = engine::AppSettings::Parse(text, "test");
        try {
            display::TextCache::MaxBytesFrom(&bad);
            ADD_FAILURE() << text;
        } catch (const engine::AppSettingsError& e) {
            EXPECT_NE(std::string(e.what()).find("text_cache_max_bytes"), std::string::npos);
        }
    }
}

TEST_F(CacheTest, AFontThatCannotOpenFallsBackToTheDefaultWithOneWarning) {
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        list.Clear();
        display::TextRun& run = list.Text();
        run.text = "Hi";
        run.font = "/nonexistent/font.ttf";
        run.size = 40;
        renderer.Draw(list);
    }
    display::Image image;
    renderer.Capture(image);
    EXPECT_FALSE(displaytest::BoundsOfInk(image, {0, 0, 0, 1}).Empty());
    const auto warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Display: cannot open the font /nonexistent/font.ttf (", 0), 0u)
        << warnings[0];
}

}  // namespace
