// The launch end to end: packages made by orvex-pack in temporary directories, run with
// `orvex run --fast` on both platforms. The launch view logs every message it receives at
// debug level ("AppView: <name> <body>"), which is the sequence asserted here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/AppSettings.h"
#include "src/core/Value.h"
#include "src/launch/LaunchFiles.h"
#include "src/util/Util.h"
#include "tests/Files.h"
#include "tests/apps/ProcessRun.h"

namespace fs = std::filesystem;

namespace {

using orvex_test::Slurp;
using orvex_test::Spit;

// Used both in the package's settings and in this process, so that the test can decrypt what the
// launched program wrote.
constexpr const char* kKey = "TestKey-0123456789-abcdefghijklm";  // 32 characters
constexpr const char* kLoading = "游戏加载...";
constexpr const char* kExtracting = "游戏加载中，不会消耗额外流量...";
constexpr const char* kChecking = "正在校对游戏版本...";

// The test parameter. The flag decides the command line in Run and the directory that Sandbox
// returns.
struct Platform {
    const char* name;
    bool android;
};

// Gives each instance a readable suffix in place of an index; gtest accepts only letters, digits
// and underscores here.
std::string PlatformName(const ::testing::TestParamInfo<Platform>& p) {
    return p.param.name;
}

// Each test calls Source, Pack and Run in that order and then checks the child's error output and
// the files it left. Damage to a package is done between Pack and Run, because the packer would
// otherwise write a manifest that matches the damaged state.
class LaunchEndToEndTest : public ::testing::TestWithParam<Platform> {
protected:
    void SetUp() override {
        // A random suffix keeps tests that run at the same time, in separate processes, out of
        // each other's directories.
        root = fs::temp_directory_path() /
               ("orvex-launch-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "base");
        // Decrypt is called in this process too, so the key the package carries has to be current
        // here as well.
        settings = engine::AppSettings::Parse(std::string("cipher_key = ") + kKey + "\n", "test");
        engine::AppSettings::SetCurrent(&settings);
    }
    void TearDown() override {
        // Cleared before the fixture, which owns the settings object, is destroyed; otherwise the
        // current pointer would dangle.
        engine::AppSettings::SetCurrent(nullptr);
        fs::remove_all(root);
    }

    // A game source tree with `scripts` script files (Main.lua first) and the launch panel.
    // `main` replaces the text of Main.lua when given.
    void Source(int scripts, bool withPanel = true, const std::string& main = "",
                const std::string& moreSettings = "") {
        fs::path src = root / "src";
        Spit(src / "orvex.settings",
             std::string("resource_server = http://127.0.0.1:9\ncipher_key = ") + kKey + "\n" +
                 moreSettings);
        // Script 0 is Main.lua and the others are numbered from 1, so three scripts are Main.lua,
        // game/part1.lua and game/part2.lua. Zero scripts writes no lua directory at all.
        for (int i = 0; i < scripts; ++i)
            Spit(src / "lua" /
                     (i == 0 ? std::string("Main.lua") : "game/part" + std::to_string(i) + ".lua"),
                 i == 0 && !main.empty()
                     ? main
                     : "-- script " + std::to_string(i) + "\nfunction Main() end\n");
        if (withPanel) {
            fs::create_directories(src / "assets/GUI");
            fs::copy_file(fs::path(ORVEX_SOURCE_DIR) / "demo/assets/GUI/LaunchPanel.prefab",
                          src / "assets/GUI/LaunchPanel.prefab");
        }
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so a later failure in
    // the same test may be a consequence of this one.
    void Pack() {
        auto r = RunProgram("orvex-pack", {"--base-lua", (root / "base").string(),
                                           (root / "src").string(), (root / "pkg").string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    ProcessResult Run() {
        // The data directory is passed on both platforms, though on a desktop the extraction works
        // in the package. The two variables are removed from the child's environment so that the
        // shell running the tests cannot change the outcome.
        std::vector<std::string> args = {"run",         "--fast",
                                         "--frames",    "20000",
                                         "--log-level", "debug",
                                         "--package",   (root / "pkg").string(),
                                         "--data",      (root / "data").string()};
        if (GetParam().android) args.insert(args.end(), {"--platform", "android"});
        return RunProgram("orvex", args, "env -u ORVEX_CRASH_APP_ID -u ORVEX_CIPHER_KEY");
    }
    // Where the extraction writes: the data directory on Android, the package itself elsewhere.
    fs::path Sandbox() const { return GetParam().android ? root / "data" : root / "pkg"; }

    // Picks the launch view's messages out of the error output in order. The prefix is 17
    // characters long, so "[debug] AppView: UpdateSlider 0" becomes "UpdateSlider 0".
    static std::vector<std::string> Messages(const std::string& err) {
        std::vector<std::string> out;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("[debug] AppView: ", 0) == 0) out.push_back(line.substr(17));
        return out;
    }
    // The full sequence for a manifest with n scripts: two opening messages, a text and a slider
    // value per script, and two closing messages. Three scripts give 2 + 6 + 2 = 10 entries; zero
    // scripts give 4, and the loop with its division by n is never entered.
    static std::vector<std::string> Expected(int n) {
        std::vector<std::string> out = {std::string("UpdateMessage ") + kLoading, "UpdateSlider 0"};
        for (int i = 1; i <= n; ++i) {
            out.push_back(std::string("UpdateMessage ") + kExtracting);
            out.push_back("UpdateSlider " +
                          Orvex::Value(static_cast<float>(i) / static_cast<float>(n)).ToString());
        }
        out.push_back(std::string("UpdateMessage ") + kChecking);
        out.push_back("UpdateSlider 1");
        return out;
    }

    fs::path root;
    engine::AppSettings settings;
};

INSTANTIATE_TEST_SUITE_P(Platforms, LaunchEndToEndTest,
                         ::testing::Values(Platform{"desktop", false}, Platform{"android", true}),
                         PlatformName);

TEST_P(LaunchEndToEndTest, FirstStartExtractsWithTheExactMessagesAndSecondStartSendsNone) {
    Source(3);
    Pack();
    // Read before the first run: on a desktop the program writes into this same directory, so a
    // later read could not show that something had changed.
    const std::string packagedManifest = Slurp(root / "pkg/files.dat");
    const std::string packagedMain = Slurp(root / "pkg/lua/Main.lua");

    auto first = Run();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(Messages(first.err), Expected(3)) << first.err;
    EXPECT_NE(first.err.find("[info] launch screen: "), std::string::npos) << first.err;

    // The version is stored encrypted, so the test checks the stored length and then the decrypted
    // text.
    const std::string version = Slurp(Sandbox() / "version.dat");
    EXPECT_EQ(version.size(), 24u);
    EXPECT_EQ(Orvex::Util::Decrypt(version), "1.0.2");
    EXPECT_EQ(Slurp(Sandbox() / "files.dat"), packagedManifest);
    EXPECT_EQ(Slurp(Sandbox() / "original.dat"), packagedManifest);
    EXPECT_EQ(Slurp(Sandbox() / "lua/Main.lua"), packagedMain);
    EXPECT_TRUE(fs::exists(Sandbox() / "lua/game/part2.lua"));
    // On a desktop the package is its own data directory: nothing of it may be lost.
    EXPECT_EQ(Slurp(root / "pkg/files.dat"), packagedManifest);
    EXPECT_EQ(Slurp(root / "pkg/lua/Main.lua"), packagedMain);
    EXPECT_NE(first.err.find("[info] ~GameManager was destroyed"), std::string::npos);

    // Same package and same data as the first run. The state the first start left behind must be
    // enough to skip the extraction and all its messages.
    auto second = Run();
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Messages(second.err).empty()) << second.err;
}

// A game in English sets the launch texts in its settings: its first start shows them, and the
// texts it did not set stay the defaults.
TEST_P(LaunchEndToEndTest, AnEnglishGamesFirstStartShowsItsOwnLaunchTexts) {
    Source(2, true, "",
           "launch_text_loading = Loading...\n"
           "launch_text_extracting = Unpacking the game, no data is used...\n");
    Pack();
    auto first = Run();
    ASSERT_EQ(first.status, 0) << first.err;
    // What the launch code sends stays the default; what the panel shows is the game's.
    EXPECT_EQ(Messages(first.err), Expected(2)) << first.err;
    std::vector<std::string> shown;
    std::istringstream in(first.err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[info] launch screen: ", 0) == 0) shown.push_back(line.substr(22));
    ASSERT_FALSE(shown.empty()) << first.err;
    // Only the start is compared, since a logged line may go on after the text.
    EXPECT_EQ(shown.front().rfind("Loading...", 0), 0u) << shown.front();
    // The extraction's text may come and go within a frame: whenever it shows, it is the game's.
    for (const std::string& s : shown) {
        EXPECT_EQ(s.find(kLoading), std::string::npos) << s;
        EXPECT_EQ(s.find(kExtracting), std::string::npos) << s;
    }
    // Not set: the default.
    EXPECT_NE(std::find_if(shown.begin(), shown.end(),
                           [](const std::string& s) { return s.rfind(kChecking, 0) == 0; }),
              shown.end())
        << first.err;
}

TEST_P(LaunchEndToEndTest, MainRunsAfterTheLastLaunchMessageAndRemovesTheLaunchScreen) {
    // Main logs through the registration and removes the launch screen: its line comes after
    // the last launch message (the script start waits two frame ends after it) and before the
    // launch view's removal, once.
    Source(2, true,
           "function Main()\n"
           "  Orvex.Util.Log('Main started at frame ' .. Engine.Time.frameCount())\n"
           "  Orvex.LuaHelper.GetGameManager():DestroyLaunch()\n"
           "end\n");
    Pack();
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t checked = r.err.find(std::string("[debug] AppView: UpdateSlider 1"));
    const std::size_t main = r.err.find("[info] Main started at frame ");
    const std::size_t destroyed = r.err.find("[debug] AppView: DestroyLaunch");
    ASSERT_NE(checked, std::string::npos) << r.err;
    ASSERT_NE(main, std::string::npos) << r.err;
    ASSERT_NE(destroyed, std::string::npos) << r.err;
    EXPECT_LT(checked, main);
    EXPECT_LT(main, destroyed);
    // The search resumes one character after the first hit, so any further match would be a second
    // start of Main.
    EXPECT_EQ(r.err.find("[info] Main started at frame ", main + 1), std::string::npos)
        << "Main ran twice";
}

TEST_P(LaunchEndToEndTest, AManifestWithoutScriptsGoesStraightToTheVersion) {
    // No scripts means no extraction steps, but the manifest itself still has content and is
    // accepted; compare the empty manifest further down, which is reported as damaged.
    Source(0);
    Pack();
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    // Then the scripts cannot start: there is no Main.lua, which the screen says.
    std::vector<std::string> expected = Expected(0);
    // The fifth and last message, after the four that Expected(0) gives. The version file is still
    // written, because the extraction itself succeeded.
    expected.push_back(std::string("UpdateMessage ") + Orvex::ExtractError::kScriptsFailed);
    EXPECT_EQ(Messages(r.err), expected) << r.err;
    EXPECT_EQ(Orvex::Util::Decrypt(Slurp(Sandbox() / "version.dat")), "1.0.2");
}

TEST_P(LaunchEndToEndTest, ACorruptVersionFileIsWarnedAboutAndExtractedAgain) {
    Source(2);
    Pack();
    ASSERT_EQ(Run().status, 0);
    // The first run left a complete extraction, so the version file is the only thing wrong. An
    // unreadable one must count as no version: the whole sequence is sent again and a readable
    // file replaces it.
    Spit(Sandbox() / "version.dat", "not base64 at all!");
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[warning] \"version.dat\" cannot be read ("), std::string::npos) << r.err;
    EXPECT_EQ(Messages(r.err), Expected(2)) << r.err;
    EXPECT_EQ(Orvex::Util::Decrypt(Slurp(Sandbox() / "version.dat")), "1.0.2");
}

TEST_P(LaunchEndToEndTest, AnUnsafeManifestLineStopsBeforeAnythingIsWritten) {
    Source(2);
    Pack();
    const std::string bad = "00|../escaped/lua/evil.lua|3";
    // The bad line goes last, behind valid script lines. If lines were checked one at a time while
    // copying, the valid scripts would already be on disk when this one is refused.
    Spit(root / "pkg/files.dat", Slurp(root / "pkg/files.dat") + bad + "\r\n");
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    // The packed manifest has five lines here, so the added one is the sixth. Packing another file
    // in Source would move this number.
    EXPECT_NE(r.err.find("[error] The extraction failed: files.dat line 6 has an unsafe path: \"" +
                         bad + "\""),
              std::string::npos)
        << r.err;
    const std::vector<std::string> shown = Messages(r.err);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string("UpdateMessage ") + Orvex::ExtractError::kBadManifest);
    EXPECT_FALSE(fs::exists(Sandbox() / "version.dat"));
    // Joined to the sandbox, the path in the bad line would land in a directory beside it, so that
    // is where a stray file would show up.
    EXPECT_FALSE(fs::exists(Sandbox().parent_path() / "escaped"));
    // On a desktop the sandbox is the package, whose own lua directory is there from the start;
    // only on Android does its absence prove that nothing was copied.
    if (GetParam().android) {
        EXPECT_FALSE(fs::exists(Sandbox() / "lua"));
    }
}

TEST_P(LaunchEndToEndTest, AFailedPackagedReadIsShownAndLoggedWithItsPath) {
    Source(3);
    Pack();
    // The manifest still lists this script, so the extraction gets as far as reading it and fails
    // there.
    fs::remove(root / "pkg/lua/game/part1.lua");
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string missing = (root / "pkg/lua/game/part1.lua").string();
    EXPECT_NE(r.err.find("[error] The extraction failed: Cannot read " + missing),
              std::string::npos)
        << r.err;
    const std::vector<std::string> shown = Messages(r.err);
    ASSERT_FALSE(shown.empty());
    // Only the last message is fixed: progress for scripts copied before the failure may come
    // ahead of it.
    EXPECT_EQ(shown.back(), std::string("UpdateMessage ") + Orvex::ExtractError::kReadFailed);
    // Without a version file, a broken extraction is not taken for a finished one.
    EXPECT_FALSE(fs::exists(Sandbox() / "version.dat"));
}

TEST_P(LaunchEndToEndTest, AMissingLaunchPanelIsLoggedAndTheStartGoesOn) {
    // Packed without the panel. The launch view receives its messages all the same, so the
    // sequence is the full one for a single script.
    Source(1, false);
    Pack();
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[error] The launch panel \"GUI/LaunchPanel\" cannot be shown ("),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Messages(r.err), Expected(1)) << r.err;
    EXPECT_TRUE(fs::exists(Sandbox() / "version.dat"));
}

