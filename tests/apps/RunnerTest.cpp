/*
 * Starts the `orvex` client as a separate process and judges it from outside, by its exit status
 * and the text it writes. The fixture picks a data directory for each test, and its `Orvex` method
 * adds that directory to the arguments before handing them to RunProgram. Runs use --fast with a
 * small number of frames or seconds, so that they end by themselves and give repeatable counts.
 * The expected statuses are 0 for a normal end, 1 for a start that fails and 2 for a wrong command
 * line.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "ProcessRun.h"

namespace {

namespace fs = std::filesystem;

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = fs::temp_directory_path() / ("orvex-runner-" + std::to_string(::getpid()));
        // The directory is removed but not created again: the client has to make it, which the
        // first test checks.
        fs::remove_all(data);
    }
    void TearDown() override { fs::remove_all(data); }
    // Inserts --data after the command word, so `args` must not be empty. The crash identifier of
    // the surrounding environment is dropped first; a test that wants one passes
    // ORVEX_CRASH_APP_ID=value in `env`, which the same env command then sets.
    ProcessResult Orvex(std::vector<std::string> args, const std::string& env = "") {
        args.insert(args.begin() + 1, {"--data", data.string()});
        return RunProgram("orvex", args, "env -u ORVEX_CRASH_APP_ID " + env);
    }
    fs::path data;
};

TEST_F(RunnerTest, RunsTheStartSceneAndEndsNormally) {
    auto r = Orvex({"run", "--fast", "--frames", "5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find(
            "[info] orvex: started; \"GameManager\" holds Transform, ConfigManager, LuaManager, "
            "SoundManager, TimerManager, NetworkManager, ThreadManager, ObjectPoolManager, "
            "GameManager"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("[info] orvex: stopped after 5 frames"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(data));
    // Each line is stamped with the time since start-up and the frame it was written in; on
    // the manual clock frame n runs at n/60 s.
    for (const char* stamped :
         {"\n[0.000 f0 info] orvex: data directory ", "\n[0.017 f1 info] orvex: started; ",
          "\n[0.083 f5 info] orvex: stopped after 5 frames"})
        EXPECT_NE(("\n" + r.stampedErr).find(stamped), std::string::npos) << stamped << " in\n"
                                                                          << r.stampedErr;
}

TEST_F(RunnerTest, SecondsOnTheManualClockCountFramesAtSixtyPerSecond) {
    // 0.5 s at 60 frames per second makes the 30 frames expected below, however long the run
    // really takes.
    auto r = Orvex({"run", "--fast", "--seconds", "0.5"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("stopped after 30 frames"), std::string::npos) << r.err;
}

TEST_F(RunnerTest, AMissingRequiredObjectIsAStartUpError) {
    for (const char* missing : {"GameManager", "GlobalGenerator"}) {
        // --omit leaves the named object out of the start scene, so each pass lacks exactly one of
        // the two.
        auto r = Orvex({"run", "--fast", "--frames", "5", "--omit", missing});
        EXPECT_EQ(r.status, 1) << missing;
        EXPECT_NE(r.err.find(std::string("[error] The start scene has no scene object \"") +
                             missing + "\""),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(RunnerTest, BadUsageExitsWithTwoAndSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"walk"}, "unknown command \"walk\""},
             {{"run", "--frames"}, "--frames needs a value"},
             {{"run", "--frames", "x"}, "--frames needs a whole number of frames, not \"x\""},
             {{"run", "--platform", "ios"}, "--platform must be desktop or android, not \"ios\""},
             {{"run", "--log-level", "loud"},
              "--log-level must be debug, info, warning or error, not \"loud\""},
             {{"run", "--seconds", "-1"}, "--seconds needs a number of seconds, not \"-1\""},
             {{"run", "--what"}, "unknown option \"--what\""},
         }) {
        // RunProgram is called directly because `Orvex` would slip --data in after the first word
        // and change the command line under test.
        auto r = RunProgram("orvex", c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find("orvex: " + c.message), std::string::npos) << r.err;
    }
    // No arguments at all is wrong usage too; `Orvex` could not be used here, since it inserts
    // after a first entry.
    auto none = RunProgram("orvex", {});
    EXPECT_EQ(none.status, 2);
}

TEST_F(RunnerTest, HelpDescribesEveryOption) {
    auto r = RunProgram("orvex", {"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--package", "--data", "--platform", "--frames", "--seconds",
                               "--fast", "--log-level", "--omit", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    // The log format it states is the one the log has.
    EXPECT_NE(r.out.find("\"[t fN level] text\""), std::string::npos) << r.out;
    // The help text only states the format, so a real run supplies lines to compare with it.
    auto run = Orvex({"run", "--fast", "--frames", "2"}, "");
    const std::regex stamped(R"(^\[\d+\.\d{3} f\d+ (info|warning|error)\] )");
    // Reads `stampedErr`, since `err` has the time and frame taken out and could not match. Lines
    // are tested one by one, so ^ means the start of a line; one match is enough, and other output
    // may stand among them.
    std::istringstream lines(run.stampedErr);
    bool seen = false;
    for (std::string line; std::getline(lines, line);)
        seen = seen || std::regex_search(line, stamped);
    EXPECT_TRUE(seen) << run.stampedErr;
}

TEST_F(RunnerTest, TheCrashReportClientStartsOnlyWithAValidApplicationIdentifier) {
    auto absent = Orvex({"run", "--fast", "--frames", "2"}, "");
    EXPECT_EQ(absent.status, 0);
    EXPECT_NE(absent.err.find("[warning] The setting \"crash_app_id\" is not set: running without "
                              "the crash-report client"),
              std::string::npos)
        << absent.err;

    // The word "crash" must not occur anywhere in the log, which rules out both the warning above
    // and the error below.
    auto valid = Orvex({"run", "--fast", "--frames", "2"}, "ORVEX_CRASH_APP_ID=0a1b2c3d4e");
    EXPECT_EQ(valid.status, 0) << valid.err;
    EXPECT_EQ(valid.err.find("crash"), std::string::npos) << valid.err;

    // The same ten characters with the letters in upper case: case alone makes the identifier
    // invalid. A missing identifier is only a warning, but a malformed one stops the start with
    // status 1.
    auto invalid = Orvex({"run", "--fast", "--frames", "2"}, "ORVEX_CRASH_APP_ID=0A1B2C3D4E");
    EXPECT_EQ(invalid.status, 1);
    EXPECT_NE(invalid.err.find("[error] The crash-report client cannot start"), std::string::npos)
        << invalid.err;
    EXPECT_EQ(invalid.err.find("0A1B2C3D4E"), std::string::npos) << "the identifier is not echoed";
}

TEST_F(RunnerTest, AMissingPackageDirectoryIsAStartUpError) {
    // The path lies inside the data directory, which SetUp has removed, so nothing can exist there
    // beforehand.
    auto r = Orvex({"run", "--fast", "--frames", "1", "--package", (data / "nope").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

}  // namespace
