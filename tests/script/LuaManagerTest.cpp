// The script host through its real runtime: start-up, frame events, calls by name, closing
// (what scripts alone see of its modules is in lua/LuaManager.lua).

#include "ScriptHostSupport.h"
#include "platform/engine/Behaviour.h"
#include "platform/lua/Stack.h"
#include "src/script/LuaFrameDriver.h"
#include "src/script/LuaHelper.h"
#include "src/util/Util.h"

namespace Orvex::test {
namespace {

// Writes the frame number into the scripts in its Update; added after the driver, so an
// UpdateBeat listener that sees this frame's number ran after every Update.
struct FrameProbe : engine::Behaviour {
    ::lua::State* state = nullptr;
    // The number goes in as source text, so frame 7 runs `probe = 7`. The guard covers frames
    // before the test sets the state and frames with a closed runtime.
    void Update() override {
        if (state && state->IsOpen())
            state->Run("probe = " + std::to_string(engine::World::Current().FrameCount()));
    }
};

class LuaManagerTest : public ScriptHostTest {
protected:
    // Makes the host reachable from scripts as the global `host`.
    void ExposeHost() {
        // Needs an open runtime, so call this after InitLua; State() returns null without one.
        lua_State* L = lua->State()->L();
        ::lua::Push(L, lua);
        lua_setglobal(L, "host");
    }
};

TEST_F(LuaManagerTest, StartRunsMainAndTheDriverRaisesTheFrameEventsAfterEveryUpdate) {
    Start(R"(
        started = 0
        updates, lates, fixed, seen = 0, 0, 0, {}
        function Main()
            started = started + 1
            UpdateBeat:Add(function() updates = updates + 1 seen[#seen + 1] = probe end)
            LateUpdateBeat:Add(function() lates = lates + 1 end)
            FixedUpdateBeat:Add(function() fixed = fixed + 1 end)
        end
    )");
    EXPECT_EQ(Number("return started"), 1);
    ASSERT_NE(lua->Loop(), nullptr);
    EXPECT_EQ(host->GetComponents<LuaFrameDriver>().size(), 1u);
    host->AddComponent<FrameProbe>().state = lua->State();
    Frames(3);
    EXPECT_EQ(Number("return updates"), 3);
    EXPECT_EQ(Number("return lates"), 3);
    // A lower bound only, as fixed steps need not match frames one to one.
    EXPECT_GE(Number("return fixed"), 3);
    const long long last = world.FrameCount();
    // With last = 10 this expects 8,9,10. A listener running ahead of the Updates would see nil, 8
    // and 9, and as storing nil adds no entry the text would be 8,9.
    EXPECT_EQ(
        Text("return table.concat(seen, ',')"),
        std::to_string(last - 2) + "," + std::to_string(last - 1) + "," + std::to_string(last));
}

TEST_F(LuaManagerTest, AScriptErrorInMainStopsInitStartBeforeTheDriverStarts) {
    // The first script fails while its file is loading, the second once Main is called; both have
    // to end the same way.
    for (const char* main : {"error('broken file')", "function Main() error('broken Main') end"}) {
        SCOPED_TRACE(main);
        engine::LogCapture log;
        WriteScript("Main.lua", main);
        lua->InitLua();
        EXPECT_THROW(lua->InitStart(), ::lua::Error);
        EXPECT_EQ(lua->Loop(), nullptr);
        EXPECT_TRUE(host->GetComponents<LuaFrameDriver>().empty());
        const auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("broken"), std::string::npos);
        EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos);
        lua->Close();
    }
}

TEST_F(LuaManagerTest, AMissingMainIsLoggedAndTheDriverStillStarts) {
    engine::LogCapture log;
    Start("x = 1");
    EXPECT_TRUE(log.Contains("Lua function Main not exists"));
    EXPECT_NE(lua->Loop(), nullptr);
}

TEST_F(LuaManagerTest, InitLuaWhileARuntimeExistsLogsAnErrorAndKeepsIt) {
    engine::LogCapture log;
    lua->InitLua();
    ::lua::State* first = lua->State();
    // A global in the first runtime: finding it again shows the contents were kept, which an equal
    // pointer alone would not prove.
    Run("marker = 42");
    lua->InitLua();
    EXPECT_EQ(lua->State(), first);
    EXPECT_EQ(Number("return marker"), 42);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{"LuaManager.InitLua: the script runtime already exists"});
    int costLines = 0;
    // The measured time varies, so only the prefix is matched. One such line means the second
    // InitLua stopped before registering the types again.
    for (const auto& t : log.Texts(engine::LogLevel::Debug))
        if (t.rfind("Register lua type cost time: ", 0) == 0) ++costLines;
    EXPECT_EQ(costLines, 1);
}

TEST_F(LuaManagerTest, InitStartAfterTheScriptsStartedLogsAnErrorAndDoesNothing) {
    // `runs` counts loads of the file, so a second start would make it 2. Main uses `host`, which
    // is why ExposeHost comes between InitLua and InitStart.
    WriteScript("Main.lua", "runs = (runs or 0) + 1 function Main() host:InitStart() end");
    lua->InitLua();
    ExposeHost();
    engine::LogCapture log;
    // The request from Main is refused while this call is still in progress, so the scripts count
    // as started before Main runs.
    lua->InitStart();  // Main itself asks again
    lua->InitStart();  // and so does native code
    EXPECT_EQ(Number("return runs"), 1);
    EXPECT_EQ(host->GetComponents<LuaFrameDriver>().size(), 1u);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              (std::vector<std::string>{"LuaManager.InitStart: the scripts have already started",
                                        "LuaManager.InitStart: the scripts have already started"}));
}

