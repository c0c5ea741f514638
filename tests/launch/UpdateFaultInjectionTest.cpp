// The update killed at every step, and driven through the faults of the field (a file that
// cannot be moved, files and directories that trade places, a server that stalls, drips or
// never ends a body, a damaged installed manifest): after each, and after the next start,
// exactly one whole version runs.
//
// The update killed at every step: a client updating from 1.0.2 to 1.0.3 gets SIGKILL right
// after the k-th step it logs ("update: ..." lines: the plan, each file fetched, the journal,
// each file moved or removed, the manifest, the version), for every k. After each kill a start
// without a server must run a complete version (1.0.2 or 1.0.3, never a mix), and a start with
// the server must then finish on 1.0.3. The kill follows the log line, not the clock, so every
// step of the sequence is reached.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/Files.h"
#include "tests/apps/ProcessRun.h"
#include "tests/launch/Lighttpd.h"
#include "tests/launch/SmallTmpfs.h"

namespace fs = std::filesystem;

namespace {

using orvex_test::Slurp;
using orvex_test::Spit;

constexpr const char* kKey = "TestKey-0123456789-abcdefghijklm";

// An HTTP server on 127.0.0.1 serving a directory, with one path served wrongly: headers and
// then nothing, a byte every 200 ms, or a chunked body that never ends.
class FaultyServer {
public:
    enum class Fault { Stall, Drip, Endless };

    FaultyServer(const fs::path& root, std::string faulty, Fault fault)
        : m_root(root), m_faulty(std::move(faulty)), m_fault(fault) {
        m_server.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            Serve(req.matches[1].str(), res);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("cannot bind");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Once it has answered, stopping it cannot hang (it listens).
        httplib::Client ready("127.0.0.1", m_port);
        if (!ready.Get("/")) throw std::runtime_error("the server does not answer");
    }
    ~FaultyServer() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stopping = true;
        }
        m_stop.notify_all();
        m_server.stop();
        m_thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int FaultyRequests() const { return m_faultyRequests.load(); }

private:
    // Waits `ms` or until the server stops; false when it stops.
    bool Pause(int ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        return !m_stop.wait_for(lock, std::chrono::milliseconds(ms),
                                [this] { return m_stopping.load(); });
    }
    void Serve(const std::string& path, httplib::Response& res) {
        const fs::path file = m_root / path;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            res.status = 404;
            return;
        }
        if (path != m_faulty) {
            res.set_content(Slurp(file), "application/octet-stream");
            return;
        }
        ++m_faultyRequests;
        const std::size_t size = fs::file_size(file);
        switch (m_fault) {
            case Fault::Stall:
                res.set_content_provider(size, "application/octet-stream",
                                         [this](std::size_t, std::size_t, httplib::DataSink&) {
                                             while (Pause(1000)) {
                                             }
                                             return false;
                                         });
                break;
            case Fault::Drip:
                res.set_content_provider(size, "application/octet-stream",
                                         [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                             return Pause(200) && sink.write("x", 1);
                                         });
                break;
            case Fault::Endless:
                res.set_chunked_content_provider(
                    "application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                        const std::string chunk(16384, 'x');
                        return !m_stopping.load() && sink.write(chunk.data(), chunk.size());
                    });
                break;
        }
    }

    fs::path m_root;
    std::string m_faulty;
    Fault m_fault;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_stop;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_faultyRequests{0};
};

// Writes `file` until the file system holding it has no room left.
void Fill(const fs::path& file) {
    ASSERT_TRUE(OnSmallTmpfs(file.parent_path())) << file << " is not on a small tmpfs";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string chunk(65536, 'f');
    for (std::size_t size : {chunk.size(), std::size_t{4096}, std::size_t{1}})
        while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::close(fd);
}

