// The remote update end to end: packages and update sets made by orvex-pack, served by a real
// lighttpd on a loopback port, installed and updated by `orvex run --fast --platform android`.
// Each script of the test game returns its version; Main checks that every script it needs is
// of the same version and logs "running version X complete", then quits.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "src/launch/UpdateTexts.h"
#include "tests/Files.h"
#include "tests/apps/ProcessRun.h"
#include "tests/launch/Lighttpd.h"

namespace fs = std::filesystem;

namespace {

using orvex_test::Slurp;
using orvex_test::Spit;

// Runs the packer and the client as separate processes and judges them by exit status, log lines,
// installed files and the server's access log. A test first installs 1.0.2 and packs an update set
// into the directory to be served, may then alter that set, and starts the server and the client.
// All of them work below one temporary root, and the platform field decides both the client's
// arguments and where the installed files are looked for. The access log is read after the server
// has stopped, since it is complete only then.
constexpr const char* kKey = "TestKey-0123456789-abcdefghijklm";  // 32 characters

// Writes a fresh Ed25519 private key as PEM.
void MakeKey(const fs::path& file) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(key, nullptr);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // No cipher and no passphrase: the key is written in clear, so the packer can load it without
    // asking.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    EVP_PKEY_free(key);
}

// The contents of one version of the test game; Pack turns it into a source tree and then into a
// package or an update set.
struct Game {
    std::string version;
    std::vector<std::string> modules;          // game.<name>, each returning the version
    std::map<std::string, std::string> texts;  // assets/data/<name>.txt -> content
};

class UpdateEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("orvex-update-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "base");
        MakeKey(root / "signing.pem");
        // A valid key that the client is not told about, for the set that must fail verification.
        MakeKey(root / "other.pem");
        auto r = RunProgram("orvex-pack", {"--public-key", (root / "signing.pem").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        // The line feed is cut off because the key goes into the command prefix built by Env,
        // where it would split the command.
        publicKey = r.out.substr(0, r.out.find('\n'));
    }
    void TearDown() override { fs::remove_all(root); }

    static Game Version102() {
        return {"1.0.2", {"a", "b", "old"}, {{"info", "info 1.0.2"}, {"gone", "gone"}}};
    }
    // Compared with 1.0.2, "old" and "gone" disappear, "new" and "extra" appear, and "a", "b" and
    // "info" change, so one update covers removal, addition and change.
    static Game Version103() {
        return {"1.0.3", {"a", "b", "new"}, {{"info", "info 1.0.3"}, {"extra", "extra"}}};
    }

    // Packs `game` into `out` as version game.version, signed with `key` when given.
    void Pack(const Game& game, const fs::path& out, const std::string& key = "signing.pem") {
        const fs::path src = root / ("src-" + game.version);
        // The same version may be packed twice in a test; without this, modules of the earlier
        // pack would stay in the tree and be packed again.
        fs::remove_all(src);
        Spit(src / "orvex.settings", std::string("cipher_key = ") + kKey + "\n");
        std::string list = "return {";
        for (const std::string& m : game.modules) {
            Spit(src / "lua/game" / (m + ".lua"), "return '" + game.version + "'\n");
            // For 1.0.2 the file becomes return {'game.a','game.b','game.old',}; Lua accepts the
            // comma at the end.
            list += "'game." + m + "',";
        }
        Spit(src / "lua/game/version.lua", "return '" + game.version + "'\n");
        Spit(src / "lua/game/list.lua", list + "}\n");
        // The list comes from one file and the version from another, so a half-applied update
        // shows up: a new version.lua beside an old a.lua logs "mixed", and a listed module that
        // was not installed makes require fail before the "complete" line.
        Spit(src / "lua/Main.lua",
             "local list = require('game.list')\n"
             "function Main()\n"
             "  local v = require('game.version')\n"
             "  for _, name in ipairs(list) do\n"
             "    local got = require(name)\n"
             "    if got ~= v then\n"
             "      Orvex.Util.LogError('mixed: ' .. name .. ' is ' .. tostring(got) .. ' in ' .. "
             "v)\n"
             "    end\n"
             "  end\n"
             "  Orvex.Util.Log('running version ' .. v .. ' complete')\n"
             "  Engine.Application.Quit()\n"
             "end\n");
        for (const auto& [name, text] : game.texts)
            Spit(src / "assets/data" / (name + ".txt"), text);
        fs::create_directories(src / "assets/GUI");
        // The same panel goes into every version, which gives the update a file that has not
        // changed and must not be fetched.
        fs::copy_file(fs::path(ORVEX_SOURCE_DIR) / "demo/assets/GUI/LaunchPanel.prefab",
                      src / "assets/GUI/LaunchPanel.prefab");
        std::vector<std::string> args = {"--base-lua", (root / "base").string(), "--version",
                                         game.version};
        // An empty key name leaves out --sign, which makes an unsigned set.
        if (!key.empty()) args.insert(args.end(), {"--sign", (root / key).string()});
        args.insert(args.end(), {src.string(), out.string()});
        auto r = RunProgram("orvex-pack", args);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // The tests serve root/www, so this directory answers under /resources/tarvo/, the prefix that
    // Requests looks for.
    fs::path Set() const { return root / "www/resources/tarvo"; }

    // Signs the served files.dat again after a test changed it.
    void SignSet(const std::string& version) {
        std::FILE* in = std::fopen((root / "signing.pem").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        ASSERT_NE(key, nullptr);
        // The version is part of the signed text, so a signature made for one version does not fit
        // the same manifest under another. The layout must match the one the client verifies, byte
        // for byte.
        const std::string message =
            "orvex update set\n" + version + "\n" + Slurp(Set() / "files.dat");
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[64];
        std::size_t length = sizeof sig;
        // Ed25519 hashes the message itself, so no digest is named, and OpenSSL signs with it in
        // one call instead of piece by piece.
        ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key), 1);
        ASSERT_EQ(
            EVP_DigestSign(ctx, sig, &length,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()),
            1);
        EVP_MD_CTX_free(ctx);
        EVP_PKEY_free(key);
        // Base64 turns 3 bytes into 4 characters, rounded up: 64 bytes give 4 * (66 / 3) = 88.
        // EVP_EncodeBlock also writes a NUL after them, which lands on the string's own
        // terminator.
        std::string b64(4 * ((length + 2) / 3), '\0');
        b64.resize(static_cast<std::size_t>(EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(b64.data()), sig, static_cast<int>(length))));
        Spit(Set() / "files.sig", b64 + "\n");
    }

    // Installs 1.0.2 (the package and its first start) and serves `set` as the update set.
    void Install(const Game& set, const std::string& key = "signing.pem") {
        Pack(Version102(), root / "pkg");
        // This start has no server, so it can only install what is in the package. The update set
        // is packed after it and is first seen by the start that the test itself makes.
        auto first = Run("");
        ASSERT_EQ(Running(first), "1.0.2") << first.err;
        Pack(set, Set(), key);
    }

    // One start of the client; `server` is the resource server ("" for none reachable).
    ProcessResult Run(const std::string& server, const std::string& env = "") {
        const std::string prefix = Env(server, env);
        return RunProgram("orvex", Args(), prefix);
    }
    std::string Env(const std::string& server, const std::string& env = "") const {
        // env applies assignments from left to right and the last one wins, so what a test passes
        // in env overrides the defaults before it, such as ORVEX_UPDATE_MODE=false. The two -u
        // options drop values inherited from the machine's environment.
        return "env -u ORVEX_CRASH_APP_ID -u ORVEX_CIPHER_KEY ORVEX_UPDATE_MODE=true "
               "ORVEX_UPDATE_RETRY_PAUSE=0.05 ORVEX_UPDATE_PUBLIC_KEY=" +
               publicKey + " ORVEX_RESOURCE_SERVER=" +
               (server.empty() ? std::string("http://127.0.0.1:9") : server) + " " + env;
    }
    // With `fast`, frames run back to back, each after the transfers in flight have ended;
    // without, at the real clock's pace while transfers go on.
    std::vector<std::string> Args(bool fast = true) const {
        // The frame count is just an upper limit, as Main quits by itself. The debug level is
        // needed because Shown and some checks look for debug lines.
        std::vector<std::string> args = {"run",
                                         "--frames",
                                         "100000",
                                         "--log-level",
                                         "debug",
                                         "--platform",
                                         platform,
                                         "--package",
                                         (root / "pkg").string(),
                                         "--data",
                                         (root / "data").string()};
        if (fast) args.insert(args.begin() + 1, "--fast");
        return args;
    }
    // The version Main ran complete, "" when none; a mixed version fails the test.
    static std::string Running(const ProcessResult& r) {
        // Checked on every call, so each test that asks for the version also fails on a mix of old
        // and new scripts.
        EXPECT_EQ(r.err.find("[error] mixed: "), std::string::npos) << r.err;
        std::smatch m;
        static const std::regex line(R"(\[info\] running version (\S+) complete)");
        return std::regex_search(r.err, m, line) ? m[1].str() : "";
    }
    static bool Shown(const ProcessResult& r, const std::string& text) {
        // Matches the beginning of the message; more text may follow it on the line.
        return r.err.find("[debug] AppView: UpdateMessage " + text) != std::string::npos;
    }
    static int Requests(const std::string& log, const std::string& path) {
        int n = 0;
        std::istringstream in(log);
        // The space after the path ends it, so "data/info" would not count a request for
        // "data/info.assetbundle". Comparing at position 0 keeps a match later in the line from
        // counting.
        for (std::string l; std::getline(in, l);)
            if (l.rfind("/resources/tarvo/" + path + " ", 0) == 0) ++n;
        return n;
    }
    // Where the resources are installed: the writable data directory on Android, the package
    // directory itself on a desktop.
    fs::path Data() const { return platform == "android" ? root / "data" : root / "pkg"; }

    // The update from 1.0.2 to 1.0.3 on `platform`, then a start without a server.
    void UpdateAndRunOffline();

    fs::path root;
    std::string publicKey;
    // Args and Data both read this, so a test that switches platform does so before it calls
    // Install.
    std::string platform = "android";
};

