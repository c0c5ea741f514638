// Profiling every runtime from its start to its close, as `orvex run --profile FILE` does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/lua/Profiler.h"
#include "platform/lua/State.h"

namespace {

// Turns profiling on for new runtimes, runs a small script in one and reads the report and its
// .folded companion after the runtime has closed. What is checked depends on whether the profiler
// samples or counts calls.
std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProfilerTest, EveryNewRuntimeIsProfiledAndWritesItsFilesWhenItCloses) {
    // The process id keeps test runs at the same time out of each other's files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("orvex-profile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto report = dir / "profile.txt";
    lua::Profiler::ProfileNewRuntimes(report.string());
    {
        lua::State state;
        EXPECT_TRUE(lua::Profiler::For(state.L()).Running());
        state.Run(
            "function f() local x = 0 for i = 1, 1000 do x = x + i end return x end "
            "for i = 1, 3 do f() end");
    }
    // The setting outlives the runtime, so an empty path switches it off for those created later.
    lua::Profiler::ProfileNewRuntimes("");
    {
        lua::State unprofiled;
        EXPECT_EQ(lua::Profiler::Of(unprofiled.L()), nullptr);
    }
    const std::string text = Read(report);
    const std::string folded = Read(report.string() + ".folded");
    // Sample counts vary between runs, so only the heading is checked. Counted calls are exact: f
    // runs 3 times.
    if (lua::Profiler::Samples()) {
        EXPECT_EQ(text.rfind("samples", 0), 0u) << text;
    } else {
        EXPECT_EQ(text.rfind("    calls", 0), 0u) << text;
        EXPECT_NE(text.find("        3 "), std::string::npos) << text;  // f, three calls
        EXPECT_NE(folded.find(";f ("), std::string::npos) << folded;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