// Whether `path` could be made immutable (or mutable again): root on a file system that
// supports the flag.
bool Immutable(const fs::path& path, bool on) {
    const std::string cmd =
        std::string("chattr ") + (on ? "+i " : "-i ") + ShellQuote(path.string()) + " 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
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
              const fs::path& out, const std::map<std::string, std::string>& extra = {}) {
        const fs::path src = root / ("src-" + version);
        fs::remove_all(src);
        for (const auto& [path, text] : extra) Spit(src / path, text);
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
               "ORVEX_UPDATE_PARALLEL_DOWNLOADS=2 ORVEX_UPDATE_RETRY_PAUSE=0.05 "
               "ORVEX_UPDATE_MIN_SPEED=1000 ORVEX_UPDATE_MIN_SPEED_TIME=1 "
               "ORVEX_RESOURCE_SERVER=" +
               server;
    }
    static constexpr const char* kOffline = "http://127.0.0.1:9";

    // 1.0.2 installed, 1.0.3 served from www: the new version turns the file lua/game/x into
    // a directory (x/y.lua) and the directory lua/game/d into a file, besides changing,
    // adding and removing modules.
    void InstallTradingPlaces() {
        Pack("1.0.2", {"a", "b", "old", "d/z"}, root / "pkg", {{"lua/game/x", "x is a file"}});
        auto first = RunProgram("orvex", Args(), Env(kOffline));
        ASSERT_EQ(Running(first), "1.0.2") << first.err;
        Pack("1.0.3", {"a", "b", "new", "x/y"}, root / "www/resources/tarvo",
             {{"lua/game/d", "d is a file"}});
    }
    // One start against `server` and the next start without a server: the versions they ran.
    std::pair<std::string, std::string> StartAndStartAgain(const std::string& server,
                                                           ProcessResult* first = nullptr) {
        const ProcessResult r = RunProgram("orvex", Args(), Env(server));
        if (first) *first = r;
        const ProcessResult again = RunProgram("orvex", Args(), Env(kOffline));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(again.status, 0) << again.err;
        return {Running(r), Running(again)};
    }
    std::vector<std::string> Args(bool fast = true) const {
        std::vector<std::string> args = {"run",
                                         "--frames",
                                         "100000",
                                         "--log-level",
                                         "debug",
                                         "--platform",
                                         "android",
                                         "--package",
                                         (root / "pkg").string(),
                                         "--data",
                                         (root / "data").string()};
        if (fast) args.insert(args.begin() + 1, "--fast");
        return args;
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

TEST_F(UpdateFaultInjectionTest, FilesAndDirectoriesTradePlacesAndADamagedManifestIsHarmless) {
    InstallTradingPlaces();
    // Lines that name files outside the data directory, and one without a path.
    const fs::path victim = root / "victim.txt";
    Spit(victim, "the user's");
    const std::string md5(32, '0');
    std::ofstream(root / "data/files.dat", std::ios::app)
        << md5 << "|" << victim.string() << "|10\n"
        << md5 << "|../victim.txt|10\nnot a line\n";
    Lighttpd server(root / "www", root / "http");
    ProcessResult r;
    const auto [now, next] = StartAndStartAgain(server.Url(), &r);
    EXPECT_EQ(now, "1.0.3") << r.err;
    EXPECT_EQ(next, "1.0.3");
    EXPECT_EQ(Slurp(victim), "the user's");
    EXPECT_NE(r.err.find("2 lines of the installed files.dat name no file inside the data"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_regular_file(root / "data/lua/game/d"));
    EXPECT_TRUE(fs::is_regular_file(root / "data/lua/game/x/y.lua"));
}

TEST_F(UpdateFaultInjectionTest, FaultsOfTheCommitAndOfTheServerLeaveTheOldVersionWhole) {
    InstallTradingPlaces();
    fs::copy(root / "data", root / "installed", fs::copy_options::recursive);
    using Fault = FaultyServer::Fault;
    struct Case {
        const char* name;
        std::optional<Fault> server;  // lua/game/a.lua served wrongly
        std::string inTheWay;         // a file of the game's where the update needs room
        std::string immutable;        // an installed file that cannot be moved
        const char* logged;
    } cases[] = {
        {"a stalled server", Fault::Stall, "", "", "a.lua cannot be downloaded after 3 tries"},
        {"a dripping server", Fault::Drip, "", "", "a.lua cannot be downloaded after 3 tries"},
        {"an endless body", Fault::Endless, "", "", "bytes expected"},
        {"a directory the update cannot clear",
         {},
         "lua/game/d/notes.txt",
         "",
         "is a directory holding lua/game/d/notes.txt"},
        {"a file that cannot be moved", {}, "", "lua/game/b.lua", "the update to 1.0.3 is undone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "data");
        fs::copy(root / "installed", root / "data", fs::copy_options::recursive);
        if (!c.inTheWay.empty()) Spit(root / "data" / c.inTheWay, "the game's");
        if (!c.immutable.empty() && !Immutable(root / "data" / c.immutable, true)) {
            std::cout << "[ SKIPPED  ] " << c.name << ": chattr +i is not available here\n";
            continue;
        }
        ProcessResult r;
        std::pair<std::string, std::string> versions;
        if (c.server) {
            FaultyServer faulty(root / "www", "resources/tarvo/lua/game/a.lua", *c.server);
            versions = StartAndStartAgain(faulty.Url(), &r);
            EXPECT_EQ(faulty.FaultyRequests(), 3);
        } else {
            Lighttpd server(root / "www", root / "http");
            versions = StartAndStartAgain(server.Url(), &r);
        }
        if (!c.immutable.empty()) Immutable(root / "data" / c.immutable, false);
        EXPECT_EQ(versions.first, "1.0.2") << r.err;
        EXPECT_EQ(versions.second, "1.0.2");
        EXPECT_NE(r.err.find(c.logged), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("AppView: UpdateMessage 游戏内容更新失败!!!"), std::string::npos);
        // Nothing the failed update fetched is left half.
        for (const auto& entry : fs::recursive_directory_iterator(root / "data"))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        // Once the fault is gone the update goes through.
        if (!c.inTheWay.empty()) fs::remove(root / "data" / c.inTheWay);
        Lighttpd server(root / "www", root / "http2");
        EXPECT_EQ(StartAndStartAgain(server.Url()),
                  std::make_pair(std::string("1.0.3"), std::string("1.0.3")));
    }
}

TEST_F(UpdateFaultInjectionTest, ARollForwardThatFailsAtTheNextStartIsUndone) {
    InstallTradingPlaces();
    fs::copy(root / "data", root / "installed", fs::copy_options::recursive);
    Lighttpd server(root / "www", root / "http");
    int undone = 0;
    // Killed right after the journal; where the kill lands in the swap varies.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        fs::remove_all(root / "data");
        fs::copy(root / "installed", root / "data", fs::copy_options::recursive);
        RunProgramWatching("orvex", Args(), Env(server.Url()), [](const std::string& line) {
            return line.find("update: journal committed") == std::string::npos;
        });
        if (!Immutable(root / "data/version.dat", true))
            GTEST_SKIP() << "chattr +i is not available here";
        const ProcessResult next = RunProgram("orvex", Args(), Env(kOffline));
        Immutable(root / "data/version.dat", false);
        const std::string version = Running(next);
        if (next.err.find("Finishing the interrupted update to 1.0.3") != std::string::npos) {
            EXPECT_NE(next.err.find("the update to 1.0.3 is undone"), std::string::npos)
                << next.err;
            EXPECT_EQ(version, "1.0.2") << next.err;
            ++undone;
        } else {
            EXPECT_EQ(version, "1.0.3") << next.err;  // the kill came after the swap
        }
        EXPECT_EQ(StartAndStartAgain(server.Url()),
                  std::make_pair(std::string("1.0.3"), std::string("1.0.3")));
    }
    EXPECT_GT(undone, 0) << "no kill came before the end of the swap";
}

TEST_F(UpdateFaultInjectionTest, ADiskThatFillsUpDuringTheDownloadsLeavesTheOldVersionWhole) {
    // The data directory on a small file system of its own, mounted where only this thread and
    // the clients it starts see it.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace here";
    Pack("1.0.2", {"a", "b", "old"}, root / "pkg");
    ASSERT_EQ(Running(RunProgram("orvex", Args(), Env(kOffline))), "1.0.2");
    fs::rename(root / "data", root / "installed");
    std::mt19937 random(7);
    std::string big(1 << 20, '\0');
    for (char& c : big) c = static_cast<char>('a' + random() % 26);
    Pack("1.0.3", {"a", "b", "new"}, root / "www/resources/tarvo", {{"assets/data/big.txt", big}});
    fs::create_directories(root / "data");
    const std::string size = "size=" + std::to_string(8 << 20);
    ASSERT_EQ(::mount("orvex-test", (root / "data").c_str(), "tmpfs", 0, size.c_str()), 0);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{root / "data"};
    fs::copy(root / "installed", root / "data", fs::copy_options::recursive);

    // Slow enough that the disk is surely full before the big file is in.
    Lighttpd server(root / "www", root / "http", true, 256);
    const fs::path filler = root / "data/filler";
    bool filled = false;
    // Frames at the real clock's pace: a fast run would wait for the whole transfer first.
    const ProcessResult r =
        RunProgramWatching("orvex", Args(false), Env(server.Url()), [&](const std::string& line) {
            if (!filled && line.find("AppView: UpdateProgress ") != std::string::npos) {
                Fill(filler);
                filled = true;
            }
            return true;
        });
    ASSERT_TRUE(filled) << r.err;
    EXPECT_EQ(Running(r), "1.0.2") << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    // Which file runs out of room first depends on how the transfers interleave with the fill.
    EXPECT_NE(r.err.find(" cannot be downloaded after 3 tries"), std::string::npos) << r.err;
    for (const auto& entry : fs::recursive_directory_iterator(root / "data"))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    // The next start, on the disk still full, runs the old version whole; once there is room
    // the update goes through.
    EXPECT_EQ(Running(RunProgram("orvex", Args(), Env(kOffline))), "1.0.2");
    fs::remove(filler);
    server.Restart(root / "http2");
    EXPECT_EQ(StartAndStartAgain(server.Url()),
              std::make_pair(std::string("1.0.3"), std::string("1.0.3")));
}

}  // namespace