TEST_F(UpdateEndToEndTest, UpdatesChangedAddedAndRemovedFilesAndRunsTheNewVersionOffline) {
    for (const char* name : {"android", "desktop"}) {
        SCOPED_TRACE(name);
        platform = name;
        fs::remove_all(root / "data");
        // On a desktop the update changes the package directory itself, so it has to go as well
        // before the next platform.
        fs::remove_all(root / "pkg");
        fs::remove_all(root / "www");
        // The server appends to its access log, so an old log would add the first platform's
        // requests to the counts of the second.
        fs::remove_all(root / "http");
        UpdateAndRunOffline();
    }
}

void UpdateEndToEndTest::UpdateAndRunOffline() {
    Install(Version103());
    Lighttpd server(root / "www", root / "http");
    auto r = Run(server.Url());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Running(r), "1.0.3") << r.err;
    EXPECT_TRUE(Shown(r, Orvex::UpdateText::kDone)) << r.err;
    EXPECT_NE(r.err.find("[debug] AppView: UpdateProgress "), std::string::npos);
    EXPECT_NE(r.err.find("[debug] AppView: UpdateSlider 1\n"), std::string::npos);
    // Reports of transfers that ended meanwhile arrive late: the text never goes back.
    double shown = 0;
    std::smatch m;
    static const std::regex progress(R"(AppView: UpdateProgress ([0-9.]+)(kb|M)/)");
    for (auto it = r.err.cbegin(); std::regex_search(it, r.err.cend(), m, progress);
         it = m[0].second) {
        const double bytes = std::stod(m[1].str()) * (m[2] == "M" ? 1048576 : 1024);
        EXPECT_GE(bytes, shown) << m[0];
        shown = bytes;
    }

    EXPECT_TRUE(fs::exists(Data() / "lua/game/new.lua"));
    EXPECT_FALSE(fs::exists(Data() / "lua/game/old.lua"));
    EXPECT_EQ(Slurp(Data() / "files.dat"), Slurp(Set() / "files.dat"));
    EXPECT_EQ(Slurp(Data() / "data/info.assetbundle"), Slurp(Set() / "data/info.assetbundle"));
    EXPECT_TRUE(fs::exists(Data() / "data/extra.assetbundle"));
    EXPECT_FALSE(fs::exists(Data() / "update.staging"));
    server.Stop();
    const std::string log = server.AccessLog();
    EXPECT_EQ(Requests(log, "lua/game/a.lua"), 1) << log;
    EXPECT_EQ(Requests(log, "gui/launchpanel.assetbundle"), 0) << "unchanged, yet fetched";
    EXPECT_EQ(Requests(log, "orvex.settings"), 0);

    auto offline = Run("");
    EXPECT_EQ(Running(offline), "1.0.3") << offline.err;
    EXPECT_EQ(offline.err.find("AppView: UpdateMessage 游戏加载中"), std::string::npos)
        << "extracted again";
}