TEST_F(LuaManagerTest, InitStartWithoutARuntimeIsAnError) {
    EXPECT_THROW(lua->InitStart(), Orvex::Error);
}

TEST_F(LuaManagerTest, CallFunctionPassesAtMostThreeArguments) {
    // M.f returns its argument count ahead of the arguments, so the test sees what reached Lua and
    // not just what came back.
    Start(
        "M = { sub = {} } function M.f(...) return select('#', ...), ... end "
        "function M.sub.g(a) return a * 2 end");
    struct Case {
        std::vector<Value> args;
        std::vector<std::int64_t> expected;
    };
    // Each row pairs arguments with the expected count and values. In the last, four go in and {3,
    // 1, 2, 3} comes back: the fourth was dropped before the call.
    for (const Case& c : std::vector<Case>{{{}, {0}},
                                           {{1}, {1, 1}},
                                           {{1, 2}, {2, 1, 2}},
                                           {{1, 2, 3}, {3, 1, 2, 3}},
                                           {{1, 2, 3, 4}, {3, 1, 2, 3}}}) {
        auto results = lua->CallFunction("M.f", c.args);
        ASSERT_TRUE(results);
        std::vector<std::int64_t> got;
        for (const Value& v : *results) got.push_back(v.AsInteger());
        EXPECT_EQ(got, c.expected) << c.args.size() << " arguments";
    }
    // The path may pass through more than one table. 2.5 * 2 is the Lua float 5.0, which AsInteger
    // gives as 5.
    auto nested = lua->CallFunction("M.sub.g", {Value(2.5)});
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->at(0).AsInteger(), 5);
}

TEST_F(LuaManagerTest, CallFunctionConvertsValuesBothWays) {
    Start("function Echo(a, b, c) return a, b, c:Name(), 1.5, nil end");
    auto results = lua->CallFunction("Echo", {Value("t\0x"), Value(true), Value(host)});
    ASSERT_TRUE(results);
    // The trailing nil is counted as a result, which makes five values and not four.
    ASSERT_EQ(results->size(), 5u);
    // The text after the embedded zero does not arrive: a literal read as a C string ends there.
    EXPECT_EQ((*results)[0].AsText(), std::string("t"));
    EXPECT_TRUE((*results)[1].AsBool());
    EXPECT_EQ((*results)[2].AsText(), "GameManager");
    EXPECT_EQ((*results)[3].AsDouble(), 1.5);
    EXPECT_TRUE((*results)[4].IsNone());
}

TEST_F(LuaManagerTest, AMissingFunctionReturnsNothingAndLogsItsName) {
    Start("M = { notfunc = 3 }");
    // In order: no such global, no such field, a field that is a number, a missing table, and a
    // step through a number. The last two must not surface as script errors from indexing.
    for (const char* name : {"Nowhere", "M.missing", "M.notfunc", "Nope.f", "M.notfunc.f"}) {
        engine::LogCapture log;
        EXPECT_FALSE(lua->CallFunction(name, {1}).has_value()) << name;
        EXPECT_TRUE(log.Contains(std::string("Lua function ") + name + " not exists")) << name;
    }
}

