// The off-screen display as the runner uses it: screenshots as PNG files of the virtual
// resolution, asked for by the runner or by a script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "DisplayTestSupport.h"
#include "platform/display/Display.h"
#include "platform/display/Error.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/Texture.h"

namespace {

namespace fs = std::filesystem;

// Decodes with the engine's own reader, so the tests compare pixels and do not depend on how the
// PNG was compressed.
std::shared_ptr<engine::Texture> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Texture::DecodePng("shot", bytes, file.string());
}

// Four bytes a pixel, row after row: (100, 100) in an image 640 wide starts at byte (100 * 640 +
// 100) * 4 = 256400. The caller keeps x and y inside the image.
engine::Color PixelOf(const engine::Texture& t, int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y) * t.Width() + static_cast<std::size_t>(x)) * 4;
    const auto& p = t.Pixels();
    return {p[at] / 255.0f, p[at + 1] / 255.0f, p[at + 2] / 255.0f, p[at + 3] / 255.0f};
}

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's files.
        dir = fs::temp_directory_path() / ("orvex-display-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    display::DrawList list;
};

TEST_F(DisplayTest, AScreenshotIsAPngOfTheVirtualResolutionWhateverTheTargetSize) {
    // A target twice the virtual size and of another aspect.
    display::Display shown({display::Mode::Offscreen, "t", 640, 360, 1280, 1000});
    list.SolidQuad({0, 0, 640, 360}, {0, 0, 1, 1});
    // Drawn second, so it covers one quarter of the blue. The points checked below lie well away
    // from its edges, where scaling could blend the colours.
    list.SolidQuad({0, 0, 320, 180}, {1, 0, 0, 1});
    shown.WriteScreenshot(list, (dir / "a.png").string());
    auto image = ReadPng(dir / "a.png");
    ASSERT_EQ(image->Width(), 640u);
    ASSERT_EQ(image->Height(), 360u);
    EXPECT_TRUE(displaytest::Near(PixelOf(*image, 100, 100), {1, 0, 0, 1}));
    EXPECT_TRUE(displaytest::Near(PixelOf(*image, 500, 300), {0, 0, 1, 1}));
    // Near leaves alpha out, so it is checked here; a byte of 255 divides to exactly 1.
    EXPECT_EQ(PixelOf(*image, 500, 300).a, 1.0f);
}

TEST_F(DisplayTest, ARequestedScreenshotIsWrittenWithTheNextFrameOnly) {
    display::Display shown({display::Mode::Offscreen, "t", 320, 180});
    // Only notes the path. The file is written by the next ShowFrame, with the list given there.
    shown.RequestScreenshot((dir / "next.png").string());
    list.SolidQuad({0, 0, 320, 180}, {0, 1, 0, 1});
    shown.ShowFrame(list);
    auto image = ReadPng(dir / "next.png");
    EXPECT_TRUE(displaytest::Near(PixelOf(*image, 160, 90), {0, 1, 0, 1}));

    // Removed so that a second write by the next frame would show.
    fs::remove(dir / "next.png");
    shown.ShowFrame(list);
    EXPECT_FALSE(fs::exists(dir / "next.png"));
}

TEST_F(DisplayTest, AScreenshotThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    display::Display shown({display::Mode::Offscreen, "t", 32, 32});
    const fs::path missing = dir / "no-such-dir" / "x.png";
    // Called directly, a failed write throws to the caller. A requested one, below, fails inside
    // ShowFrame, which logs an error and goes on.
    EXPECT_THROW(shown.WriteScreenshot(list, missing.string()), display::Error);

    engine::LogCapture log;
    shown.RequestScreenshot(missing.string());
    // Two requests wait for the same frame, and the failure of the first must not lose the second.
    shown.RequestScreenshot((dir / "ok.png").string());
    shown.ShowFrame(list);
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Finding the prefix at position 0 means the message starts with it; the reason that follows
    // is left open.
    EXPECT_EQ(errors[0].rfind("Screenshot " + missing.string() + ": ", 0), 0u) << errors[0];
    EXPECT_TRUE(fs::exists(dir / "ok.png"));
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace

namespace {

// The runner skips the pacing of a frame that only waited when it drew what the frame before
// drew: any difference in what would be drawn must count.
TEST(DrawListTest, SameAsHoldsOnlyForListsThatDrawTheSame) {
    auto texture = std::make_shared<engine::Texture>("t", 2, 2, std::vector<std::uint8_t>(16, 255));
    // Equal in size and pixels to `texture` but a separate object: the comparison goes by asset,
    // not by content.
    auto other = std::make_shared<engine::Texture>("t", 2, 2, std::vector<std::uint8_t>(16, 255));
    // Change 0 gives the base list and 1 to 6 each alter one thing, so a failure names the part
    // that SameAs overlooks.
    auto fill = [&](display::DrawList& list, int change) {
        list.Clear();
        list.SolidQuad({1, 2, 3, 4}, {1, 0, 0, change == 1 ? 0.5f : 1});
        list.TexturedQuad({0, 0, 8, 8}, change == 2 ? other : texture, {}, {1, 1, 1, 1});
        display::TextRun& run = list.Text();
        run.text = change == 3 ? "b" : "a";
        run.origin = {5, change == 4 ? 7.0f : 6.0f};
        const auto corners = list.Triangles(texture, 3);
        for (std::size_t i = 0; i < corners.size(); ++i)
            corners[i] = {{static_cast<float>(i), change == 5 && i == 2 ? 9.0f : 0.0f}, {}, {}};
        if (change == 6) list.PopClip();
    };
    display::DrawList first, second;
    fill(first, 0);
    fill(second, 0);
    EXPECT_TRUE(first.SameAs(second));
    const char* changes[] = {"",
                             "a colour",
                             "a texture (equal pixels, another asset)",
                             "a text",
                             "a text's place",
                             "a vertex",
                             "one item more"};
    for (int change = 1; change <= 6; ++change) {
        fill(second, change);
        EXPECT_FALSE(first.SameAs(second)) << changes[change];
        // Asked both ways because a comparison that walked only its own items would miss the extra
        // one in the longer list.
        EXPECT_FALSE(second.SameAs(first)) << changes[change];
    }
    // A list refilled after a longer one keeps no trace of it.
    fill(second, 0);
    // `second` held the extra PopClip item from change 6 just before this refill, so Clear must
    // drop the old length too.
    EXPECT_TRUE(first.SameAs(second));
}

}  // namespace