TEST_F(UpdateEndToEndTest, FastUpdateRunsCommitAtTheSameFrame) {
    // The frame of each step of the update, from the log's stamps.
    const auto frames = [](const std::string& log) {
        std::map<std::string, std::string> at;
        static const std::regex step(
            R"(\[[0-9.]+ (f[0-9]+) debug\] update: (journal committed|fetched .*))");
        std::smatch m;
        for (auto it = log.cbegin(); std::regex_search(it, log.cend(), m, step); it = m[0].second)
            at[m[2].str()] = m[1].str();
        return at;
    };
    Install(Version103());
    fs::copy(root / "data", root / "installed", fs::copy_options::recursive);
    Lighttpd server(root / "www", root / "http");
    std::vector<std::map<std::string, std::string>> runs;
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(root / "data");
        fs::copy(root / "installed", root / "data", fs::copy_options::recursive);
        auto r = Run(server.Url());
        ASSERT_EQ(Running(r), "1.0.3") << r.err;
        runs.push_back(frames(r.stampedErr));
        ASSERT_EQ(runs.back().count("journal committed"), 1u) << r.stampedErr;
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

TEST_F(UpdateEndToEndTest, AnEmptyRemoteVersionSkipsTheUpdateAndAnEqualOneByValueToo) {
    for (const char* text : {"", "1.0.2.0", "01.0.2"}) {
        SCOPED_TRACE(std::string("version.txt \"") + text + "\"");
        fs::remove_all(root / "data");
        fs::remove_all(root / "www");
        fs::remove_all(root / "http");
        Install(Version103());
        Spit(Set() / "version.txt", std::string(text) + "\n");
        Lighttpd server(root / "www", root / "http");
        auto r = Run(server.Url());
        EXPECT_EQ(Running(r), "1.0.2") << r.err;
        EXPECT_EQ(r.err.find("The update failed"), std::string::npos) << r.err;
        EXPECT_FALSE(Shown(r, Orvex::UpdateText::kFailed)) << r.err;
        server.Stop();
        EXPECT_EQ(Requests(server.AccessLog(), "files.dat"), 0) << server.AccessLog();
    }
    // The same on the local side: a package whose version text is the recorded one by value
    // is not extracted again.
    Game same = Version102();
    same.version = "1.0.2.0";
    Pack(same, root / "pkg");
    auto r = Run("");
    EXPECT_EQ(Running(r), "1.0.2") << r.err;  // the scripts extracted from the first package
    EXPECT_EQ(r.err.find("AppView: UpdateMessage 游戏加载"), std::string::npos)
        << "extracted again";
}

TEST_F(UpdateEndToEndTest, WithTheUpdateOffNoRequestIsMade) {
    Install(Version103());
    Lighttpd server(root / "www", root / "http");
    auto r = Run(server.Url(), "ORVEX_UPDATE_MODE=false");
    EXPECT_EQ(Running(r), "1.0.2") << r.err;
    server.Stop();
    // An empty log means that not even version.txt was asked for.
    EXPECT_EQ(server.AccessLog(), "");
}

TEST_F(UpdateEndToEndTest, AnUnsignedSetIsTakenOnlyWhenAllowedAndThenWithOneWarning) {
    Install(Version103(), "");
    Lighttpd server(root / "www", root / "http");
    // The first assignment empties the key that Env sets, so the client has nothing to verify with
    // and must rely on the second one.
    auto r = Run(server.Url(), "ORVEX_UPDATE_PUBLIC_KEY= ORVEX_ALLOW_UNSIGNED_UPDATE=true");
    EXPECT_EQ(Running(r), "1.0.3") << r.err;
    const std::string warning = "accepted without a signature (allow_unsigned_update)";
    const std::size_t first = r.err.find(warning);
    ASSERT_NE(first, std::string::npos) << r.err;
    // Searching again from just past the first match finds a repeated warning.
    EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << "warned twice";
}

TEST_F(UpdateEndToEndTest, TheSameVersionDownloadsNothing) {
    Install(Version102());
    Lighttpd server(root / "www", root / "http");
    auto r = Run(server.Url());
    EXPECT_EQ(Running(r), "1.0.2") << r.err;
    server.Stop();
    const std::string log = server.AccessLog();
    EXPECT_EQ(Requests(log, "version.txt"), 1) << log;
    // Equal versions end the check after version.txt; the manifest is not even fetched.
    EXPECT_EQ(Requests(log, "files.dat"), 0) << log;
}

static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // The search goes on one character after each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(UpdateEndToEndTest, ACorruptedOrMissingFileIsTriedThreeTimesThenTheOldVersionRuns) {
    struct Case {
        const char* name;
        bool missing;  // else corrupted
        const char* logged;
    } cases[] = {
        {"corrupted", false, "does not match its size and MD5 after 3 tries"},
        {"missing", true, "cannot be downloaded after 3 tries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root / "data");
        fs::remove_all(root / "www");
        fs::remove_all(root / "http");
        Install(Version103());
        // Tampered with at its listed size: a longer body would be cut before it is checked.
        if (c.missing)
            fs::remove(Set() / "lua/game/a.lua");
        else
            Spit(Set() / "lua/game/a.lua",
                 std::string(fs::file_size(Set() / "lua/game/a.lua"), '-'));
        Lighttpd server(root / "www", root / "http");
        auto r = Run(server.Url());
        EXPECT_EQ(Running(r), "1.0.2") << r.err;
        EXPECT_TRUE(Shown(r, Orvex::UpdateText::kFailed)) << r.err;
        EXPECT_NE(r.err.find(c.logged), std::string::npos) << r.err;
        // One line per failed try, however many layers saw the failure.
        EXPECT_EQ(Count(r.err, "lua/game/a.lua failed: "), c.missing ? 3 : 0) << r.err;
        server.Stop();
        EXPECT_EQ(Requests(server.AccessLog(), "lua/game/a.lua"), 3) << server.AccessLog();
    }
}

TEST_F(UpdateEndToEndTest, AnInterruptedTransferResumesWithARangeOrRestartsWhole) {
    for (bool ranges : {true, false}) {
        SCOPED_TRACE(ranges ? "server with ranges" : "server without ranges");
        fs::remove_all(root / "data");
        fs::remove_all(root / "www");
        fs::remove_all(root / "http");
        Install(Version103());
        // What a killed start left: the staged version and the first bytes of a file.
        const std::string whole = Slurp(Set() / "data/info.assetbundle");
        ASSERT_GT(whole.size(), 10u);
        // The staged version equals the served one, so the partial file belongs to the set now
        // being fetched.
        Spit(Data() / "update.staging/version.txt", "1.0.3\n");
        // A partial file has a dot before its name and ".part" after it. Ten bytes are there, so
        // the client should ask for the rest with "bytes=10-".
        Spit(Data() / "update.staging/data/.info.assetbundle.part", whole.substr(0, 10));
        Lighttpd server(root / "www", root / "http", ranges);
        auto r = Run(server.Url());
        EXPECT_EQ(Running(r), "1.0.3") << r.err;
        // Without ranges the server answers 200 with the whole file. Appending that to the ten
        // bytes on disk would make the file ten bytes too long, so the client has to start it
        // over.
        EXPECT_EQ(Slurp(Data() / "data/info.assetbundle"), whole);
        server.Stop();
        const std::string log = server.AccessLog();
        EXPECT_NE(log.find("/resources/tarvo/data/info.assetbundle " +
                           std::string(ranges ? "206 bytes=10-" : "200 bytes=10-")),
                  std::string::npos)
            << log;
    }
}

TEST_F(UpdateEndToEndTest, ATransferCutOffMidFileResumesWithARangeInTheSameRun) {
    // A file large enough to be cut off part way at a slow server's pace; random, so that the
    // bundle does not shrink.
    std::mt19937 random(7);
    // The fixed seed gives the same text in every run. One of 26 letters carries about 4.7 bits,
    // so 1 MiB cannot shrink much below 616,000 bytes, which leaves room above the 500,000 checked
    // below.
    std::string big(1 << 20, '\0');
    for (char& c : big) c = static_cast<char>('a' + random() % 26);
    Game set = Version103();
    set.texts["big"] = big;
    Install(set);
    const fs::path part = Data() / "update.staging/data/.big.assetbundle.part";
    const auto whole = fs::file_size(Set() / "data/big.assetbundle");
    ASSERT_GT(whole, 500'000u);

    // 64 KiB a second: the big file takes many seconds, so the client is surely in the middle
    // of it when its first bytes are on the disk.
    Lighttpd server(root / "www", root / "http", true, 64);
    bool cut = false;
    // Each progress report is a line; the first one after the big file's first bytes cuts the
    // server off, and a new server on the same port answers the client's next try. Real-time
    // frames: a fast run would wait for the whole slow transfer in one frame.
    const ProcessResult r =
        RunProgramWatching("orvex", Args(false), Env(server.Url()), [&](const std::string& line) {
            std::error_code ec;
            // Before the partial file exists, file_size returns the largest possible value and
            // sets ec. That value is greater than 0, so the test of ec is what keeps the server
            // from being cut off too early.
            if (!cut && line.find("AppView: UpdateProgress ") != std::string::npos &&
                fs::file_size(part, ec) > 0 && !ec) {
                // The new server has no speed limit and logs into its own directory, so the log
                // read at the end holds just the requests made after the cut.
                server.Restart(root / "http2");
                cut = true;
            }
            return true;
        });
    const std::string& log = r.stampedErr;
    // If the server was never cut off, the update would succeed anyway and prove nothing about
    // resuming.
    ASSERT_TRUE(cut) << log;
    EXPECT_EQ(Running(r), "1.0.3") << log;
    EXPECT_EQ(Slurp(Data() / "data/big.assetbundle"), Slurp(Set() / "data/big.assetbundle"));
    server.Stop();
    std::smatch m;
    const std::string second = server.AccessLog();
    ASSERT_TRUE(std::regex_search(
        second, m, std::regex(R"(/resources/tarvo/data/big\.assetbundle 206 bytes=(\d+)-)")))
        << second;
    const auto from = std::stoull(m[1].str());
    // A start at 0 would mean that the bytes already on disk were thrown away; one at the full
    // size would mean that the transfer had ended before the cut.
    EXPECT_GT(from, 0u);
    EXPECT_LT(from, whole);
    EXPECT_EQ(Requests(second, "data/big.assetbundle"), 1) << second;
}

TEST_F(UpdateEndToEndTest, RefusedUpdateSetsLeaveTheInstalledVersion) {
    // Each case breaks one condition and keeps the others good, and the logged text shows that the
    // refusal came from that condition. The older set, for instance, carries a valid signature, so
    // its version alone rules it out.
    struct Case {
        const char* name;
        Game set;
        const char* key;  // signing key file, "" for none
        std::string env;
        std::string logged;
    } cases[] = {
        {"signed by another key", Version103(), "other.pem", "",
         "does not verify with \"update_public_key\": refused"},
        {"an older signed version",
         {"1.0.1", {"a"}, {}},
         "signing.pem",
         "",
         "is older than the installed 1.0.2: refused"},
        {"unsigned without a key", Version103(), "",
         "ORVEX_UPDATE_PUBLIC_KEY=", "\"update_public_key\" is not set"},
        {"too little space", Version103(), "signing.pem",
         "ORVEX_UPDATE_SPACE_MARGIN=1000000000000000", "too little space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the data directory makes Install start from a first start again, so a case
        // cannot profit from what an earlier one left.
        fs::remove_all(root / "data");
        fs::remove_all(root / "www");
        fs::remove_all(root / "http");
        Install(c.set, c.key);
        Lighttpd server(root / "www", root / "http");
        auto r = Run(server.Url(), c.env);
        EXPECT_EQ(Running(r), "1.0.2") << r.err;
        EXPECT_NE(r.err.find("[error] The update failed: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.logged), std::string::npos) << r.err;
        server.Stop();
        // Every set here contains a.lua, so a count of 0 shows that the refusal came before the
        // first file was fetched.
        EXPECT_EQ(Requests(server.AccessLog(), "lua/game/a.lua"), 0) << server.AccessLog();
    }
}

TEST_F(UpdateEndToEndTest, AnUnsafeManifestLineRejectsTheWholeSignedSet) {
    // The literal holds a NUL, so its length is taken from the array: sizeof less one for the
    // terminator. Built from the pointer alone, the string would end after "lua/a" and the path
    // would look good.
    static constexpr char kNulLine[] = "0123456789abcdef0123456789abcdef|lua/a\0b|3";
    for (const std::string& line : {std::string("0123456789abcdef0123456789abcdef|../evil.lua|3"),
                                    std::string("0123456789abcdef0123456789abcdef|lua/a\\b.lua|3"),
                                    std::string(kNulLine, sizeof kNulLine - 1)}) {
        fs::remove_all(root / "data");
        fs::remove_all(root / "www");
        Install(Version103());
        // Signed with the right key: the path check alone must refuse it.
        Spit(Set() / "files.dat", Slurp(Set() / "files.dat") + line + "\n");
        // The added line breaks the packer's signature; without a new one the set would be refused
        // for that and the path check would not be reached.
        SignSet("1.0.3");
        Lighttpd server(root / "www", root / "http");
        auto r = Run(server.Url());
        EXPECT_EQ(Running(r), "1.0.2") << r.err;
        EXPECT_NE(r.err.find("has an unsafe path"), std::string::npos) << r.err;
        // "../evil.lua" seen from the data directory is this path, one level above it.
        EXPECT_FALSE(fs::exists(root / "evil.lua"));
        // a.lua has a good line of its own in the manifest, but one bad line must stop the update
        // before anything is staged.
        EXPECT_FALSE(fs::exists(Data() / "update.staging/lua/game/a.lua"));
    }
}

TEST_F(UpdateEndToEndTest, ANewAppReleaseOverAnUpdatedInstallDropsTheUpdate) {
    Install(Version103());
    {
        // The inner block ends the server's life before the new release is installed.
        Lighttpd server(root / "www", root / "http");
        ASSERT_EQ(Running(Run(server.Url())), "1.0.3");
    }
    // Just the package is replaced. The data directory keeps the 1.0.3 files, as when an app is
    // upgraded on a device, and the next start has to notice the new release.
    Pack({"1.0.4", {"a", "b"}, {{"info", "info 1.0.4"}}}, root / "pkg");
    auto r = Run("");
    EXPECT_EQ(Running(r), "1.0.4") << r.err;
    // Version 1.0.4 has no module "new", so this file could only be left over from the 1.0.3
    // update.
    EXPECT_FALSE(fs::exists(Data() / "lua/game/new.lua"))
        << "an update's file outlived the release";
    EXPECT_FALSE(fs::exists(Data() / "data/info.assetbundle")) << "it would shadow the release's";
}

}  // namespace
