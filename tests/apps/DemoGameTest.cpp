// The demo game end to end: demo/ packed by orvex-pack and played off-screen through scripted
// pointer and key input (the demo's own input files, the ones the README's pictures are taken
// with) against the real demo server and without one. Each step is checked by the scripts' log
// lines, with the frame they were written in, and by colours at points of a screenshot taken at
// that step. A fresh run also shows the launch panel with its progress while it loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "ProcessRun.h"
#include "platform/engine/bundle/Texture.h"
#include "tests/apps/DemoServerProcess.h"
#include "tests/apps/Screenshot.h"

namespace {

namespace fs = std::filesystem;

using shot::At;
using shot::Rgb;

struct Shot {
    std::string name;
    long long frame;
};

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-demo-game-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto pack = RunProgram(
            "orvex-pack", {std::string(ORVEX_SOURCE_DIR) + "/demo", (dir / "package").string()});
        ASSERT_EQ(pack.status, 0) << pack.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the demo's input file `input` (none: no input) for `frames` frames, repeatably,
    // writing each shot into the test's directory.
    ProcessResult Play(int port, const std::string& input, const std::vector<Shot>& shots,
                       long long frames) {
        std::vector<std::string> args = FastOffscreenRun(dir, frames);
        if (!input.empty()) {
            args.push_back("--input");
            args.push_back(std::string(ORVEX_SOURCE_DIR) + "/demo/input/" + input);
        }
        for (const Shot& s : shots) {
            args.push_back("--screenshot");
            args.push_back((dir / (s.name + ".png")).string() + "@" + std::to_string(s.frame));
        }
        return RunProgram(
            "orvex", args,
            "env -u ORVEX_CRASH_APP_ID ORVEX_DEMO_SERVER_PORT=" + std::to_string(port));
    }

    std::shared_ptr<engine::Texture> Image(const std::string& name) {
        return shot::ReadPng(dir / (name + ".png"));
    }

    // The colour at (x, y) of a screenshot (top left origin) is within a few steps of `want`.
    static ::testing::AssertionResult Near(const engine::Texture& image, int x, int y, Rgb want) {
        return shot::Near(image, x, y, want, 6);
    }

    // A pixel of text: SDL's software blending of anti-aliased glyphs rounds differently by
    // architecture (x86-64 and arm64 differ by at most 2/255), so text is held to 2 steps, which
    // still shows a glyph moved, resized or blended another way.
    static ::testing::AssertionResult NearText(const engine::Texture& image, int x, int y,
                                               Rgb want) {
        return shot::Near(image, x, y, want, 2);
    }

    // Pixels within a few steps of `want` in the rectangle.
    static int Pixels(const engine::Texture& image, int x0, int y0, int x1, int y1, Rgb want) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = At(image, x, y);
                n += std::abs(c.r - want.r) <= 6 && std::abs(c.g - want.g) <= 6 &&
                     std::abs(c.b - want.b) <= 6;
            }
        return n;
    }
    // Pixels close to white in the rectangle: text drawn there.
    static int WhitePixels(const engine::Texture& image, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = At(image, x, y);
                if (c.r > 220 && c.g > 220 && c.b > 220) ++n;
            }
        return n;
    }

    // The frame a log line containing `text` was written in (its stamp's "f<N>"); -1 if none.
    static long long FrameOf(const ProcessResult& run, const std::string& text) {
        std::size_t at = run.stampedErr.find(text);
        if (at == std::string::npos) return -1;
        const std::size_t start = run.stampedErr.rfind('\n', at) + 1;
        static const std::regex stamp(R"(^\[[0-9]+\.[0-9]{3} f([0-9]+) )");
        std::smatch m;
        const std::string line = run.stampedErr.substr(start, at - start);
        return std::regex_search(line, m, stamp) ? std::stoll(m[1]) : -1;
    }

    // The input's frame that run frame `frame` played: the input holds its timeline while it
    // waits for the server, and says for how long ("waited N frames ... goes on at frame F").
    static long long Timeline(const ProcessResult& run, long long frame) {
        static const std::regex waited(
            R"(the input waited ([0-9]+) frames? .* goes on at frame ([0-9]+))");
        long long held = 0;
        for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), waited);
             it != std::sregex_iterator(); ++it)
            if (std::stoll((*it)[2]) <= frame) held += std::stoll((*it)[1]);
        return frame - held;
    }

    fs::path dir;
};

