// The runner's display: screenshots off-screen, the choice of display, and its usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProcessRun.h"
#include "platform/engine/bundle/Texture.h"
#include "tests/apps/Screenshot.h"

namespace {

namespace fs = std::filesystem;

using shot::ReadPng;

// Gives each test an empty directory of its own for pictures, input scripts and client data, and
// one way to start the client. A test hands `Orvex` its arguments, and the exit status and log
// text it searches come back through RunProgram.
class RunnerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-runner-display-" + std::to_string(::getpid()));
        // Process identifiers come round again, so a directory left behind by a run that never
        // reached TearDown is cleared first; otherwise a stale picture could pass for a new one.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Puts its options in after the command word: {"run", "--fast"} becomes run --data dir/data
    // --audio none --fast, so `args` must hold at least one entry. `env` follows the two -u
    // options of the same env command, so a NAME=value in it is set for the program. Taking
    // DISPLAY out makes a desktop machine behave like one without a display.
    ProcessResult Orvex(std::vector<std::string> args, const std::string& env = "") {
        args.insert(args.begin() + 1, {"--data", (dir / "data").string(), "--audio", "none"});
        return RunProgram("orvex", args, "env -u ORVEX_CRASH_APP_ID -u DISPLAY " + env);
    }
    fs::path dir;
};

TEST_F(RunnerDisplayTest, AScreenshotOfAGivenOrTheLastFrameIsAPngOfTheVirtualResolution) {
    const fs::path at = dir / "at.png", last = dir / "last.png";
    auto r = Orvex({"run", "--fast", "--frames", "5", "--display", "offscreen", "--screenshot",
                    at.string() + "@3"});
    // ASSERT ends the test on a failed run before the picture is read: ReadPng gives null when
    // there is no file, and the lines below dereference it.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[info] orvex: wrote frame 3 to " + at.string()), std::string::npos)
        << r.err;
    auto image = ReadPng(at);
    EXPECT_EQ(image->Width(), 1280u);
    EXPECT_EQ(image->Height(), 720u);

    // Without a display reachable the default is off-screen; the resolution is a setting.
    auto d = Orvex({"run", "--fast", "--frames", "4", "--screenshot", last.string()},
                   "ORVEX_UI_RESOLUTION=640x480");
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.err.find("[info] orvex: drawing off-screen at 640x480"), std::string::npos)
        << d.err;
    // A name without @FRAME stands for the last frame, here 4 of 4.
    EXPECT_NE(d.err.find("[info] orvex: wrote frame 4 to " + last.string()), std::string::npos)
        << d.err;
    image = ReadPng(last);
    EXPECT_EQ(image->Width(), 640u);
    EXPECT_EQ(image->Height(), 480u);
}

