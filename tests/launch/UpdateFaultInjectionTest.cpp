// The update killed at every step: a client updating from 1.0.2 to 1.0.3 gets SIGKILL right
// after the k-th step it logs ("update: ..." lines: the plan, each file fetched, the journal,
// each file moved or removed, the manifest, the version), for every k. After each kill a start
// without a server must run a complete version (1.0.2 or 1.0.3, never a mix), and a start with
// the server must then finish on 1.0.3. The kill follows the log line, not the clock, so every
// step of the sequence is reached.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/apps/ProcessRun.h"
#include "tests/launch/Lighttpd.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "TestKey-0123456789-abcdefghijklm";

void Spit(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

struct Killed {
    int steps = 0;          // update steps logged before the kill
    bool finished = false;  // the client ended on its own before the k-th step
};

class UpdateFaultInjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("orvex-update-kill-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "base");
    }
    void TearDown() override { fs::remove_all(root); }

    void Pack(const std::string& version, const std::vector<std::string>& modules,
              const fs::path& out) {
        const fs::path src = root / ("src-" + version);
        Spit(src / "orvex.settings", std::string("cipher_key = ") + kKey + "\n");
        std::string list = "return {";
        for (const std::string& m : modules) {
            Spit(src / "lua/game" / (m + ".lua"), "return '" + version + "'\n");
            list += "'game." + m + "',";
        }
        Spit(src / "lua/game/list.lua", list + "}\n");
        Spit(src / "lua/game/version.lua", "return '" + version + "'\n");
        Spit(src / "lua/Main.lua",
             "local list = require('game.list')\n"
             "function Main()\n"
             "  local v = require('game.version')\n"
             "  for _, name in ipairs(list) do\n"
             "    if require(name) ~= v then Orvex.Util.LogError('mixed: ' .. name) end\n"
             "  end\n"
             "  Orvex.Util.Log('running version ' .. v .. ' complete')\n"
             "  Engine.Application.Quit()\n"
             "end\n");
        Spit(src / "assets/data/info.txt", "info " + version);
        auto r = RunProgram("orvex-pack", {"--base-lua", (root / "base").string(), "--version",
                                           version, src.string(), out.string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    std::string Env(const std::string& server) const {
        return "env -u ORVEX_CRASH_APP_ID -u ORVEX_CIPHER_KEY -u ORVEX_UPDATE_PUBLIC_KEY "
               "ORVEX_UPDATE_MODE=true ORVEX_ALLOW_UNSIGNED_UPDATE=true "
               "ORVEX_UPDATE_PARALLEL_DOWNLOADS=2 ORVEX_RESOURCE_SERVER=" +
               server;
    }
    std::vector<std::string> Args() const {
        return {"run",         "--fast",
                "--frames",    "100000",
                "--log-level", "debug",
                "--platform",  "android",
                "--package",   (root / "pkg").string(),
                "--data",      (root / "data").string()};
    }

    // Runs the client with the server and kills it right after its `k`-th update step.
    Killed RunAndKill(const std::string& server, int k) {
        Killed result;
        const ProcessResult r =
            RunProgramWatching("orvex", Args(), Env(server), [&](const std::string& line) {
                return line.find("] update: ") == std::string::npos || ++result.steps < k;
            });
        result.finished = r.status != 128 + SIGKILL;
        return result;
    }

    static std::string Running(const ProcessResult& r) {
        EXPECT_EQ(r.err.find("[error] mixed: "), std::string::npos) << r.err;
        std::smatch m;
        static const std::regex line(R"(\[info\] running version (\S+) complete)");
        return std::regex_search(r.err, m, line) ? m[1].str() : "";
    }

    fs::path root;
};

TEST_F(UpdateFaultInjectionTest, EveryStartAfterAKillRunsAWholeVersion) {
    Pack("1.0.2", {"a", "b", "c", "old"}, root / "pkg");
    auto first = RunProgram("orvex", Args(), Env("http://127.0.0.1:9"));
    ASSERT_EQ(Running(first), "1.0.2") << first.err;
    fs::copy(root / "data", root / "installed", fs::copy_options::recursive);
    Pack("1.0.3", {"a", "b", "c", "new"}, root / "www/resources/tarvo");
    Lighttpd server(root / "www", root / "http");

    int points = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE("killed after update step " + std::to_string(k));
        fs::remove_all(root / "data");
        fs::copy(root / "installed", root / "data", fs::copy_options::recursive);
        const Killed killed = RunAndKill(server.Url(), k);
        if (killed.finished) break;  // the whole update has fewer steps than k
        ++points;
        auto offline = RunProgram("orvex", Args(), Env("http://127.0.0.1:9"));
        const std::string version = Running(offline);
        EXPECT_TRUE(version == "1.0.2" || version == "1.0.3") << offline.err;
        auto online = RunProgram("orvex", Args(), Env(server.Url()));
        EXPECT_EQ(Running(online), "1.0.3") << online.err;
        ASSERT_LT(k, 200) << "the update never ends";
    }
    // The plan, 6 files fetched, the journal, 6 moved, 2 removed, the manifest, the version
    // and the end: the count shows every step was reached.
    EXPECT_GE(points, 18);
    RecordProperty("kill_points", points);
}

}  // namespace