// Names called before are looked up again on every call: redefinitions, tables replaced or
// removed, globals found through the globals' own metatable, and more names than are kept
// ready at once.
TEST_F(LuaManagerTest, CallsByNameSeeTheTablesAsTheyAreNowWhateverWasCalledBefore) {
    // Lua asks this __index only for globals that _G itself lacks, so Hidden has to be found by a
    // normal, not a raw, lookup.
    Start(
        "M = {} function M.f() return 1 end "
        "setmetatable(_G, { __index = function(_, k) "
        "  if k == 'Hidden' then return { f = function() return 7 end } end end })");
    auto first = [&](const std::string& name) -> std::optional<std::int64_t> {
        auto results = lua->CallFunction(name, {});
        if (!results) return std::nullopt;
        return results->at(0).AsInteger();
    };
    EXPECT_EQ(first("M.f"), 1);
    Run("function M.f() return 2 end");
    EXPECT_EQ(first("M.f"), 2);
    // Replaces the whole table, where the step before changed only the function in it; a kept
    // reference to the old table would still answer 2.
    Run("M = { f = function() return 3 end }");
    EXPECT_EQ(first("M.f"), 3);
    Run("M = nil");
    EXPECT_EQ(first("M.f"), std::nullopt);
    EXPECT_EQ(first("Hidden.f"), 7);

    std::string defs;
    constexpr int kNames = 40;
    for (int i = 0; i < kNames; ++i)
        defs +=
            "T" + std::to_string(i) + " = { f = function() return " + std::to_string(i) + " end } ";
    Run(defs);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kNames; ++i) {
            // Names go up in the first round and down in the second. The k % 3 calls keep
            // returning to T0, T1 and T2 in between, so repeated and fresh names are mixed: T39 is
            // followed by T0.
            const int k = round == 0 ? i : kNames - 1 - i;
            EXPECT_EQ(first("T" + std::to_string(k) + ".f"), k);
            EXPECT_EQ(first("T" + std::to_string(k % 3) + ".f"), k % 3);
        }
    }
}

// An __index on the way of a call by name may make calls by name of its own, more (and longer)
// names than are kept ready at once: the outer call still walks its own name.
TEST_F(LuaManagerTest, ACallByNameSurvivesCallsByNameMadeByAnIndexOnItsWay) {
    // Outer has no field Inner, so looking it up runs the __index, which makes 40 calls with
    // six-part names before the outer call reaches `f`.
    Start(R"(
        for i = 1, 40 do _G['D' .. i] = { a = { b = { c = { d = { f = function() end } } } } } end
        Outer = setmetatable({}, { __index = function(_, k)
            for i = 1, 40 do host:CallFunction('D' .. i .. '.a.b.c.d.f') end
            return { f = function() return 'found ' .. k end }
        end })
    )");
    ExposeHost();
    for (int round = 0; round < 2; ++round) {
        auto results = lua->CallFunction("Outer.Inner.f", {});
        ASSERT_TRUE(results) << round;
        EXPECT_EQ(results->at(0).AsText(), "found Inner") << round;
    }
}

TEST_F(LuaManagerTest, AScriptErrorInACallFromNativeCodeIsLoggedWithItsTracebackAndRethrown) {
    Start("function Fail() error('failed on purpose') end");
    engine::LogCapture log;
    EXPECT_THROW(lua->CallFunction("Fail", {}), ::lua::Error);
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("failed on purpose"), std::string::npos);
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos);
}

TEST_F(LuaManagerTest, UtilCallMethodReachesTheFunctionOfTheModuleTable) {
    EXPECT_FALSE(Util::CallMethod("M", "f", {1}).has_value());  // no runtime yet
    // d would be the fourth argument and is cut off, so 1 + 2 + 3 gives 6 and the second result is
    // nil.
    Start("M = {} function M.f(a, b, c, d) return a + b + c, d end");
    auto results = Util::CallMethod("M", "f", {1, 2, 3, 4});
    ASSERT_TRUE(results);
    EXPECT_EQ((*results)[0].AsInteger(), 6);
    EXPECT_TRUE((*results)[1].IsNone());
    // The script-facing form: the results as one table.
    EXPECT_EQ(Number("local r = Orvex.Util.CallMethod('M', 'f', 1, 2, 3, 4) return r[1]"), 6);
    EXPECT_TRUE(Bool("return Orvex.Util.CallMethod('M', 'none') == nil"));
}

TEST_F(LuaManagerTest, CloseFromInsideAScriptCallIsCarriedOutAtTheEndOfTheFrame) {
    WriteScript("Main.lua", R"(
        function Main()
            UpdateBeat:Add(function()
                host:Close()
                after = Orvex.AppConst.appVersion  -- the runtime is still whole here
            end)
        end
    )");
    lua->InitLua();
    ExposeHost();
    lua->InitStart();
    ::lua::FunctionRef probe(lua->State()->Global("Main").AsFunction());
    // Close is called while the runtime is executing the listener, so it can only be marked
    // pending; the frame then finishes and the runtime goes, which is why the checks below hold
    // after one frame.
    Frames(1);
    EXPECT_EQ(lua->State(), nullptr);
    EXPECT_FALSE(lua->ClosePending());
    EXPECT_EQ(lua->Loop(), nullptr);
    Frames(1);  // the driver's destruction was deferred to the frame's end
    EXPECT_TRUE(host->GetComponents<LuaFrameDriver>().empty());
    // The handle outlives its runtime: it turns invalid, and a call returns no results instead of
    // reaching freed state.
    EXPECT_FALSE(probe.Valid());
    EXPECT_TRUE(probe.Call().empty());
}

