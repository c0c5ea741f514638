// `orvex run --fast` is repeatable: the same package and arguments reach the same state at the
// same frame in every run, although bundle files open and (on Android) the package is read on
// other threads. The game logs the frame of each step it takes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Files.h"
#include "tests/apps/ProcessRun.h"

namespace fs = std::filesystem;

namespace {

using orvex_test::Spit;

constexpr const char* kKey = "TestKey-0123456789-abcdefghijklm";  // 32 characters

// Requests three assets (one with a dependency chain, one missing) and logs the frame of the
// request, of each answer and of a second request answered from the loaded record.
constexpr const char* kMain = R"(
local function at(what) Orvex.Util.Log("step " .. what .. " at frame " .. Engine.Time.frameCount()) end
function Main()
  at("main")
  for _, path in ipairs({"Chain/Top", "Data/Info", "Data/Missing"}) do
    Orvex.GResources.LoadAssetAsync(path, function(key, asset)
      at(key .. (asset and " loaded" or " absent"))
      if path == "Data/Info" then
        Orvex.GResources.LoadAssetAsync(path, function(k) at(k .. " again") end)
        at("after the second request")
      end
    end)
  end
  at("requested")
end
)";

class RepeatableRunTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("orvex-repeatable-" + std::to_string(std::random_device{}()));
        const fs::path src = root / "src";
        Spit(src / "orvex.settings",
             std::string("resource_server = http://127.0.0.1:9\ncipher_key = ") + kKey + "\n");
        Spit(src / "lua/Main.lua", kMain);
        for (int i = 1; i <= 8; ++i)
            Spit(src / ("lua/game/part" + std::to_string(i) + ".lua"),
                 "return " + std::to_string(i));
        // Top depends on Mid, which depends on Leaf: three bundle loads, one after the other.
        Spit(src / "assets/Chain/Leaf.txt", "leaf");
        Spit(src / "assets/Chain/Mid.prefab",
             "orvex-scene 1\nobject Mid\n  component UI.Sprite\n    atlas @Chain/Leaf\n");
        Spit(src / "assets/Chain/Top.prefab",
             "orvex-scene 1\nobject Top\n  component UI.Sprite\n    atlas @Chain/Mid\n");
        Spit(src / "assets/Data/Info.txt", "hello");
        fs::create_directories(src / "assets/GUI");
        fs::copy_file(fs::path(ORVEX_SOURCE_DIR) / "demo/assets/GUI/LaunchPanel.prefab",
                      src / "assets/GUI/LaunchPanel.prefab");
        fs::create_directories(root / "base");
        auto r = RunProgram("orvex-pack", {"--base-lua", (root / "base").string(), src.string(),
                                           (root / "pkg").string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    void TearDown() override { fs::remove_all(root); }

    // One first start on a fresh copy of the package (a desktop extracts into it) and a fresh
    // data directory: the lines the game logged, in order.
    std::vector<std::string> RunOnce(int n) {
        const fs::path run = root / ("run" + std::to_string(n));
        fs::create_directories(run);
        fs::copy(root / "pkg", run / "pkg", fs::copy_options::recursive);
        auto r =
            RunProgram("orvex",
                       {"run", "--fast", "--frames", "240", "--platform", GetParam(), "--package",
                        (run / "pkg").string(), "--data", (run / "data").string()},
                       "env -u ORVEX_CRASH_APP_ID -u ORVEX_CIPHER_KEY");
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> steps;
        std::istringstream in(r.err);
        for (std::string line; std::getline(in, line);)
            if (line.find("step ") != std::string::npos) steps.push_back(line);
        return steps;
    }

    fs::path root;
};

INSTANTIATE_TEST_SUITE_P(Platforms, RepeatableRunTest, ::testing::Values("desktop", "android"));

TEST_P(RepeatableRunTest, EveryRunReachesEachStepAtTheSameFrame) {
    const std::vector<std::string> first = RunOnce(0);
    ASSERT_EQ(first.size(), 7u) << ::testing::PrintToString(first);
    // Requests answer in a later frame; a loaded record answers inside the request.
    EXPECT_NE(first[0].find("step main at frame"), std::string::npos);
    EXPECT_NE(first[1].find("step requested at frame"), std::string::npos);
    const auto again = std::find_if(first.begin(), first.end(), [](const std::string& l) {
        return l.find("data/info.assetbundle again") != std::string::npos;
    });
    ASSERT_NE(again, first.end());
    EXPECT_NE((again + 1)->find("step after the second request"), std::string::npos);
    for (int run = 1; run < 4; ++run) EXPECT_EQ(RunOnce(run), first) << "run " << run;
}

}  // namespace