constexpr Rgb kCard{44, 58, 85};         // the login card
constexpr Rgb kField{74, 95, 140};       // the name field
constexpr Rgb kLoginBlue{63, 169, 245};  // the login button and the Bag tab
constexpr Rgb kOfflineOrange{230, 126, 34};
constexpr Rgb kCell{52, 70, 107};  // a bag cell
constexpr Rgb kGem{219, 72, 57};   // the first item's red gem
constexpr Rgb kSlime{120, 200, 80};
constexpr Rgb kCoin{255, 205, 60};
constexpr Rgb kArenaCard{42, 31, 68};
constexpr Rgb kChecked{46, 204, 113};   // a toggle's check mark
constexpr Rgb kUnchecked{74, 95, 140};  // a toggle's box without it

// The frames of demo/input/online.input's steps.
TEST_F(DemoGameTest, APlayerLogsInToTheDemoServerAndPlaysThroughTheScreens) {
    DemoServerProcess server;
    auto run = Play(server.Port(), "online.input",
                    {{"login", 90},
                     {"login-answer", 130},
                     {"bag", 200},
                     {"bag-scrolled", 290},
                     {"arena", 384},
                     {"settings", 480}},
                    490);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find(" error] "), std::string::npos) << run.err;

    // Clicked into the field, typed "anm", mended it with Backspace and typed "n": the name
    // shows in the field, and the login was not pressed yet.
    auto login = Image("login");
    EXPECT_TRUE(Near(*login, 470, 330, kField));
    EXPECT_GT(WhitePixels(*login, 600, 315, 680, 350), 40);
    EXPECT_TRUE(Near(*login, 540, 420, kLoginBlue));
    // The name and the button's label at chosen pixels: inked ones and the blended edges of
    // glyphs, whose colours move with any change to where or how the text is drawn.
    const struct {
        int x, y;
        Rgb want;
    } text[] = {
        {619, 328, {101, 118, 156}},  // "ann": the a's left edge
        {637, 328, {118, 134, 167}},  // the first n's left stem, its edge
        {643, 335, {255, 255, 255}},  // inked: the first n's right stem
        {600, 413, {76, 174, 243}},   // "Log in": the L's left edge
        {656, 413, {180, 221, 249}},  // the i's left edge
        {662, 412, {89, 179, 244}},   // the i's right edge
        {628, 426, {255, 255, 255}},  // inked: the g
    };
    for (const auto& t : text) EXPECT_TRUE(NearText(*login, t.x, t.y, t.want));
    EXPECT_EQ(FrameOf(run, "Login: "), FrameOf(run, "Login: Welcome"));

    // The click on "Log in" at frame 100 reached the server, which welcomed the name typed;
    // the input waited for that answer from frame 101 and went on in the frame after it.
    const long long welcome = FrameOf(run, "Login: Welcome, ann: player 10001");
    EXPECT_GT(welcome, 100) << run.err;
    EXPECT_NE(run.err.find("it goes on at frame " + std::to_string(welcome + 1)), std::string::npos)
        << run.err;
    EXPECT_EQ(Timeline(run, welcome + 1), 101);
    EXPECT_TRUE(Near(*Image("login-answer"), 540, 505, kCard));  // no offline offer

    const long long bagShown = FrameOf(run, "Main: the bag shows 240 items");
    EXPECT_GT(bagShown, welcome);
    EXPECT_LT(Timeline(run, bagShown), 200);
    auto bag = Image("bag");
    EXPECT_TRUE(Near(*bag, 40, 150, kLoginBlue));
    EXPECT_TRUE(Near(*bag, 480, 170, kCell));
    EXPECT_TRUE(Near(*bag, 296, 200, kGem));
    // Dragged up and wheeled: the first row's gem has scrolled away, other cells are there.
    auto scrolled = Image("bag-scrolled");
    EXPECT_FALSE(Near(*scrolled, 296, 200, kGem));
    EXPECT_TRUE(Near(*scrolled, 480, 270, kCell));

    // The Arena tab clicked at frame 300; seven clicks on the slime from frame 345, the fifth
    // beating it.
    const long long arenaIn = Timeline(run, FrameOf(run, "Main: the arenaPanel is in"));
    EXPECT_GT(arenaIn, 300);
    EXPECT_LT(arenaIn, 345);
    EXPECT_GT(Timeline(run, FrameOf(run, "Main: hit the slime for 21, 79 left")), arenaIn);
    EXPECT_GT(Timeline(run, FrameOf(run, "Main: a reward of 5 coins flies to the counter")),
              arenaIn);
    EXPECT_NE(FrameOf(run, "Main: hit the slime for 27, 61 left"), -1) << run.err;
    auto arena = Image("arena");
    EXPECT_TRUE(Near(*arena, 750, 470, kSlime));
    EXPECT_TRUE(Near(*arena, 1100, 400, kArenaCard));  // the bag slid out, the arena in
    // The fifth hit's coins on their way from the slime up to the counter.
    EXPECT_GT(Pixels(*arena, 700, 150, 1000, 280, kCoin), 200);

    // The Settings tab, then the music toggle: pressed at frame 460, released (clicked) at 461.
    EXPECT_GT(Timeline(run, FrameOf(run, "Main: the settingsPanel is in")), 410);
    EXPECT_EQ(Timeline(run, FrameOf(run, "Settings: Music off, sound on, frame rate shown")), 461);
    auto settings = Image("settings");
    EXPECT_TRUE(Near(*settings, 590, 276, kUnchecked));  // music, switched off
    EXPECT_TRUE(Near(*settings, 590, 366, kChecked));    // sound
    EXPECT_TRUE(Near(*settings, 590, 456, kChecked));    // the frame rate
}

