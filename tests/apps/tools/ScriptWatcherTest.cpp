// The watcher behind `orvex run --watch`: a changed script under the source tree is copied into
// the directory the runtime runs from and reloaded in the running host.

#include <fstream>

#include "apps/tools/ScriptWatcher.h"
#include "tests/script/ScriptHostSupport.h"

namespace Orvex::test {
namespace {

constexpr const char* kVersion1 = "local M = { version = 1 } return M";
constexpr const char* kVersion2 = "local M = { version = 2 } return M";

class ScriptWatcherTest : public ScriptHostTest {
protected:
    void SetUp() override {
        ScriptHostTest::SetUp();
        WriteScript("game/mod.lua", kVersion1);
        Start("function Main() mod = require 'game.mod' end");
    }
    double LoadedVersion() { return Number("return package.loaded['game.mod'].version"); }
};

TEST_F(ScriptWatcherTest, TheWatcherCopiesAChangedScriptInAndReloadsItInTheNextFrame) {
    const auto source = dir / "source";
    std::filesystem::create_directories(source / "lua" / "game");
    auto& watcher = host->AddComponent<tools::ScriptWatcher>();
    watcher.Watch(source);
    std::ofstream(source / "lua" / "game" / "mod.lua") << kVersion2;
    std::ofstream(source / "lua" / "notes.txt") << "not a script";
    Frames(1);
    EXPECT_EQ(LoadedVersion(), 2);
    std::ifstream copied(dir / "lua" / "game" / "mod.lua");
    std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, kVersion2);
    EXPECT_FALSE(std::filesystem::exists(dir / "lua" / "notes.txt"));
    EXPECT_THROW(host->AddComponent<tools::ScriptWatcher>().Watch(dir / "missing"),
                 std::runtime_error);
}

}  // namespace
}  // namespace Orvex::test
