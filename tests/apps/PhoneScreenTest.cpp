// What a phone does to a game, played into the client off-screen through scripted input: the
// application sent to the background and back, the screen turned and given a notch, two
// fingers at once (with a pinch and a pan), a cancelled touch, and the keys. A small package's
// script logs what it hears and lays a bar out inside the safe area; the screenshots show the
// notch above the bar.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "ProcessRun.h"
#include "tests/apps/Screenshot.h"

namespace {

namespace fs = std::filesystem;

// On a grey backdrop, two buttons of 200 x 200 left and right of the middle (A: x 240..440,
// B: x 840..1040, y 260..460), and a bar along the top that the script places below the safe
// area's top.
constexpr const char* kScreen = R"(orvex-scene 1
object PhonePanel
  object Backdrop
    component UI.ProgressBar
      value 1
      size (1280 720)
      color #404040ff
  object A
    position -300 0 0
    component UI.ProgressBar
      value 1
      size (200 200)
      color #ff8000ff
    component Engine.BoxCollider
  object B
    position 300 0 0
    component UI.ProgressBar
      value 1
      size (200 200)
      color #00ccccff
    component Engine.BoxCollider
  object Bar
    position 0 335 0
    component UI.ProgressBar
      value 1
      size (1280 50)
      color #3fa9f5ff
)";

constexpr const char* kMain = R"(local ui = Orvex.UIUtil
local A = Engine.Application
local bar

local function Log(text) Orvex.Util.Log('Phone: ' .. text) end

-- The bar's top edge sits on the safe area's top (the root is 720 high, y up from the middle).
local function Place()
    local left, top, right, bottom = Engine.Screen.GetUISafeInsets()
    ui.SetLocalPos(bar, 0, 335 - top, 0)
end

local watched = {'A', 'Z', 'Alpha0', 'Alpha9', 'F1', 'F12', 'UpArrow', 'LeftShift', 'RightControl',
                 'LeftAlt', 'Escape', 'Menu', 'Space'}

function Main()
    if STOP_IN_BACKGROUND then A.SetRunInBackground(false) end
    A.AddLifeListener(function(event)
        Log(event .. (A.isInBackground() and ' away' or ' in front') .. ' in frame ' ..
            Engine.Time.frameCount())
        -- Changed while away: nothing is drawn there, so only the pictures after the return
        -- show it.
        if event == 'didEnterBackground' and bar then
            ui.GetComponent(bar, 'UI.ProgressBar', '').color = Engine.Color.New(1, 0, 0, 1)
        end
        if event == 'didEnterForeground' then
            Log(string.format('away %.2f s, in all %.2f s', A.lastBackgroundTime(), A.backgroundTime()))
        end
    end)
    Engine.Screen.AddChangeListener(function()
        local l, t, r, b = Engine.Screen.GetSafeInsets()
        local ul, ut, ur, ub = Engine.Screen.GetUISafeInsets()
        Log(string.format('screen %dx%d %s, insets %d %d %d %d, in the UI %g %g %g %g',
            Engine.Screen.width, Engine.Screen.height, Engine.Screen.orientation, l, t, r, b,
            ul, ut, ur, ub))
        if bar then Place() end
    end)
    Engine.Input.AddPinchListener(function(scale, x, y)
        Log(string.format('pinch %.3f at %g %g', scale, x, y))
    end)
    Engine.Input.AddPanListener(function(dx, dy) Log(string.format('pan %g %g', dx, dy)) end)
    UpdateBeat:Add(function()
        for _, name in ipairs(watched) do
            if Engine.Input.GetKeyDown(Engine.KeyCode[name]) then Log('key ' .. name .. ' down') end
            if Engine.Input.GetKeyUp(Engine.KeyCode[name]) then Log('key ' .. name .. ' up') end
        end
        for i = 0, Engine.Input.touchCount - 1 do
            local id, x, y, phase = Engine.Input.GetTouch(i)
            if phase ~= Engine.TouchPhase.Stationary then
                Log(string.format('touch %d at %g %g phase %d', id, x, y, phase))
            end
        end
    end)
    ui.GetUI('GUI/PhonePanel', function(path, screen)
        bar = ui.GetChild(screen, 'Bar')
        for _, name in ipairs({'A', 'B'}) do
            local go = ui.GetChild(screen, name)
            LuaUIEventListener.RegisterDelegate(go, 'onPress', function(o, down)
                Log(o:Name() .. ' press ' .. tostring(down))
            end)
            LuaUIEventListener.RegisterDelegate(go, 'onClick', function(o) Log(o:Name() .. ' click') end)
            LuaUIEventListener.RegisterDelegate(go, 'onDragStart', function(o) Log(o:Name() .. ' drag') end)
        end
        Log('ready')
    end)