TEST_F(DemoGameTest, WithoutAServerItSaysSoAndTheOfflineButtonPlays) {
    auto run = Play(1, "offline.input", {{"offline", 100}}, 200);  // nothing listens on port 1
    ASSERT_EQ(run.status, 0) << run.err;
    // Return in the name field (frame 60) logged in, as the button would.
    const long long refused = FrameOf(run, "Login: No demo server on 127.0.0.1:1");
    EXPECT_GE(refused, 60) << run.err;
    EXPECT_LT(Timeline(run, refused + 1), 100) << run.err;
    EXPECT_TRUE(Near(*Image("offline"), 540, 505, kOfflineOrange));
    EXPECT_GT(Timeline(run, FrameOf(run, "Main: the main screen is up for ann")), 110) << run.err;
}

TEST_F(DemoGameTest, OnAPhoneTheTopBarClearsTheNotchTwoFingersHitAndTheGameWaitsAfterACall) {
    auto run = Play(1, "phone.input", {{"notch", 200}, {"back", 320}, {"on", 340}}, 340);
    ASSERT_EQ(run.status, 0) << run.err;
    // Two fingers on the slime in one frame: two hits in that frame.
    const long long first = FrameOf(run, "Main: hit the slime for 21, 79 left");
    EXPECT_NE(first, -1) << run.err;
    EXPECT_EQ(FrameOf(run, "Main: hit the slime for 17, 62 left"), first) << run.err;
    // The call: the arena waits, and on the return the game waits for a tap.
    const long long away = FrameOf(run, "Main: in the background, the arena waits");
    const long long back = FrameOf(run, "Main: back after 1.0 s, tap to go on");
    EXPECT_NE(away, -1) << run.err;
    EXPECT_EQ(Timeline(run, back) - Timeline(run, away), 60) << run.err;
    // The clock stood still while the game was away and waiting.
    EXPECT_NE(run.err.find("Main: the game goes on, the chest in 8 s"), std::string::npos)
        << run.err;

    constexpr Rgb kTopBar{34, 48, 74};
    auto notch = Image("notch");
    EXPECT_TRUE(Near(*notch, 640, 20, {0, 0, 0}));  // the notch's 48 units
    EXPECT_TRUE(Near(*notch, 200, 100, kTopBar));   // the bar moved down below it
    EXPECT_TRUE(Near(*notch, 680, 450, kSlime));
    auto waiting = Image("back");
    EXPECT_GT(WhitePixels(*waiting, 500, 340, 780, 390), 200);  // "Tap to go on"
    EXPECT_FALSE(Near(*waiting, 680, 450, kSlime));             // the arena dimmed behind it
    EXPECT_TRUE(Near(*Image("on"), 680, 450, kSlime));
}

TEST_F(DemoGameTest, AFreshRunShowsTheLaunchPanelWhileItLoads) {
    auto run = Play(1, "", {{"launch", 30}}, 30);
    ASSERT_EQ(run.status, 0) << run.err;
    // Fresh: the scripts were extracted first, then the preload ran behind the panel, and at
    // frame 30 it is still filling the bag's pool a dozen cells a frame.
    EXPECT_NE(FrameOf(run, "launch screen: 游戏加载..."), -1) << run.err;
    EXPECT_EQ(FrameOf(run, "Preload: "), -1) << run.err;
    auto launch = Image("launch");
    EXPECT_GT(WhitePixels(*launch, 400, 425, 880, 460), 100);  // the label's progress text
    EXPECT_TRUE(Near(*launch, 404, 480, kLoginBlue));          // the bar, part filled...
    EXPECT_FALSE(Near(*launch, 876, 480, kLoginBlue));         // ...not full
    EXPECT_TRUE(Near(*launch, 100, 100, {0, 0, 0}));           // no login behind it yet
}

}  // namespace
