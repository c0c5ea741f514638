// A screen driven from Lua end to end in the client: a package whose script loads a screen with
// Orvex.UIUtil.GetUI, fills its scroll view with 100 items copied from a template under a
// WrapGrid and hooks a button; the runner plays a drag and a click into it through the window
// system's event queue and takes screenshots off-screen, which show the items inside the clip
// region and nothing outside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProcessRun.h"
#include "platform/engine/bundle/Texture.h"
#include "tests/apps/Screenshot.h"

namespace {

namespace fs = std::filesystem;

// On the 1280 x 720 screen: a list window of 400 x 200 in the middle (x 440..840, y 260..460),
// its grid placed so that the first item's left edge meets the window's; an inactive row
// template of 90 x 90; a button of 160 x 60 below the window (x 560..720, y 530..590).
constexpr const char* kScreen = R"(orvex-scene 1
object ScrollPanel
  object view
    component UI.Panel
      depth 1
      clipping "Rect"
      clipRegion (0 0 400 200)
    component UI.ScrollView
      movement "Horizontal"
      momentumAmount 0
    object grid
      position -155 0 0
      component UI.Grid
        arrangement "Horizontal"
        cellWidth 100
        cellHeight 100
  object item
    active false
    component UI.ProgressBar
      value 1
      size (90 90)
    component Engine.BoxCollider
    component UI.DragScrollView
  object button
    position 0 -200 0
    component UI.ProgressBar
      value 1
      size (160 60)
      color #3fa9f5ff
    component Engine.BoxCollider
)";

// Even items orange, odd ones teal, so that a point tells which item is under it.
constexpr const char* kMain = R"(local ui = Orvex.UIUtil
local items, panel

local function ActiveItems()
    local names = {}
    for i = 0, items:ChildCount() - 1 do
        local item = items:GetChild(i):GetSceneObject()
        if item:ActiveSelf() then names[#names + 1] = item:Name() end
    end
    return table.concat(names, ' ')
end

function Main()
    ui.GetUI('GUI/ScrollPanel', function(path, screen, data)
        items = ui.GetChild(screen, 'view/grid')
        local template = ui.GetChild(screen, 'item'):GetSceneObject()
        for i = 0, 99 do
            local item = ui.AddChild(items:GetSceneObject(), template)
            item:SetName(string.format('Item%03d', i))
            item:SetActive(true)
            local bar = ui.GetComponent(item, 'UI.ProgressBar', '')
            bar.color = i % 2 == 0 and Engine.Color.New(1, 0.5, 0, 1) or Engine.Color.New(0, 0.8, 0.8, 1)
        end
        ui.GridRest(items)
        items:GetSceneObject():AddComponent('Orvex.WrapGrid'):InitGrid()
        panel = ui.GetComponent(screen, 'UI.Panel', 'view')
        LuaUIEventListener.RegisterDelegate(ui.GetChild(screen, 'button'), 'onClick', function(go)
            Orvex.Util.Log('Screen: ' .. go:Name() .. ' clicked at offset ' .. panel.clipOffset.x ..
                ', showing ' .. ActiveItems())
        end)
        Orvex.Util.Log('Screen: ' .. data .. ' with ' .. items:ChildCount() .. ' items, showing ' ..
            ActiveItems())
    end, 'built')
end
)";

// Item 3 (centre x 785) is pressed and dragged 250 to the left over 10 frames; then the button.
constexpr const char* kInput = R"(60 drag 785 360 535 360 10
90 click 640 560
)";

using shot::Rgb;
constexpr Rgb kOrange{255, 128, 0}, kTeal{0, 204, 204}, kBlack{0, 0, 0}, kButton{63, 169, 245};

class ScrollScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-scroll-screen-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        Write(dir / "src/assets/GUI/ScrollPanel.prefab", kScreen);
        Write(dir / "src/lua/Main.lua", kMain);
        Write(dir / "src/orvex.settings", "cipher_key = ScrollScreenTest-NotASecret-0032\n");
        Write(dir / "input.txt", kInput);
        auto pack = RunProgram("orvex-pack", {(dir / "src").string(), (dir / "package").string()});
        ASSERT_EQ(pack.status, 0) << pack.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::shared_ptr<engine::Texture> Shot(const std::string& name) {
        const fs::path file = dir / (name + ".png");
        // Kept beside the build for a look.
        std::error_code ignored;
        fs::copy_file(file, fs::path(ORVEX_BINARY_DIR) / ("scroll-screen-" + name + ".png"),
                      fs::copy_options::overwrite_existing, ignored);
        return shot::ReadPng(file);
    }
    static ::testing::AssertionResult Near(const engine::Texture& image, int x, int y, Rgb want) {
        return shot::Near(image, x, y, want, 4);
    }

    fs::path dir;
};

TEST_F(ScrollScreenTest, ADragScrollsTheListAClickCallsTheScriptAndOnlyTheClipShows) {
    std::vector<std::string> args = FastOffscreenRun(dir, 100);
    args.insert(args.end(), {"--input", (dir / "input.txt").string(), "--screenshot",
                             (dir / "before.png").string() + "@59", "--screenshot",
                             (dir / "after.png").string() + "@100"});
    auto run =
        RunProgram("orvex", args, "env -u ORVEX_CRASH_APP_ID -u DISPLAY -u ORVEX_UI_RESOLUTION");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find(" error] "), std::string::npos) << run.err;

    // Item i's centre is at x 485 + 100 i: items 0 to 3 show (4 starts at the window's right
    // edge), and the grid keeps those within 100 of the window active.
    EXPECT_NE(run.err.find("[info] Screen: built with 100 items, showing Item000 Item001 Item002 "
                           "Item003 Item004\n"),
              std::string::npos)
        << run.err;
    // The drag moved the content by the pointer's 250: now item i is at x 235 + 100 i, items 2
    // (cut) to 6 (cut) show, and the culling followed: item 1 left the margin, 5 to 7 came in.
    EXPECT_NE(run.err.find("[info] Screen: button clicked at offset 250, showing Item002 Item003 "
                           "Item004 Item005 Item006 Item007\n"),
              std::string::npos)
        << run.err;

    auto before = Shot("before");
    EXPECT_TRUE(Near(*before, 485, 360, kOrange));  // item 0
    EXPECT_TRUE(Near(*before, 585, 360, kTeal));    // item 1
    EXPECT_TRUE(Near(*before, 535, 360, kBlack));   // the gap between them
    EXPECT_TRUE(Near(*before, 885, 360, kBlack));   // item 4, outside the window
    EXPECT_TRUE(Near(*before, 640, 560, kButton));

    auto after = Shot("after");
    EXPECT_TRUE(Near(*after, 450, 360, kOrange));  // item 2's right part, inside
    EXPECT_TRUE(Near(*after, 430, 360, kBlack));   // its left part, outside
    EXPECT_TRUE(Near(*after, 535, 360, kTeal));    // item 3
    EXPECT_TRUE(Near(*after, 735, 360, kTeal));    // item 5
    EXPECT_TRUE(Near(*after, 830, 360, kOrange));  // item 6's left part, inside
    EXPECT_TRUE(Near(*after, 850, 360, kBlack));   // its right part, outside
    EXPECT_TRUE(Near(*after, 535, 310, kBlack));   // above the row, inside the window
    EXPECT_TRUE(Near(*after, 535, 259, kBlack));   // above the window
    EXPECT_TRUE(Near(*after, 640, 560, kButton));
}

}  // namespace
