// `orvex new`: the game it writes packs with orvex-pack and plays off-screen with its own input
// file, and the picture that file names shows the screen after the click; bad directories are
// refused as bad usage, and the help lists what the command writes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "ProcessRun.h"
#include "tests/Files.h"
#include "tests/apps/Screenshot.h"

namespace {

using orvex_test::Slurp;

namespace fs = std::filesystem;

// The launch panel's bar, #3fa9f5.
constexpr shot::Rgb kLaunchBar{63, 169, 245};

class NewGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-new-game-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// The cipher key line of a written game's settings.
std::string CipherKey(const fs::path& game) {
    std::smatch m;
    const std::string settings = Slurp(game / "orvex.settings");
    static const std::regex line(R"((^|\n)cipher_key = (\S*)\n)");
    return std::regex_search(settings, m, line) ? m[2].str() : std::string();
}

TEST_F(NewGameTest, TheWrittenGamePacksRunsItsInputAndShowsTheClickedScreen) {
    const fs::path game = dir / "mygame";
    auto made = RunProgram("orvex", {"new", game.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    // --lint: the scripts use only members the framework has, as luacheck sees them. The
    // globals are asked of the runner here, so that under emulation the runner, too, starts
    // through the emulator rather than from inside the packer.
    auto globals = RunProgram("orvex", {"api", "--format", "luacheck"});
    ASSERT_EQ(globals.status, 0) << globals.err;
    const fs::path globalsFile = dir / "globals.luacheckrc";
    std::ofstream(globalsFile) << globals.out;
    auto pack = RunProgram("orvex-pack", {"--lint", "--lint-globals", globalsFile.string(),
                                          game.string(), (dir / "package").string()});
    ASSERT_EQ(pack.status, 0) << pack.err;

    // On the first start of a package, up to the frame in which Main() runs (and asks for the
    // screen, which comes in a later frame), the launch panel shows the extraction's progress
    // on its full bar (x 400..880, y 468..492) over the black of an empty screen. A --fast run
    // repeats itself, so a second run on a fresh copy can picture the frame the first logged.
    for (const char* copy : {"package-1", "package-2"})
        fs::copy(dir / "package", dir / copy, fs::copy_options::recursive);
    const std::vector<std::string> launchArgs = {"run",       "--audio",   "none",
                                                 "--display", "offscreen", "--fast"};
    const std::string launchEnv =
        "env -u ORVEX_CRASH_APP_ID -u DISPLAY -u ORVEX_UI_RESOLUTION -u ORVEX_CIPHER_KEY";
    auto args = launchArgs;
    args.insert(args.end(), {"--package", (dir / "package-1").string(), "--data",
                             (dir / "data-1").string(), "--frames", "30"});
    auto first = RunProgram("orvex", args, launchEnv);
    ASSERT_EQ(first.status, 0) << first.err;
    std::smatch started;
    ASSERT_TRUE(
        std::regex_search(first.stampedErr, started,
                          std::regex(R"( f([0-9]+) info\] Game: the scripts have started)")))
        << first.stampedErr;
    args = launchArgs;
    args.insert(args.end(),
                {"--package", (dir / "package-2").string(), "--data", (dir / "data-2").string(),
                 "--frames", started[1].str(), "--screenshot", (dir / "launch.png").string()});
    auto launch = RunProgram("orvex", args, launchEnv);
    ASSERT_EQ(launch.status, 0) << launch.err;
    std::error_code ignored;
    fs::copy_file(dir / "launch.png", fs::path(ORVEX_BINARY_DIR) / "new-game-launch.png",
                  fs::copy_options::overwrite_existing, ignored);
    auto launchShot = shot::ReadPng(dir / "launch.png");
    ASSERT_TRUE(launchShot);
    EXPECT_TRUE(shot::Near(*launchShot, 420, 480, kLaunchBar, 6)) << "the launch bar's left end";
    EXPECT_TRUE(shot::Near(*launchShot, 860, 480, kLaunchBar, 6)) << "the launch bar's right end";
    EXPECT_TRUE(shot::Near(*launchShot, 640, 600, {0, 0, 0}, 6)) << "below the launch bar";

    // The input file names its picture and frame in a comment line, as the demo's do.
    const std::string input = Slurp(game / "input/first.input");
    std::smatch named;
    ASSERT_TRUE(std::regex_search(input, named, std::regex(R"(\n# ([0-9]+): (\S+\.png)\n)")))
        << input;
    const fs::path picture = dir / named[2].str();
    auto run = RunProgram(
        "orvex",
        {"run", "--package", (dir / "package").string(), "--data", (dir / "data").string(),
         "--audio", (dir / "sound.wav").string(), "--display", "offscreen", "--fast", "--frames",
         named[1].str(), "--input", (game / "input/first.input").string(), "--screenshot",
         picture.string() + "@" + named[1].str()},
        "env -u ORVEX_CRASH_APP_ID -u DISPLAY -u ORVEX_UI_RESOLUTION -u ORVEX_CIPHER_KEY");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find(" error] "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[info] Game: the list shows 6 items\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[info] Game: Clicked 1 time\n"), std::string::npos) << run.err;

    fs::copy_file(picture, fs::path(ORVEX_BINARY_DIR) / "new-game-first.png",
                  fs::copy_options::overwrite_existing, ignored);
    auto shot = shot::ReadPng(picture);
    ASSERT_TRUE(shot) << picture;
    const shot::Rgb background{27, 35, 51}, button{63, 169, 245}, row{52, 70, 107},
        bar{255, 212, 121};
    struct Point {
        int x, y;
        shot::Rgb want;
        const char* what;
    };
    // The screen is 1280 x 720: the button at x 190..450, y 320..400, its bar below at y 448..472
    // a quarter full after the one click (its tween over), the list's rows from x 690 to 1110.
    for (const Point& p :
         {Point{600, 620, background, "the background"}, Point{230, 330, button, "the button"},
          Point{200, 460, bar, "the filled quarter of the bar"},
          Point{700, 160, row, "the first row"}, Point{700, 550, row, "the sixth row"},
          Point{700, 600, background, "below the last row"}})
        EXPECT_TRUE(shot::Near(*shot, p.x, p.y, p.want, 6)) << p.what;
    // Past a quarter the bar is still empty.
    EXPECT_FALSE(shot::Near(*shot, 400, 460, bar, 40)) << "the bar past a quarter";

    // The click's beep reached the sound output: the WAV holds samples that are not silence.
    const std::string wav = Slurp(dir / "sound.wav");
    ASSERT_GT(wav.size(), 44u);
    int loud = 0;
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(
            static_cast<unsigned char>(wav[i]) | (static_cast<unsigned char>(wav[i + 1]) << 8));
        if (sample > 3000 || sample < -3000) ++loud;
    }
    EXPECT_GT(loud, 100);
}

// The README's commands, run in the game's directory as it says; the windowed run is left out
// (it runs until its window closes), the pack and the test must work as written.
TEST_F(NewGameTest, TheReadmeCommandsPackTheGameAndTakeItsPicture) {
    const fs::path game = dir / "mygame";
    ASSERT_EQ(RunProgram("orvex", {"new", game.string()}).status, 0);
    const std::string readme = Slurp(game / "README.md");
    const std::size_t open = readme.find("```sh\n"), close = readme.find("\n```", open + 1);
    ASSERT_NE(open, std::string::npos) << readme;
    ASSERT_NE(close, std::string::npos) << readme;
    std::string script = "set -e\n";
    std::istringstream lines(readme.substr(open + 6, close - open - 6));
    bool windowed = false;
    for (std::string line; std::getline(lines, line);) {
        const bool run = line.find("# run:") != std::string::npos;
        windowed = windowed || run;
        if (!run) script += line + "\n";
    }
    ASSERT_TRUE(windowed) << readme;
    std::ofstream(dir / "readme.sh") << script;
    const std::string command =
        "cd " + ShellQuote(game.string()) +
        " && env -u DISPLAY -u WAYLAND_DISPLAY -u ORVEX_CRASH_APP_ID -u ORVEX_CIPHER_KEY "
        "-u ORVEX_UI_RESOLUTION HOME=" +
        ShellQuote(dir.string()) + " PATH=" +
        ShellQuote(orvex_test::ProgramsOnPath(std::string(ORVEX_BINARY_DIR) + "/bin") + ":") +
        "\"$PATH\" sh " + ShellQuote((dir / "readme.sh").string()) + " </dev/null >" +
        ShellQuote((dir / "readme.out").string()) + " 2>&1";
    const int raw = std::system(command.c_str());
    const std::string out = Slurp(dir / "readme.out");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << script << out;
    EXPECT_EQ(out.find(" error] "), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir / "package/files.dat")) << out;
    EXPECT_TRUE(shot::ReadPng(game / "first.png")) << out;
}

TEST_F(NewGameTest, EachGameGetsItsOwnRandomCipherKeyReadableByItsOwnerOnly) {
    ASSERT_EQ(RunProgram("orvex", {"new", (dir / "a").string()}).status, 0);
    ASSERT_EQ(RunProgram("orvex", {"new", (dir / "b").string()}).status, 0);
    const std::string a = CipherKey(dir / "a"), b = CipherKey(dir / "b");
    EXPECT_TRUE(std::regex_match(a, std::regex("[A-Za-z0-9]{32}"))) << a;
    EXPECT_TRUE(std::regex_match(b, std::regex("[A-Za-z0-9]{32}"))) << b;
    EXPECT_NE(a, b);
    const auto perms = fs::status(dir / "a/orvex.settings").permissions();
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(NewGameTest, ADirectoryThatCannotTakeTheGameIsBadUsageAndIsLeftAsItWas) {
    fs::create_directories(dir / "full");
    std::ofstream(dir / "full/keep.txt") << "mine";
    std::ofstream(dir / "file") << "mine";
    fs::create_directories(dir / "empty");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"new", (dir / "full").string()}, 2, "exists and is not empty"},
             {{"new", (dir / "file").string()}, 2, "is not a directory"},
             {{"new", (dir / "file/game").string()}, 2, "cannot use"},
             {{"new"}, 2, "new needs the directory"},
             {{"new", (dir / "x").string(), (dir / "y").string()}, 2, "new takes one DIR"},
             {{"new", "--force", (dir / "x").string()}, 2, "new takes only DIR"},
             {{"new", (dir / "empty").string()}, 0, ""},
         }) {
        auto r = RunProgram("orvex", c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(Slurp(dir / "full/keep.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "full"), fs::directory_iterator()), 1);
    EXPECT_EQ(Slurp(dir / "file"), "mine");
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_TRUE(fs::exists(dir / "empty/lua/Main.lua"));
}

TEST_F(NewGameTest, TheHelpNamesEveryFileTheCommandWrites) {
    auto made = RunProgram("orvex", {"new", (dir / "g").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    auto help = RunProgram("orvex", {"new", "--help"});
    ASSERT_EQ(help.status, 0);
    std::set<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir / "g"))
        if (e.is_regular_file()) files.insert(e.path().lexically_relative(dir / "g").string());
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        EXPECT_NE(help.out.find(file), std::string::npos) << file << " is missing from\n"
                                                          << help.out;
        EXPECT_NE(made.out.find("  " + file + "\n"), std::string::npos) << made.out;
    }
    auto general = RunProgram("orvex", {"--help"});
    EXPECT_NE(general.out.find("orvex new DIR"), std::string::npos) << general.out;
}

}  // namespace