TEST_P(LaunchEndToEndTest, AnEmptyManifestIsDamagedAndWritesNothing) {
    Source(1);
    Pack();
    // An empty file has no lines at all, which is treated as damage and not as a package with
    // nothing to extract.
    Spit(root / "pkg/files.dat", "");
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[error] The extraction failed: files.dat is empty"), std::string::npos)
        << r.err;
    const std::vector<std::string> shown = Messages(r.err);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::string("UpdateMessage ") + Orvex::ExtractError::kBadManifest);
    EXPECT_FALSE(fs::exists(Sandbox() / "version.dat"));
    EXPECT_FALSE(fs::exists(Sandbox() / "original.dat"));
}

// Both cases extract without trouble and fail only when the scripts start, so the failure text has
// to follow the closing messages. Otherwise the screen would stay on the full bar.
TEST_P(LaunchEndToEndTest, ScriptsThatCannotStartAreShownNotLeftAtFullBar) {
    struct Case {
        const char* name;
        std::string main;  // "" removes Main.lua from the package
        const char* logged;
    } cases[] = {
        {"no Main.lua", "", "[error] The scripts cannot start: "},
        {"Main fails", "function Main() error('boom') end\n", "boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case needs a first start of its own. The version file lies in the package or
        // in the data directory, depending on the platform, so both are removed.
        fs::remove_all(root / "pkg");
        fs::remove_all(root / "data");
        fs::remove_all(root / "src");
        // The placeholder only has to be non-empty: an empty text would make Source write its
        // default Main.lua, and the file is deleted after packing anyway.
        Source(2, true, c.main.empty() ? std::string("-- replaced") : c.main);
        Pack();
        if (c.main.empty()) {
            // Deleting the file alone would end in the read failure tested above, since the
            // manifest would still ask for it; its line has to go as well.
            fs::remove(root / "pkg/lua/Main.lua");
            // The manifest no longer lists it: the package is whole but has no main script.
            std::string manifest = Slurp(root / "pkg/files.dat"), kept;
            std::istringstream in(manifest);
            for (std::string line; std::getline(in, line);)
                if (line.find("|lua/Main.lua|") == std::string::npos) kept += line + "\n";
            Spit(root / "pkg/files.dat", kept);
        }
        auto r = Run();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(c.logged), std::string::npos) << r.err;
        const std::vector<std::string> shown = Messages(r.err);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), std::string("UpdateMessage ") + Orvex::ExtractError::kScriptsFailed)
            << r.err;
    }
}