TEST_F(RunnerDisplayTest, SeveralScreenshotsAreWrittenEachAtItsFrame) {
    const fs::path a = dir / "a.png", b = dir / "b.png", last = dir / "last.png";
    // The name without a frame stands between two numbered ones, so the options (2, last, 3) are
    // not in the order in which the frames are drawn (2, 3, 4).
    auto r = Orvex({"run", "--fast", "--frames", "4", "--display", "offscreen", "--screenshot",
                    a.string() + "@2", "--screenshot", last.string(), "--screenshot",
                    b.string() + "@3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each line is searched for from the start of the log, so their order is not checked.
    for (const std::string& line : {"[info] orvex: wrote frame 2 to " + a.string(),
                                    "[info] orvex: wrote frame 3 to " + b.string(),
                                    "[info] orvex: wrote frame 4 to " + last.string()})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
    for (const fs::path& file : {a, b, last}) EXPECT_EQ(ReadPng(file)->Width(), 1280u) << file;
}

TEST_F(RunnerDisplayTest, AnInputFileWithABadLineStopsTheStartNamingTheLine) {
    const fs::path input = dir / "in.txt";
    // The stream is a temporary, closed at the end of this statement, so the script is on disk
    // before the client starts. Only its second line is wrong, hence the ":2:" expected below.
    std::ofstream(input) << "10 click 5 5\n12 tap 5 5\n";
    auto r = Orvex(
        {"run", "--fast", "--frames", "2", "--display", "offscreen", "--input", input.string()});
    // Status 1 stands for a run that failed; 2 is for a wrong command line, and here the options
    // themselves are well formed.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[error] " + input.string() + ":2: unknown action \"tap\""),
              std::string::npos)
        << r.err;
    // The fixture's own directory serves as a path that exists but is no file. The first reason is
    // also the beginning of the second, so the entry for the missing file leaves open what follows
    // it.
    const struct {
        fs::path path;
        std::string reason;
    } unreadable[] = {{dir / "none.txt", "cannot be read"},
                      {dir, "cannot be read (is a directory)"}};
    for (const auto& u : unreadable) {
        auto bad = Orvex({"run", "--fast", "--frames", "2", "--display", "offscreen", "--input",
                          u.path.string()});
        EXPECT_EQ(bad.status, 1) << u.path;
        EXPECT_NE(bad.err.find("[error] Input script " + u.path.string() + ": " + u.reason),
                  std::string::npos)
            << bad.err;
    }
}

TEST_F(RunnerDisplayTest, AScreenshotNotWrittenIsAFailure) {
    const fs::path shot = dir / "late.png";
    // Frame 10 lies past the end of a run of 3 frames, so the failure can only be known once the
    // client has stopped; the message names both numbers.
    auto late = Orvex({"run", "--fast", "--frames", "3", "--display", "offscreen", "--screenshot",
                       shot.string() + "@10"});
    EXPECT_EQ(late.status, 1);
    EXPECT_NE(late.err.find("[error] orvex: no screenshot: the client stopped after 3 frames, "
                            "before frame 10"),
              std::string::npos)
        << late.err;
    EXPECT_FALSE(fs::exists(shot));

    // The parent directory is never created, so the picture is drawn but cannot be saved. The text
    // expected ends at the colon, which leaves the reason after it unchecked.
    const fs::path nowhere = dir / "no-such-dir" / "x.png";
    auto failed = Orvex({"run", "--fast", "--frames", "2", "--display", "offscreen", "--screenshot",
                         nowhere.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("[error] Screenshot " + nowhere.string() + ": "), std::string::npos)
        << failed.err;
}

TEST_F(RunnerDisplayTest, WithoutAWindowTheLaunchScreenIsOnTheTerminalAndAWindowCannotOpen) {
    // A client that draws logs a line such as "drawing off-screen at 640x480"; its absence shows
    // that nothing is drawn.
    auto none = Orvex({"run", "--fast", "--frames", "2", "--display", "none"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err.find("drawing"), std::string::npos) << none.err;

    // `Orvex` has removed DISPLAY, so a window asked for by name is an error rather than a fall
    // back to off-screen.
    auto window = Orvex({"run", "--fast", "--frames", "2", "--display", "window"});
    EXPECT_EQ(window.status, 1);
    EXPECT_NE(window.err.find("[error] Display: cannot open a window: "), std::string::npos)
        << window.err;

    // The command line is judged before the settings: with both wrong the status is 2, while the
    // same bad setting alone gives 1.
    auto bad = Orvex({"run", "--ui"}, "ORVEX_UI_RESOLUTION=wide");
    EXPECT_EQ(bad.status, 2);
    auto resolution = Orvex({"run", "--fast", "--frames", "1"}, "ORVEX_UI_RESOLUTION=wide");
    EXPECT_EQ(resolution.status, 1);
    EXPECT_NE(resolution.err.find("[error] The setting \"ui_resolution\" must be WIDTHxHEIGHT"),
              std::string::npos)
        << resolution.err;
}

TEST_F(RunnerDisplayTest, BadDisplayUsageExitsWithTwoAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"run", "--display", "tv"},
              "--display must be window, offscreen or none, not \"tv\""},
             {{"run", "--screenshot", "a.jpg"},
              "--screenshot needs a file name ending in .png, not \"a.jpg\""},
             {{"run", "--screenshot", "a.png@0"},
              "--screenshot needs FILE.png or FILE.png@FRAME with a frame from 1, not \"a.png@0\""},
             {{"run", "--screenshot", "a.png@x"},
              "--screenshot needs FILE.png or FILE.png@FRAME with a frame from 1, not \"a.png@x\""},
             {{"run", "--display", "none", "--screenshot", "a.png"},
              "--screenshot needs something drawn: --display window or offscreen"},
             {{"run", "--audio", ""}, "--audio needs device, none or a file name"},
             {{"run", "--display", "none", "--input", "in.txt"},
              "--input needs something drawn: --display window or offscreen"},
             {{"run", "--input", ""}, "--input needs a file name"},
         }) {
        // Calls RunProgram directly, so the client gets just the arguments listed, without the
        // --data and --audio that `Orvex` adds. An empty value still arrives as an argument of its
        // own, because ShellQuote turns it into ''.
        auto r = RunProgram("orvex", c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find("orvex: " + c.message), std::string::npos) << r.err;
    }
    auto help = RunProgram("orvex", {"--help"});
    for (const char* option :
         {"--display MODE", "--screenshot FILE.png[@FRAME]", "--audio WHERE", "--input FILE"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

}  // namespace
