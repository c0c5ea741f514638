// Orvex.GResources from scripts against a real package: both callback forms, counting in and
// out on the manual clock, a pooled answer, the initialisation event and the error texts.

#include "ScriptHostSupport.h"
#include "apps/orvex-pack/Packer.h"
#include "platform/engine/Transform.h"
#include "platform/lua/Stack.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/GResources.h"

namespace Orvex::test {
namespace {

namespace fs = std::filesystem;

// Packs two small assets with the real packer, points the running scripts at the result and checks
// what the loader hands to Lua and when it lets go of it. A load takes a few frames, so the tests
// step the world without moving the clock until a script condition holds; waits for release are
// then run in frames of a quarter of a second. AssetBundleManager and GResources keep their state
// outside the fixture, so it is reset both before and after each test.
class ScriptAssetsTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        const fs::path src = dir / "pkg-src";
        // The tests ask for this file as 'Data/Info', without its extension. The loader's key for
        // it is "data/info.assetbundle", in lower case.
        Write(src / "assets/Data/Info.txt", "hello");
        Write(src / "assets/GUI/Panel.prefab",
              "orvex-scene 1\nobject Panel\n  object child\n    position 1 2 3\n");
        orvex_pack::PackOptions options;
        options.source = src;
        options.output = dir / "pkg";
        orvex_pack::Pack(options);

        AssetBundleManager::ResetInstance();
        GResources::unloadNotDelayCache(false);
        // Makes each frame wait for the bundle opens already started, which RunUntil needs for its
        // limit of frames to be dependable.
        world.SetAwaitBackgroundWork(true);
        uiRoot = &engine::SceneObject::Create("UI Root");
        engine::SceneObject::Create("Gamepool").GetTransform().SetParent(&uiRoot->GetTransform());
        Start();
        // Scripts were read from the test directory; the bundles come from the package.
        world.GetApplication().streamingAssetsPath = (dir / "pkg").string();
        ::lua::Push(lua->State()->L(), &uiRoot->GetTransform());
        lua_setglobal(lua->State()->L(), "uiRoot");
        // Comes last, when the bundle path already points to the package.
        Run("Orvex.GResources.Initalize()");
    }
    void TearDown() override {
        // The event is static, and its listeners may be functions of this test's scripts, so they
        // are removed before the host is taken down.
        GResources::onInitalizeFinish.RemoveAllListeners();
        GResources::unloadNotDelayCache(false);
        ScriptHostTest::TearDown();
        AssetBundleManager::ResetInstance();
    }

    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // Frames without moving the clock until the script expression holds; each frame first
    // waits for the bundle opens started before it, so a load takes the same few frames.
    bool RunUntil(const std::string& condition) {
        // The limit of 40 frames makes a load that never ends a failed test and not a hang. The
        // condition is tested before each frame, so one that already holds costs none, and once
        // more after the last.
        for (int frame = 0; frame < 40; ++frame) {
            if (Bool("return " + condition)) return true;
            world.RunFrames(1, 0.0);
        }
        return Bool("return " + condition);
    }

    // Takes the full lower-case key, as in "data/info.assetbundle", not the path a script would
    // write.
    AssetResourceObject* Resource(const std::string& key) {
        return AssetBundleManager::Me().FindAssetResource(key);
    }

    engine::SceneObject* uiRoot = nullptr;
};

TEST_F(ScriptAssetsTest, ACallbackObjectGetsKeyAssetDataAndFlagAndTheRecordIsReleasedLater) {
    EXPECT_TRUE(Bool("return Orvex.GResources.initalized"));
    // `mine` is compared with rawequal, so the callback must receive the very same table. The
    // asset is kept in a global to see later what becomes of it.
    Run("mine = { tag = 'x' } calls = 0 "
        "Orvex.GResources.LoadAssetAsync('Data/Info', Orvex.AssetLoadCallbck(function(path, asset, "
        "data, pool) "
        "  calls = calls + 1 kept = asset got = { path = path, text = asset:Text(), same = "
        "rawequal(data, mine), "
        "    pool = pool, kind = tostring(asset) } end), mine)");
    // Stops the test if no answer comes, as the checks below read `got`, which would still be nil.
    ASSERT_TRUE(RunUntil("calls > 0"));
    EXPECT_EQ(Text("return got.path"), "data/info.assetbundle");
    EXPECT_EQ(Text("return got.text"), "hello");
    EXPECT_TRUE(Bool("return got.same"));
    EXPECT_TRUE(Bool("return got.pool == false"));
    EXPECT_NE(Text("return got.kind").find("Engine.TextAsset"), std::string::npos);

    // The count goes from 0 to 1 here, so the load alone did not add a reference. Taking it off
    // again leaves the record unused and lets its release begin.
    EXPECT_EQ(Number("return Orvex.GResources.AddReferenceCount('Data/Info')"), 1);
    Run("Orvex.GResources.DecReferenceCount('Data/Info')");
    AssetResourceObject* record = Resource("data/info.assetbundle");
    ASSERT_NE(record, nullptr);
    // Counted out with no wait: the new record's own 10 seconds and the 3-second sweep remain;
    // its bundle then waits its 20 seconds.
    world.RunFrames(4, 0.25);
    EXPECT_TRUE(record->loaded());
    // 50 more frames bring the clock to 13.5 seconds, past 10 + 3 = 13, so the record is released.
    // Its bundle is still loaded, because its own wait has only just begun.
    world.RunFrames(50, 0.25);
    EXPECT_FALSE(record->loaded());
    EXPECT_TRUE(AssetBundleManager::Me().FindAssetBundle("data/info.assetbundle")->loaded());
    // Another 25 seconds cover the bundle's 20.
    world.RunFrames(100, 0.25);
    EXPECT_FALSE(AssetBundleManager::Me().FindAssetBundle("data/info.assetbundle")->loaded());
    // The asset the script kept from the callback is gone with its bundle.
    EXPECT_NE(ErrorOf("kept:Text()").find("destroyed object"), std::string::npos)
        << ErrorOf("kept:Text()");
    // None of the frames run for the release may call the callback again.
    EXPECT_EQ(Number("return calls"), 1);
}

