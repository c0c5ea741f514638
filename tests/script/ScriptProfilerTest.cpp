// The script profiler switched on and read from Lua: call counts, total and self time per
// function and per call path (PUC Lua, on a clock the test drives); samples on LuaJIT.

#include "ScriptHostSupport.h"
#include "platform/lua/Profiler.h"

namespace Orvex::test {
namespace {

class ScriptProfilerTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Start();
        Run(R"(function leaf() end
function middle() leaf() leaf() end
function failing() leaf() error('stop') end
function work()
    for i = 1, 3 do middle() end
    pcall(function() failing() end)
    return leaf()
end)");
    }
};

// Every read of the clock advances it by one millisecond, so times count clock reads.
TEST_F(ScriptProfilerTest, CallsAndTimesPerFunctionAndPathSurviveErrors) {
    if (::lua::Profiler::Samples()) GTEST_SKIP() << "LuaJIT samples instead; see the next test";
    double now = 0;
    ::lua::Profiler& profiler = ::lua::Profiler::For(lua->State()->L());
    profiler.SetClock([&now] { return now += 0.001; });
    Run("ScriptProfiler.Start() work() ScriptProfiler.Stop()");
    EXPECT_FALSE(Bool("return ScriptProfiler.Running()"));

    std::map<std::string, ::lua::Profiler::FunctionStats> byName;
    for (const auto& f : profiler.Functions()) byName[f.name.substr(0, f.name.find(' '))] = f;
    EXPECT_EQ(byName["work"].calls, 1u);
    EXPECT_EQ(byName["middle"].calls, 3u);
    EXPECT_EQ(byName["leaf"].calls, 8u);  // 6 from middle, 1 from failing, 1 from work
    EXPECT_EQ(byName["failing"].calls, 1u);
    // A leaf reads the clock twice (call, return): 1 ms each.
    EXPECT_NEAR(byName["leaf"].self, 0.008, 1e-9);
    EXPECT_NEAR(byName["leaf"].total, 0.008, 1e-9);
    // Callers' self time excludes their callees; total includes them.
    EXPECT_GT(byName["work"].total, byName["middle"].total);
    EXPECT_NEAR(byName["middle"].total - byName["middle"].self, 0.006, 1e-9);

    const std::string folded = Text("return ScriptProfiler.FoldedStacks()");
    // The frames the error unwound were closed: failing;leaf is a path, and nothing deeper.
    EXPECT_NE(folded.find("work ((native):4);middle ((native):2);leaf ((native):1) 6000"),
              std::string::npos)
        << folded;
    EXPECT_NE(folded.find(";failing ((native):3);leaf ((native):1) 1000"), std::string::npos)
        << folded;
    EXPECT_EQ(folded.find("failing ((native):3);leaf ((native):1);"), std::string::npos);
    const std::string report = Text("return ScriptProfiler.Report()");
    EXPECT_EQ(report.rfind("    calls   total ms    self ms  function\n", 0), 0u) << report;
    EXPECT_NE(report.find("        8      8.000      8.000  leaf ((native):1)"), std::string::npos)
        << report;

    Run("ScriptProfiler.Clear()");
    EXPECT_EQ(Text("return ScriptProfiler.FoldedStacks()"), "");
}

TEST_F(ScriptProfilerTest, LuaJitSamplesBusyCode) {
    if (!::lua::Profiler::Samples()) GTEST_SKIP() << "PUC Lua follows calls; see the test above";
    // CPU time, not wall time: the sampler ticks on CPU time, so a loaded machine only adds
    // samples.
    Run("function spin() local t = os.clock() local x = 0 "
        "while os.clock() - t < 0.2 do x = x + 1 end return x end "
        "ScriptProfiler.Start() spin() ScriptProfiler.Stop()");
    const std::string folded = Text("return ScriptProfiler.FoldedStacks()");
    EXPECT_FALSE(folded.empty());
    EXPECT_NE(Text("return ScriptProfiler.Report()").find("samples"), std::string::npos);
}

}  // namespace
}  // namespace Orvex::test