end
)";

// Frames: the panel is up by 20; keys 20..26; background at 30, back at 60 (30 frames of
// 1/60 s away); two fingers from 70; the turn and the notch from 100.
constexpr const char* kInput = R"(20 key A
+0 key z
+0 key 0
+0 key 9
21 key F1
+0 key F12
+0 key Up
22 keydown LeftShift
+0 keydown RightControl
+0 keydown LeftAlt
23 keyup LeftShift
+0 keyup RightControl
+0 keyup LeftAlt
24 key Back
+0 key Menu
+0 key Space
30 background
60 foreground
70 touch 1 down 340 360
+0 touch 2 down 940 360
# the second finger drags B; the first stays on A
72 touch 2 move 900 360
73 touch 2 move 860 360
# both fingers move apart: a pinch, with no pan
75 touch 1 move 320 360
+0 touch 2 move 880 360
# both move up together: a pan, with no pinch
77 touch 1 move 320 340
+0 touch 2 move 880 340
# the system takes the first finger away; the second comes up over B
80 touch 1 cancel 320 340
82 touch 2 up 880 340
# the second finger taps B
84 touch 3 down 940 360
85 touch 3 up 940 360
100 insets 0 60 0 0
110 resize 720 1280
+0 insets 0 100 0 34
)";

using shot::Rgb;
constexpr Rgb kBar{63, 169, 245}, kRed{255, 0, 0}, kBlack{0, 0, 0}, kGrey{64, 64, 64},
    kOrange{255, 128, 0};

class PhoneScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-phone-screen-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        Write(dir / "src/assets/GUI/PhonePanel.prefab", kScreen);
        Write(dir / "src/orvex.settings", "cipher_key = PhoneScreenTest-NotASecret-00032\n");
        Write(dir / "input.txt", kInput);
    }
    // Packs the game with `prelude` before its main script.
    void Pack(const std::string& prelude = "") {
        Write(dir / "src/lua/Main.lua", prelude + kMain);
        auto pack = RunProgram("orvex-pack", {(dir / "src").string(), (dir / "package").string()});
        ASSERT_EQ(pack.status, 0) << pack.err;
    }
    // Plays the input for `frames` frames, with screenshots "NAME.png@FRAME" into the test's
    // directory.
    ProcessResult Run(long long frames, const std::vector<std::string>& shots) {
        std::vector<std::string> args = FastOffscreenRun(dir, frames);
        args.insert(args.end(), {"--input", (dir / "input.txt").string()});
        for (const std::string& shot : shots) {
            args.push_back("--screenshot");
            args.push_back((dir / shot).string());
        }
        return RunProgram("orvex", args,
                          "env -u ORVEX_CRASH_APP_ID -u DISPLAY -u ORVEX_UI_RESOLUTION");
    }
    void TearDown() override { fs::remove_all(dir); }

    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::shared_ptr<engine::Texture> Shot(const std::string& name) {
        const fs::path file = dir / (name + ".png");
        std::error_code ignored;
        fs::copy_file(file, fs::path(ORVEX_BINARY_DIR) / ("phone-screen-" + name + ".png"),
                      fs::copy_options::overwrite_existing, ignored);
        return shot::ReadPng(file);
    }
    // The script's lines ("Phone: ..."), in order, without their stamps.
    static std::vector<std::string> Lines(const std::string& log) {
        std::vector<std::string> out;
        const std::regex line(R"(\[info\] Phone: ([^\n]*))");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), line);
             it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }

    fs::path dir;
};

