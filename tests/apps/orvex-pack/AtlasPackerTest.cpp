// orvex-pack's atlases: a folder of PNG images becomes one atlas asset whose page holds every
// image at its rectangle, the same bytes for the same images whatever order the files are found
// in, with nine-slice borders from borders.txt, loaded back from its bundle.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apps/orvex-pack/AtlasPacker.h"
#include "apps/orvex-pack/Packer.h"
#include "platform/display/Image.h"
#include "platform/engine/Log.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleError.h"

namespace {

namespace fs = std::filesystem;

// Each object owns one directory and removes the whole tree when its scope ends. The process id
// keeps test programs running at the same time apart, and the serial keeps objects of one program
// apart: process 4242 gets orvex-atlas-4242-1, then orvex-atlas-4242-2.
struct TempDir {
    fs::path path;
    TempDir() {
        static int serial = 0;
        path = fs::temp_directory_path() /
               ("orvex-atlas-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A PNG of one colour.
void WritePng(const fs::path& file, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Four bytes a pixel in the order red, green, blue, alpha, so a 40 by 20 image takes 3200
    // bytes.
    display::Image image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4))};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        // Alpha is 255 throughout, so the colour bytes are those of a fully opaque pixel.
        image.rgba[i] = r, image.rgba[i + 1] = g, image.rgba[i + 2] = b, image.rgba[i + 3] = 255;
    }
    // The atlas folder does not exist before its first image is written.
    fs::create_directories(file.parent_path());
    display::WritePng(file.string(), image);
}

// One source image; name is both the file's stem and the sprite name expected in the atlas.
struct Image {
    const char* name;
    int w, h;
    std::uint8_t r, g, b;
};
// The colours all differ, so a sprite whose rectangle points at another image's pixels is caught
// by colour. The 1 by 1 dot is the smallest case: its first and last pixel are the same one.
const std::vector<Image> kImages = {
    {"button", 40, 20, 255, 0, 0},
    {"gem", 16, 16, 0, 255, 0},
    {"panel", 64, 30, 0, 0, 255},
    {"dot", 1, 1, 9, 9, 9},
};

TEST(AtlasPackerTest, PacksEveryImageDeterministicallyAndDecodesBack) {
    TempDir dir;
    std::vector<std::pair<std::string, fs::path>> files;
    for (const Image& i : kImages) {
        const fs::path file = dir.path / "Common.atlas" / (std::string(i.name) + ".png");
        WritePng(file, i.w, i.h, i.r, i.g, i.b);
        files.emplace_back(i.name, file);
    }
    std::ofstream(dir.path / "Common.atlas" / "borders.txt") << "# name l r t b\nbutton 4 5 6 7\n";
    const fs::path borders = dir.path / "Common.atlas" / "borders.txt";
    const std::string first = orvex_pack::PackAtlas(dir.path / "Common.atlas", files, borders);
    // The second pack sees dot, panel, gem, button. Comparing the whole byte strings covers
    // placement as well as the order of the sprite lines.
    std::reverse(files.begin(), files.end());
    EXPECT_EQ(orvex_pack::PackAtlas(dir.path / "Common.atlas", files, borders), first);

    auto atlas = engine::Atlas::Decode("Common", first, "test");
    // The count shows that no extra sprite got in; the lookups by name below show that none is
    // missing.
    ASSERT_EQ(atlas->Sprites().size(), kImages.size());
    const auto& page = *atlas->Page();
    for (const Image& i : kImages) {
        const engine::AtlasSprite* s = atlas->Find(i.name);
        ASSERT_NE(s, nullptr) << i.name;
        EXPECT_EQ(s->width, i.w);
        EXPECT_EQ(s->height, i.h);
        // Its first and last pixels on the page are its colour.
        for (auto [x, y] :
             {std::pair{s->x, s->y}, std::pair{s->x + s->width - 1, s->y + s->height - 1}}) {
            // Pixels lie row by row without gaps, four bytes each. On a page 128 wide, pixel (3,
            // 2) would start at byte (2 * 128 + 3) * 4 = 1036.
            const std::size_t at = (static_cast<std::size_t>(y) * page.Width() + x) * 4;
            EXPECT_EQ(page.Pixels()[at], i.r) << i.name;
            EXPECT_EQ(page.Pixels()[at + 1], i.g) << i.name;
            EXPECT_EQ(page.Pixels()[at + 2], i.b) << i.name;
        }
    }
    // Where the button lies is the packer's choice, so x and y are taken from the sprite itself.
    // What is pinned is the size 40 by 20 and the borders 4 5 6 7, which are left, right, top and
    // bottom.
    EXPECT_EQ(*atlas->Find("button"),
              (engine::AtlasSprite{"button", atlas->Find("button")->x, atlas->Find("button")->y, 40,
                                   20, 4, 5, 6, 7}));
    // No two sprites overlap.
    for (const auto& [an, a] : atlas->Sprites())
        for (const auto& [bn, b] : atlas->Sprites())
            if (an < bn) {
                // Two rectangles are apart when one ends at or before the other's start on either
                // axis. Touching edges pass: a sprite at x 0 that is 40 wide may have a neighbour
                // at x 40. Taking only an < bn tries each pair once and never a sprite against
                // itself.
                EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                            b.y + b.height <= a.y)
                    << an << " " << bn;
            }
}