TEST_F(LuaManagerTest, CloseWithoutARuntimeDoesNothingAndASecondCloseIsHarmless) {
    engine::LogCapture log;
    lua->Close();
    lua->InitLua();
    lua->Close();
    lua->Close();
    EXPECT_EQ(lua->State(), nullptr);
    // Neither of the surplus Close calls, the one before InitLua and the second in a row, may log
    // an error or a warning.
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
    EXPECT_TRUE(log.Texts(engine::LogLevel::Warning).empty());
    // A closed host can start over.
    Start("function Main() restarted = true end");
    EXPECT_TRUE(Bool("return restarted"));
}

TEST_F(LuaManagerTest, HandlesHeldByNativeCodeAreInertAfterCloseAndTheDriverStops) {
    Start(
        "calls = 0 function Count() calls = calls + 1 end "
        "function Main() UpdateBeat:Add(Count) end");
    ::lua::FunctionRef f = lua->State()->Global("Count").AsFunction();
    std::function<void()> action = LuaHelper::Action(f);
    action();
    EXPECT_EQ(Number("return calls"), 1);
    engine::LogCapture log;
    lua->Close();
    EXPECT_FALSE(f.Valid());
    EXPECT_TRUE(f.Call().empty());
    action();  // no call, no crash
    Frames(3);
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
    f.Reset();  // no release into the closed runtime
}

TEST_F(LuaManagerTest, DestroyingTheHostClosesTheRuntime) {
    Start("function Main() end");
    ::lua::FunctionRef main = lua->State()->Global("Main").AsFunction();
    world.DestroyImmediate(*host);
    // The component died with its host, so the fixture's pointer would dangle.
    lua = nullptr;
    EXPECT_FALSE(main.Valid());
}

TEST_F(LuaManagerTest, EveryModuleLoadsUnderItsNameAndTheSearchReachesOnlyTheScripts) {
    WriteScript("game/util.lua", "return { answer = 42 }");
    Start();
    // Since cpath is empty and loadlib is gone, these modules cannot come from shared libraries on
    // disk; the runtime has to provide them itself.
    for (const char* name :
         {"pb", "lpeg", "bit", "socket.core", "mime.core", "cjson", "cjson.safe"})
        EXPECT_EQ(Text(std::string("return type(require '") + name + "')"), "table") << name;
    // The dot in game.util becomes a directory separator, and the first path pattern turns it into
    // game/util.lua below the scripts directory.
    EXPECT_EQ(Number("return require('game.util').answer"), 42);
    EXPECT_EQ(Text("return package.cpath"), "");
    const std::string scripts = Util::SandBoxPath() + "lua";
    EXPECT_EQ(Text("return package.path"), scripts + "/?.lua;" + scripts + "/?/init.lua");
    EXPECT_TRUE(Bool("return package.loadlib == nil"));
}

TEST_F(LuaManagerTest, PrintWritesOneInfoLine) {
    Start();
    engine::LogCapture log;
    // Arguments are joined with tabs and nil is written as text; the entry has no trailing
    // newline.
    Run("print('hello', 1, nil)");
    EXPECT_EQ(log.Texts(engine::LogLevel::Info), std::vector<std::string>{"hello\t1\tnil"});
}

TEST_F(LuaManagerTest, LuaGCCollectsAndDoFileRunsFromTheSearchPath) {
    lua->LuaGC();  // nothing to collect without a runtime
    WriteScript("extra.lua", "loaded = (loaded or 0) + 1");
    Start();
    // DoFile runs the file each time, unlike require, which loads a module once; hence 2.
    lua->DoFile("extra.lua");
    lua->DoFile("extra.lua");
    EXPECT_EQ(Number("return loaded"), 2);
    const std::size_t before = lua->State()->AllocatedBytes();
    Run("garbage = {} for i = 1, 1000 do garbage[i] = {} end garbage = nil");
    // A thousand empty tables take far more than 1024 bytes, so the check below passes only if
    // they were collected; the margin allows for small leftovers.
    lua->LuaGC();
    EXPECT_LE(lua->State()->AllocatedBytes(), before + 1024);
    EXPECT_THROW(lua->DoFile("missing.lua"), ::lua::Error);
}

}  // namespace
}  // namespace Orvex::test