TEST_F(PhoneScreenTest, BackgroundScreenChangesTwoFingersAndKeysReachTheScript) {
    Pack();
    auto run = Run(120, {"away.png@45", "front.png@65", "notch.png@105", "turned.png@115"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find(" error] "), std::string::npos) << run.err;

    // Touch positions are screen pixels from the bottom left (720 - y).
    const std::vector<std::string> want = {
        "ready",
        "key A down",
        "key Z down",
        "key Alpha0 down",
        "key Alpha9 down",
        "key A up",
        "key Z up",
        "key Alpha0 up",
        "key Alpha9 up",
        "key F1 down",
        "key F12 down",
        "key UpArrow down",
        "key F1 up",
        "key F12 up",
        "key UpArrow up",
        "key LeftShift down",
        "key RightControl down",
        "key LeftAlt down",
        "key LeftShift up",
        "key RightControl up",
        "key LeftAlt up",
        "key Escape down",
        "key Menu down",
        "key Space down",
        "key Escape up",
        "key Menu up",
        "key Space up",
        // The frames go on while the application is away (runInBackground, as the start-up
        // sets it).
        "willEnterBackground away in frame 29",
        "didEnterBackground away in frame 29",
        "willEnterForeground in front in frame 59",
        "didEnterForeground in front in frame 59",
        "away 0.50 s, in all 0.50 s",
        "A press true",
        "B press true",
        "touch 1 at 340 360 phase 0",
        "touch 2 at 940 360 phase 0",
        // One finger moving against the other that holds still pinches and pans too; the
        // second finger drags B and leaves A pressed.
        "pinch 0.933 at 620 360",
        "pan -20 0",
        "B drag",
        "touch 2 at 900 360 phase 1",
        "pinch 0.929 at 600 360",
        "pan -20 0",
        "touch 2 at 860 360 phase 1",
        // Apart: a pinch about the same middle, and the first finger's own drag of A.
        "pinch 1.077 at 600 360",
        "A drag",
        "touch 1 at 320 360 phase 1",
        "touch 2 at 880 360 phase 1",
        // Together up: a pan alone.
        "pan 0 20",
        "touch 1 at 320 380 phase 1",
        "touch 2 at 880 380 phase 1",
        // The cancel ends A's press with no click; B's release ends its drag with none either.
        "A press false",
        "touch 1 at 320 380 phase 4",
        "B press false",
        "touch 2 at 880 380 phase 3",
        // A new finger takes the first free number.
        "B press true",
        "touch 1 at 940 360 phase 0",
        "B press false",
        "B click",
        "touch 1 at 940 360 phase 3",
        "screen 1280x720 Landscape, insets 0 60 0 0, in the UI 0 60 0 0",
        "screen 720x1280 Portrait, insets 0 100 0 34, in the UI 0 0 0 0",
    };
    EXPECT_EQ(Lines(run.err), want) << run.err;

    // Away, the last frame drawn before: the bar's new colour is not drawn yet.
    auto away = Shot("away");
    EXPECT_TRUE(shot::Near(*away, 640, 10, kBar, 4));
    auto front = Shot("front");
    EXPECT_TRUE(shot::Near(*front, 640, 10, kRed, 4));  // the bar at the top: no notch yet
    EXPECT_TRUE(shot::Near(*front, 340, 360, kOrange, 4));
    EXPECT_TRUE(shot::Near(*front, 640, 115, kGrey, 4));
    auto notch = Shot("notch");
    EXPECT_TRUE(shot::Near(*notch, 640, 30, kBlack, 4));  // the notch
    EXPECT_TRUE(shot::Near(*notch, 640, 70, kRed, 4));    // the bar below it
    EXPECT_TRUE(shot::Near(*notch, 640, 115, kGrey, 4));
    // Turned, the UI sits in a band in the middle that the notch does not reach: the bar is back
    // at the top.
    auto turned = Shot("turned");
    EXPECT_TRUE(shot::Near(*turned, 640, 10, kRed, 4));
    EXPECT_TRUE(shot::Near(*turned, 640, 115, kGrey, 4));
}

TEST_F(PhoneScreenTest, WithoutRunInBackgroundNoFrameRunsWhileTheApplicationIsAway) {
    Pack("STOP_IN_BACKGROUND = true\n");
    auto run = Run(70, {});
    ASSERT_EQ(run.status, 0) << run.err;
    // The poll of run frame 60 brings it back: the 30 run frames away ran no frame.
    for (const char* line :
         {"willEnterBackground away in frame 29", "didEnterBackground away in frame 29",
          "willEnterForeground in front in frame 29", "didEnterForeground in front in frame 29"})
        EXPECT_NE(run.err.find(std::string("[info] Phone: ") + line + "\n"), std::string::npos)
            << line << "\n"
            << run.err;
    // The time away is still counted.
    EXPECT_NE(run.err.find("[info] Phone: away 0.50 s, in all 0.50 s\n"), std::string::npos)
        << run.err;
}

}  // namespace