// Unlike the failures above, which exit with status 0 and show a text, this one stops with status
// 1 before the launch view receives any message.
TEST_P(LaunchEndToEndTest, AMissingOrMalformedCipherKeyStopsTheStartNamingTheSetting) {
    for (const std::string& settingsText :
         {std::string("resource_server = http://127.0.0.1:9\n"),
          std::string("resource_server = http://127.0.0.1:9\ncipher_key = short\n")}) {
        fs::remove_all(root / "src");
        Source(1);
        // Overwrites the valid settings that Source has just written; it must happen before Pack
        // for the package to carry them.
        Spit(root / "src/orvex.settings", settingsText);
        Pack();
        auto r = Run();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("[error] The setting \"cipher_key\" "), std::string::npos) << r.err;
        EXPECT_TRUE(Messages(r.err).empty()) << "the start went on: " << r.err;
        EXPECT_FALSE(fs::exists(root / "data/lua"));
    }
}

// On a device only: there the scripts live apart from the package, so deleting them is a state
// a player can reach; on a desktop it would delete the package's own scripts.
class LaunchAndroidOnlyTest : public LaunchEndToEndTest {};
// Tests of the base fixture are not repeated here: gtest runs a parameterized test only for the
// suite it was declared with.
INSTANTIATE_TEST_SUITE_P(Android, LaunchAndroidOnlyTest,
                         ::testing::Values(Platform{"android", true}), PlatformName);

TEST_P(LaunchAndroidOnlyTest, DeletingOnlyTheScriptDirectoryExtractsAgain) {
    Source(2);
    Pack();
    ASSERT_EQ(Run().status, 0);
    // The version file and the manifests stay, so the launch has to notice the missing scripts
    // themselves. It then extracts everything, not just a part.
    fs::remove_all(Sandbox() / "lua");
    auto r = Run();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Messages(r.err), Expected(2)) << r.err;
    EXPECT_TRUE(fs::exists(Sandbox() / "lua/Main.lua"));
}

}  // namespace