TEST_F(ScriptAssetsTest, APlainFunctionGetsThreeValuesOnceAndNilDataByDefault) {
    // Records the number of arguments, since a plain function gets the key, the asset and the data
    // but no pooled flag. select('#', ...) also counts a nil, so it shows how many were passed.
    // The third load has no function and must add no answer.
    Run("answers = {} "
        "local function f(...) answers[#answers + 1] = { n = select('#', ...), path = (...), "
        "  data = select(3, ...) } end "
        "Orvex.GResources.LoadAssetAsync('GUI/Panel', f, 7) "
        "Orvex.GResources.LoadAssetAsync('GUI/Panel', f) "
        "Orvex.GResources.LoadAssetAsync('GUI/Panel', nil, 1)");
    ASSERT_TRUE(RunUntil("#answers == 2"));
    // Some further frames give a repeated or unwanted third answer the chance to show up before
    // the count is checked again.
    world.RunFrames(3, 0.0);
    EXPECT_EQ(Number("return #answers"), 2);
    EXPECT_EQ(Number("return answers[1].n"), 3);
    EXPECT_EQ(Text("return answers[1].path"), "gui/panel.assetbundle");
    EXPECT_EQ(Number("return answers[1].data"), 7);
    EXPECT_TRUE(Bool("return answers[2].data == nil"));
}

TEST_F(ScriptAssetsTest, ARecycledInstanceComesBackAtOnceFlaggedAsPooled) {
    // The callback adds the reference for the instance it makes, which brings the count for the
    // panel to 1.
    Run("loaded = nil "
        "Orvex.GResources.LoadAssetAsync('GUI/Panel', Orvex.AssetLoadCallbck(function(path, asset, "
        "data, pool) "
        "  Orvex.GResources.AddReferenceCount(path) "
        "  loaded = Orvex.GResources.InstantiateGame(asset, uiRoot) end))");
    ASSERT_TRUE(RunUntil("loaded ~= nil"));
    EXPECT_EQ(Text("return loaded:Name()"), "Panel");
    EXPECT_TRUE(Bool("return loaded:GetTransform():Parent() == uiRoot"));
    EXPECT_EQ(Text("return Orvex.GResources.InstantiateGame(nil, uiRoot) == nil and 'none'"),
              "none");

    // Recycling with true keeps the instance for reuse. The next load must hand back the same
    // object, with the flag set and its own data, before LoadAssetAsync returns.
    Run("Orvex.GResources.RecycleAsset('GUI/Panel', loaded, true) pooled = nil "
        "Orvex.GResources.LoadAssetAsync('GUI/Panel', Orvex.AssetLoadCallbck(function(path, asset, "
        "data, pool) "
        "  pooled = { same = asset == loaded, pool = pool, data = data } end), 'd')");
    // Answered inside the call, without a frame.
    EXPECT_TRUE(Bool("return pooled.same and pooled.pool == true and pooled.data == 'd'"));
    // The result is the count after adding, so it stood at 1: going into the pool and out again
    // left it as it was.
    EXPECT_EQ(Number("return Orvex.GResources.AddReferenceCount('GUI/Panel')"), 2);

    // Not pooled: destroyed and counted out.
    Run("Orvex.GResources.RecycleAsset('GUI/Panel', loaded, false)");
    // Recycling with false took the count from 2 to 1, and this call raises it to 2 again. Without
    // that step it would read 3.
    EXPECT_EQ(Number("return Orvex.GResources.AddReferenceCount('GUI/Panel')"), 2);
    // The instance is looked up only after a frame has run, and by then it must be gone from the
    // scene.
    world.RunFrames(1, 0.0);
    EXPECT_EQ(engine::SceneObject::Find("Panel"), nullptr);
}

