// The launch managers from scripts: GameManager's members and ThreadManager.AddEvent with a
// script completion (which must reach the script on the main thread). The callback
// constructors of module System are in lua/ScriptLaunch.lua.

#include <atomic>
#include <chrono>
#include <thread>

#include "ScriptHostSupport.h"
#include "platform/lua/Stack.h"
#include "src/core/ICommand.h"
#include "src/core/IMessage.h"
#include "src/core/NotiConst.h"
#include "src/launch/GameManager.h"
#include "src/launch/ThreadManager.h"
#include "src/script/Loom.h"

namespace Orvex::test {
namespace {

// Checks that script calls reach the launch managers, that thread reports come back to script
// functions on the main thread, and that the System constructors turn Lua functions into typed
// callbacks. A command that bumps this counter makes a script's DestroyLaunch call visible to C++.
// The fixture resets and initializes Loom and adds the GameManager before the script host starts,
// then resets Loom after the host's teardown. The counter outlives a single test, so the test
// using it zeroes it first.
std::atomic<int> g_destroyLaunch{0};

class CountDestroyLaunch : public ICommand {
public:
    void Execute(IMessage&) override { ++g_destroyLaunch; }
};

class ScriptLaunchTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        Loom::ResetForTesting();
        Loom::Initialize();
        // The base fixture adds only the config and script managers, so LuaHelper.GetGameManager
        // depends on this line.
        AppFacade::Instance().AddManager<GameManager>(ManagerName::Game);
        Start();
    }
    void TearDown() override {
        ScriptHostTest::TearDown();
        Loom::ResetForTesting();
    }
};

TEST_F(ScriptLaunchTest, GameManagerMembersReachTheManager) {
    g_destroyLaunch = 0;
    AppFacade::Instance().RegisterCommand(NotiConst::DESTROY_LAUNCH,
                                          CommandType::Of<CountDestroyLaunch>());
    Run("gm = Orvex.LuaHelper.GetGameManager() gm:DestroyLaunch()");
    EXPECT_EQ(g_destroyLaunch.load(), 1);
    Run("gm.downTotal = 4096");
    auto* game = AppFacade::Instance().GetManager<GameManager>(ManagerName::Game);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->downTotal.load(), 4096);
    EXPECT_EQ(Number("return gm.downTotal"), 4096);
    EXPECT_NE(Text("return tostring(gm)").find("Orvex.GameManager"), std::string::npos);
    EXPECT_TRUE(
        Bool("return type(gm.InitGui) == 'function' and type(gm.InitLaunch) == 'function' "
             "and type(gm.CheckExtractResource) == 'function' and gm.BeginDownload == nil"));
    EXPECT_EQ(ErrorOf("Orvex.GameManager.DestroyLaunch(nil)"),
              "Orvex.GameManager.DestroyLaunch: argument 1: expected Orvex.GameManager, got nil");
}

TEST_F(ScriptLaunchTest, AThreadCompletionReachesTheScriptOnTheMainThread) {
    auto& threads = host->AddComponent<ThreadManager>();
    ::lua::Push(lua->State()->L(), &threads);
    lua_setglobal(lua->State()->L(), "threads");
    // Scripts cannot make an event of their own; they fill in one the framework hands them.
    EXPECT_TRUE(Bool("return Orvex.ThreadEvent.New == nil"));
    ThreadEvent handed;
    ::lua::Push(lua->State()->L(), &handed);
    lua_setglobal(lua->State()->L(), "ev");
    Run("got = {} ev.Key = 'Nothing' ev.evParams = { 'a', 2 } "
        "threads:AddEvent(ev, function(d) got[#got + 1] = d.evName .. ':' .. tostring(d.evParam) "
        "end)");
    EXPECT_EQ(Text("return ev.Key .. ' ' .. ev.evParams[1] .. ' ' .. ev.evParams[2]"),
              "Nothing a 2");

    // A report from a worker thread is only queued; the script runs in the dispatcher's step.
    std::thread worker([&] { threads.OnSyncEvent(NotiData("Done", std::string("x.lua"))); });
    worker.join();
    EXPECT_EQ(Number("return #got"), 0);
    Frames(1);
    EXPECT_EQ(Number("return #got"), 1);
    EXPECT_EQ(Text("return got[1]"), "Done:x.lua");
    // On the main thread it runs in place.
    threads.OnSyncEvent(NotiData("Now", 3));
    EXPECT_EQ(Text("return got[2]"), "Now:3");
    EXPECT_EQ(ErrorOf("threads:AddEvent('x', nil)"),
              "Orvex.ThreadManager.AddEvent: argument 2: expected Orvex.ThreadEvent, got string");
}

}  // namespace
}  // namespace Orvex::test