TEST(AtlasPackerTest, BadSourcesNameTheFileAtFault) {
    // One faulty atlas folder: the image's file name, the text of borders.txt and what the error
    // must say. An empty borders text means that no such file is written.
    struct Case {
        const char* file;
        const char* borders;
        const char* expect;  // a part of the message
    };
    const std::vector<Case> cases = {
        {"two words.png", "", "sprite names may not be empty or hold spaces"},
        {"ok.png", "missing 1 1 1 1\n", "borders.txt:1: no sprite named missing"},
        {"ok.png", "ok 9 9 0 0\n", "borders.txt:1: borders wider than the sprite ok"},
        {"ok.png", "ok 1 2\n", "borders.txt:1: expected <name> <left> <right> <top> <bottom>"},
        // Their sum is past the int range: compared one at a time, both are too wide.
        {"ok.png", "ok 2147483647 2147483647 0 0\n",
         "borders.txt:1: borders wider than the sprite ok"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path / "A.atlas" / c.file;
        // At 8 by 8, a left border of 9 is already too wide on its own.
        WritePng(file, 8, 8, 1, 2, 3);
        // Stays an empty path when the case has no borders text, which tells the packer there is
        // no borders file.
        fs::path borders;
        if (*c.borders) {
            borders = dir.path / "A.atlas" / "borders.txt";
            std::ofstream(borders) << c.borders;
        }
        try {
            // The sprite name is the file's stem, so "two words.png" arrives as "two words" and is
            // refused for its space.
            orvex_pack::PackAtlas(dir.path / "A.atlas", {{fs::path(c.file).stem().string(), file}},
                                  borders);
            ADD_FAILURE() << c.expect;
        } catch (const orvex_pack::PackError& e) {
            // Only a part is compared, since the message may also hold the temporary directory's
            // path, which changes from run to run.
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
        }
    }
}

TEST(AtlasPackerTest, ASpriteThatDoesNotFitItsPageIsRefusedWhenPackedAndLeftOutWhenLoaded) {
    // The packer's last step refuses what no page could show.
    const std::vector<std::pair<const char*, engine::AtlasSprite>> refused = {
        {"lies outside the page", {"wide", 4, 0, 8, 8}},
        {"lies outside the page", {"left", -1, 0, 2, 2}},
        {"lies outside the page", {"far", 2147483647, 0, 2147483647, 1}},
        {"has borders wider than itself", {"thin", 0, 0, 8, 8, 2147483647, 2147483647, 0, 0}},
    };
    for (const auto& [reason, sprite] : refused) {
        try {
            engine::Atlas::Encode("", 8, 8, {{sprite.name, sprite}});
            ADD_FAILURE() << sprite.name;
        } catch (const engine::BundleError& e) {
            EXPECT_EQ(std::string(e.what()), "sprite " + sprite.name + " " + reason);
        }
    }

    // An atlas packed before that, with such sprites in its text, still loads without them.
    TempDir dir;
    const fs::path file = dir.path / "A.atlas" / "ok.png";
    WritePng(file, 8, 8, 1, 2, 3);
    std::string bytes = orvex_pack::PackAtlas(dir.path / "A.atlas", {{"ok", file}}, {});
    // Right after the page line (the packer's page is larger than the image, with padding).
    const std::size_t at = bytes.find('\n', bytes.find("\npage ") + 1);
    ASSERT_NE(at, std::string::npos);
    bytes.insert(at + 1,
                 "sprite huge 9223372036854775000 0 1000 1\n"
                 "sprite past 0 0 100000 1\n"
                 "sprite borders 0 0 8 8 9223372036854775000 9223372036854775000 0 0\n");
    // Must be in place before Decode, which is what logs the warnings.
    engine::LogCapture log;
    auto atlas = engine::Atlas::Decode("A", bytes, "A.atlas");
    ASSERT_EQ(atlas->Sprites().size(), 1u);
    EXPECT_NE(atlas->Find("ok"), nullptr);
    // The whole list is compared, so a warning about the good sprite would fail this too.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              (std::vector<std::string>{
                  "A.atlas:3: sprite huge lies outside the page; it is left out",
                  "A.atlas:4: sprite past lies outside the page; it is left out",
                  "A.atlas:5: sprite borders has borders wider than itself; it is left out"}));
}

TEST(AtlasPackerTest, ThePackerMakesOneAtlasBundlePerAtlasFolder) {
    TempDir dir;
    for (const Image& i : kImages)
        WritePng(dir.path / "src/assets/UI/Common.atlas" / (std::string(i.name) + ".png"), i.w, i.h,
                 i.r, i.g, i.b);
    orvex_pack::PackOptions options;
    options.source = dir.path / "src";
    options.output = dir.path / "out";
    orvex_pack::Pack(options);
    // The bundle's path is the folder's path below assets in lower case, with .atlas replaced:
    // UI/Common.atlas becomes ui/common.assetbundle. The asset inside keeps its case, hence
    // "Common" in the next line.
    auto bundle = engine::Bundle::Open((dir.path / "out/ui/common.assetbundle").string());
    auto atlas = bundle->LoadAsset<engine::Atlas>("Common");
    ASSERT_NE(atlas, nullptr);
    EXPECT_NE(atlas->Find("gem"), nullptr);
    // Nothing else was packed from the folder.
    EXPECT_FALSE(fs::exists(dir.path / "out/ui/common.atlas"));
}

}  // namespace