TEST_F(ScriptAssetsTest, AScriptErrorInACallbackIsLoggedAndTheLoaderGoesOn) {
    engine::LogCapture log;
    // Both loads ask for the same asset, so the second callback is still waiting when the first
    // one raises its error.
    Run("after = false "
        "Orvex.GResources.LoadAssetAsync('Data/Info', function() error('boom in callback') end) "
        "Orvex.GResources.LoadAssetAsync('Data/Info', function() after = true end)");
    ASSERT_TRUE(RunUntil("after"));
    bool logged = false;
    for (const std::string& line : log.Texts(engine::LogLevel::Error))
        logged = logged || line.find("boom in callback") != std::string::npos;
    EXPECT_TRUE(logged);
}

// The error texts of the calls GResources refuses are in lua/ScriptAssets.lua.
TEST_F(ScriptAssetsTest, FieldsAndEvents) {
    // SetUp has already initialised the loader, yet each further call raises the event again,
    // which gives 2.
    Run("raised = 0 Orvex.GResources.onInitalizeFinish:AddListener(function() raised = raised + 1 "
        "end) "
        "Orvex.GResources.Initalize() Orvex.GResources.Initalize()");
    EXPECT_EQ(Number("return raised"), 2);
    // Assigning a new event object replaces the listeners along with it, so the old function is
    // not called and the count stays at 2.
    Run("Orvex.GResources.onInitalizeFinish = Orvex.InitalizeEvent.New() "
        "Orvex.GResources.Initalize()");
    EXPECT_EQ(Number("return raised"), 2);

    // Sets the native switch through a plain field assignment; TearDown puts it back to false for
    // the next test.
    Run("Orvex.GResources.unloadNotDelayCache = true");
    EXPECT_TRUE(GResources::unloadNotDelayCache());
    EXPECT_TRUE(Bool("return Orvex.GResources.unloadNotDelayCache"));
    Run("Orvex.GResources.SetReleaseWaitTime({ 'Data/Info', 'GUI/Panel' }, 5)");
}

TEST_F(ScriptAssetsTest, ALoadIsAnOperationThatCompletesOnceTheAnswerHasBeenGiven) {
    // `early` is read before any frame has run, so it must show an operation not yet done, with
    // progress 0. The listener notes the value of `calls`, which tells whether the script's
    // callback came before it.
    Run("calls = 0 heard = {} "
        "op = Orvex.GResources.LoadAssetAsync('Data/Info', function() calls = calls + 1 end) "
        "early = tostring(op.isDone) .. ',' .. op.progress "
        "op:AddCompleted(System.Action_AsyncOperation(function(o) "
        "  heard[#heard + 1] = tostring(o == op) .. ',' .. tostring(o.isDone) .. ',' .. calls "
        "end))");
    EXPECT_EQ(Text("return early"), "false,0");
    ASSERT_TRUE(RunUntil("op.isDone"));
    EXPECT_EQ(Text("return table.concat(heard, '|')"), "true,true,1")
        << "the listener runs once, after the script's callback";
    EXPECT_EQ(Number("return op.progress"), 1);
    // A plain function is accepted here as well as a wrapped one.
    Run("op:AddCompleted(function(o) late = o.progress end)");
    EXPECT_EQ(Number("return late"), 1) << "a listener on a finished operation runs at once";

    struct Case {
        const char* what;
        const char* load;
    };
    // These loads have no asset or no function to call, but their operation must still complete,
    // or a script waiting for it would wait for ever.
    for (const Case& c : {
             Case{"a missing asset",
                  "Orvex.GResources.LoadAssetAsync('Data/Missing', "
                  "Orvex.AssetLoadCallbck(function() end))"},
             Case{"no callback", "Orvex.GResources.LoadAssetAsync('Data/Info', nil)"},
             Case{"an empty path", "Orvex.GResources.LoadAssetAsync('', function() end)"},
         }) {
        Run(std::string("op = ") + c.load);
        EXPECT_TRUE(RunUntil("op.isDone")) << c.what;
    }
    // Starts after the loads above, so that their own log lines are not counted. `op` is the last
    // of them and already done, so the failing listener runs inside the AddCompleted call.
    engine::LogCapture log;
    Run("op:AddCompleted(function() error('listener broke') end)");
    const auto errors = log.Texts(engine::LogLevel::Error);
    // An assertion, because front() must not be called on an empty list.
    ASSERT_EQ(errors.size(), 1u) << "logged, not raised";
    EXPECT_EQ(errors.front().rfind("AsyncOperation: a completed listener failed: ", 0), 0u);
    EXPECT_NE(errors.front().find("listener broke"), std::string::npos);
    // A nil listener is a mistake in the call itself and is raised to the script, while an error
    // inside a listener is only logged.
    EXPECT_EQ(ErrorOf("op:AddCompleted(nil)"), "AddCompleted: the listener is nil");
}

}  // namespace
}  // namespace Orvex::test
