// Reloading a module in the running runtime.

#include "ScriptHostSupport.h"
#include "src/script/ScriptReloader.h"

namespace Orvex::test {
namespace {

// Swaps the code of a Lua module while the runtime keeps running. Main requires the first version,
// so package.loaded holds it; a reload then either puts the new module there and calls its
// OnReload, or leaves the entry alone. LoadedVersion reads that entry, so 1 or 2 tells which
// happened. The watcher test reaches the same result from a changed file on disk, after one frame.
constexpr const char* kVersion1 = "local M = { version = 1 } return M";
constexpr const char* kVersion2 =
    "local M = { version = 2 } function M.OnReload(self) reloads = (reloads or 0) + 1 "
    "seen = self.version end return M";

class ScriptReloaderTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        // Written before Start, because Main requires the module as the host starts.
        WriteScript("game/mod.lua", kVersion1);
        Start("function Main() mod = require 'game.mod' end");
    }
    double LoadedVersion() { return Number("return package.loaded['game.mod'].version"); }
};

TEST_F(ScriptReloaderTest, ModuleNamesFollowRequire) {
    EXPECT_EQ(ScriptReloader::ModuleName("game/mod.lua"), "game.mod");
    EXPECT_EQ(ScriptReloader::ModuleName("Main.lua"), "Main");
    // An empty name means that the path is no module: another extension, or nothing before ".lua".
    EXPECT_EQ(ScriptReloader::ModuleName("ui/atlas.png"), "");
    EXPECT_EQ(ScriptReloader::ModuleName(".lua"), "");
}

TEST_F(ScriptReloaderTest, ANewVersionReplacesTheLoadedModuleAndHearsOnReload) {
    engine::LogCapture log;
    EXPECT_EQ(ScriptReloader::Reload(*lua->State(), "game.mod", kVersion2, "game/mod.lua"),
              ScriptReloader::Outcome::Reloaded);
    EXPECT_EQ(LoadedVersion(), 2);
    EXPECT_EQ(Number("return reloads"), 1);
    EXPECT_EQ(Number("return seen"), 2);
    EXPECT_TRUE(Bool("return require('game.mod') == package.loaded['game.mod']"));
    EXPECT_TRUE(log.Contains("watch: reloaded game.mod"));
}

TEST_F(ScriptReloaderTest, ABrokenVersionKeepsTheOldModuleAndSaysWhy) {
    struct Case {
        const char* text;
        const char* expectedInError;
    };
    // The first text does not compile, and its error carries the path passed to Reload; the second
    // compiles and fails when it runs.
    for (const Case& c :
         {Case{"local M = { version = ", "game/mod.lua:1:"}, Case{"error('boom')", "boom"}}) {
        SCOPED_TRACE(c.text);
        engine::LogCapture log;
        EXPECT_EQ(ScriptReloader::Reload(*lua->State(), "game.mod", c.text, "game/mod.lua"),
                  ScriptReloader::Outcome::Failed);
        EXPECT_EQ(LoadedVersion(), 1);
        const auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("watch: game.mod keeps its old code: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.expectedInError), std::string::npos) << errors[0];
    }
    // Main never required game.other, so there is nothing to replace.
    EXPECT_EQ(ScriptReloader::Reload(*lua->State(), "game.other", kVersion2, "game/other.lua"),
              ScriptReloader::Outcome::NotLoaded);
}

}  // namespace
}  // namespace Orvex::test
