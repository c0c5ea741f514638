// The log's frame stamps and its throttling of repeated lines, driven by the frames of a world
// on the manual clock.

#include "platform/engine/Log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/World.h"

namespace {

using engine::Log;
using engine::LogLevel;
using Line = engine::LogCapture::Line;

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetThrottleInterval(Log::kDefaultThrottleInterval); }
    void TearDown() override { Log::SetThrottleInterval(Log::kDefaultThrottleInterval); }
    // Advances the manual clock by `seconds` and runs one frame.
    void FrameAfter(double seconds) { world.RunFrames(1, seconds); }
    void Undefined(int id) {
        Log::WarningThrottled("undefined id", "message " + std::to_string(id) + " is undefined");
    }
    engine::World world;
};

TEST_F(LogTest, RepeatedLinesOfAKindGiveTheFirstThenOneCountPerInterval) {
    engine::LogCapture log;
    FrameAfter(0.25);
    for (int id = 1; id <= 3; ++id) Undefined(id);
    Log::ErrorThrottled("other", "other 1");
    FrameAfter(2.0);
    Undefined(4);  // still the first interval
    FrameAfter(3.5);
    // The flood goes on: counted in the next interval, and reported at its end.
    Undefined(5);
    Log::ErrorThrottled("other", "other 2");  // its interval was quiet: written again
    FrameAfter(5.0);
    FrameAfter(5.0);  // a quiet interval ends the flood
    Undefined(6);
    Log::Warning("not throttled");
    Log::Warning("not throttled");

    EXPECT_EQ(log.Lines(),
              (std::vector<Line>{
                  {LogLevel::Warning, "message 1 is undefined"},
                  {LogLevel::Error, "other 1"},
                  {LogLevel::Warning, "3 more lines like \"undefined id\" in the last 5.5 s"},
                  {LogLevel::Error, "other 2"},
                  {LogLevel::Warning, "1 more line like \"undefined id\" in the last 5.0 s"},
                  {LogLevel::Warning, "message 6 is undefined"},
                  {LogLevel::Warning, "not throttled"},
                  {LogLevel::Warning, "not throttled"},
              }));
}

TEST_F(LogTest, ThrottlingEdges) {
    {
        SCOPED_TRACE("interval 0 writes every line");
        Log::SetThrottleInterval(0);
        engine::LogCapture log;
        for (int id = 1; id <= 3; ++id) Undefined(id);
        EXPECT_EQ(log.Texts().size(), 3u);
        Log::SetThrottleInterval(Log::kDefaultThrottleInterval);
    }
    {
        SCOPED_TRACE("a count is given at the next line of its kind when no frame ran");
        engine::LogCapture log;
        FrameAfter(1.0);
        Undefined(1);
        Undefined(2);
        world.GetManualClock().Advance(6.0);  // no frame: the log still stands at 1 s
        Undefined(3);
        EXPECT_EQ(log.Texts().size(), 1u);
        FrameAfter(0.0);  // at 7 s the interval is over
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                                   "message 1 is undefined",
                                   "2 more lines like \"undefined id\" in the last 6.0 s"}));
    }
    {
        SCOPED_TRACE("a new world starts a new timeline");
        engine::LogCapture log;
        FrameAfter(1.0);
        Undefined(1);
        Undefined(2);
        Log::BeginFrame(1, 0.5);  // what a new world's first frame publishes
        Undefined(3);
        EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                                   "message 1 is undefined",
                                   "1 more line like \"undefined id\" in the last 0.0 s"}));
    }
    {
        SCOPED_TRACE("below the minimum level nothing is counted");
        engine::LogCapture log;
        Log::SetMinLevel(LogLevel::Error);
        Undefined(1);
        Log::SetMinLevel(LogLevel::Debug);
        Undefined(2);
        EXPECT_EQ(log.Texts(), std::vector<std::string>{"message 2 is undefined"});
    }
}

// What StderrLogSink writes for one line, read back through a file standing in for fd 2.
std::string StderrOf(engine::StderrLogSink sink, LogLevel level, const std::string& line) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("orvex-log-" + std::to_string(::getpid()) + ".txt");
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
    sink.Write(level, line);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(file);
    return text.str();
}

TEST_F(LogTest, KeysNameAKindAndOptionallyTheFirstLineOfASubject) {
    const std::string longSubject =
        std::string(Log::kMaxSubject - 1, 'x') + "\xE5\x9B\xBE" + "tail";
    struct Case {
        std::string kind, subject, key;
    };
    const Case cases[] = {
        {"a packet with an undefined id", "", "a packet with an undefined id"},
        {"a script error", "main.lua:3: boom", "a script error: main.lua:3: boom"},
        {"a script error", "main.lua:3: boom\nstack traceback:\n\tmain.lua:3",
         "a script error: main.lua:3: boom"},
        {"a script error", "\nonly a traceback", "a script error"},
        // Cut before the character that would cross the bound, never inside it.
        {"k", longSubject, "k: " + std::string(Log::kMaxSubject - 1, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::Key(c.kind, c.subject), c.key) << c.subject;
}

TEST_F(LogTest, ErrorsOfManyInstancesOfOneTemplateGiveOneLineAndACountPerTemplate) {
    engine::LogCapture log;
    const auto fieldError = [](const std::string& templateName, int instance) {
        // The instance is in the line, never in the key: the key is the template and the field.
        Log::WarningThrottled(
            Log::Key("a template field out of range", templateName + ": fillOrigin"),
            templateName + " instance " + std::to_string(instance) +
                ": fillOrigin 99 is out of range");
    };
    FrameAfter(0.25);
    for (int i = 0; i < 50; ++i) fieldError("Bag/Cell", i);
    fieldError("Bag/Header", 0);
    FrameAfter(Log::kDefaultThrottleInterval);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{
                  "Bag/Cell instance 0: fillOrigin 99 is out of range",
                  "Bag/Header instance 0: fillOrigin 99 is out of range",
                  "49 more lines like \"a template field out of range: Bag/Cell: fillOrigin\" in "
                  "the last 5.0 s"}));
}

TEST_F(LogTest, TheStderrSinkStampsLinesWithTheFrameAndTheTimeSinceStartUp) {
    for (int i = 0; i < 740; ++i) FrameAfter(12.345 / 740);
    EXPECT_EQ(Log::Stamp().frame, 740);
    EXPECT_NEAR(Log::Stamp().seconds, 12.345, 1e-9);
    EXPECT_EQ(StderrOf(engine::StderrLogSink(true), LogLevel::Info, "started"),
              "[12.345 f740 info] started\n");
    EXPECT_EQ(StderrOf(engine::StderrLogSink(), LogLevel::Warning, "started"),
              "[warning] started\n");
}

}  // namespace
