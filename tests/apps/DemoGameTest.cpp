// The demo game end to end: demo/ packed by orvex-pack, played off-screen by its own autoplay
// against the real demo server, checked by the scripts' log lines and by colours at points of the
// screenshots it takes (login, the server's answer, the bag before and after scrolling, the arena
// after a panel switch, the settings after the music switch was turned off).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ProcessRun.h"
#include "platform/engine/bundle/Texture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The demo server on a free port, read from the line it prints.
class DemoServer {
public:
    DemoServer() {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = std::string(ORVEX_BINARY_DIR) + "/bin/orvex-demo-server";
        char* argv[] = {program.data(), const_cast<char*>("--port"), const_cast<char*>("0"),
                        nullptr};
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) throw std::runtime_error("cannot start " + program);
        m_out = out[0];
        std::string line;
        char c;
        while (::read(m_out, &c, 1) == 1 && c != '\n') line.push_back(c);
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected line: " + line);
        m_port = std::stoi(line.substr(prefix.size()));
    }
    ~DemoServer() {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_out);
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};

struct Rgb {
    int r, g, b;
};

class DemoGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-demo-game-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto pack = RunProgram(
            "orvex-pack", {std::string(ORVEX_SOURCE_DIR) + "/demo", (dir / "package").string()});
        ASSERT_EQ(pack.status, 0) << pack.err;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays the demo by itself; its screenshots land in <data>/shots.
    ProcessResult Play(int port) {
        return RunProgram(
            "orvex",
            {"run", "--package", (dir / "package").string(), "--data", (dir / "data").string(),
             "--audio", "none", "--display", "offscreen", "--fast", "--frames", "3000"},
            "env -u ORVEX_CRASH_APP_ID ORVEX_DEMO_AUTOPLAY=shots "
            "ORVEX_DEMO_SERVER_PORT=" +
                std::to_string(port));
    }

    std::shared_ptr<engine::Texture> Shot(const std::string& name) {
        const fs::path file = dir / "data" / "shots" / (name + ".png");
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        return engine::Texture::DecodePng(name, bytes, file.string());
    }

    // The colour at (x, y) of a screenshot (top left origin) is within a few steps of `want`.
    static ::testing::AssertionResult Near(const engine::Texture& image, int x, int y, Rgb want) {
        const auto& p = image.Pixels();
        const std::size_t at = (static_cast<std::size_t>(y) * image.Width() + x) * 4;
        const Rgb got{p[at], p[at + 1], p[at + 2]};
        if (std::abs(got.r - want.r) <= 6 && std::abs(got.g - want.g) <= 6 &&
            std::abs(got.b - want.b) <= 6)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at (" << x << ", " << y << "): " << got.r << " " << got.g << " " << got.b
               << ", wanted " << want.r << " " << want.g << " " << want.b;
    }

    fs::path dir;
};

constexpr Rgb kCard{44, 58, 85};         // the login card
constexpr Rgb kLoginBlue{63, 169, 245};  // the login button and the Bag tab
constexpr Rgb kOfflineOrange{230, 126, 34};
constexpr Rgb kCell{52, 70, 107};  // a bag cell
constexpr Rgb kSlime{120, 200, 80};
constexpr Rgb kArenaCard{42, 31, 68};
constexpr Rgb kChecked{46, 204, 113};   // a toggle's check mark
constexpr Rgb kUnchecked{74, 95, 140};  // a toggle's box without it

TEST_F(DemoGameTest, LogsInToTheDemoServerAndPlaysThroughTheScreens) {
    DemoServer server;
    auto run = Play(server.Port());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line :
         {"Login: Welcome, ann: player 10001", "Main: the bag shows 240 items",
          "Main: the arenaPanel is in", "Main: a reward of 5 coins flies to the counter",
          "Main: the settingsPanel is in", "Settings: Music off, sound on, frame rate shown",
          "Autoplay: settings.png"})
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    EXPECT_EQ(run.err.find(" error] "), std::string::npos) << run.err;

    auto login = Shot("login");
    EXPECT_TRUE(Near(*login, 540, 420, kLoginBlue));
    EXPECT_TRUE(Near(*login, 400, 500, kCard));
    // Logged in: no offline offer where it would be.
    EXPECT_TRUE(Near(*Shot("login-answer"), 540, 505, kCard));

    auto bag = Shot("bag");
    EXPECT_TRUE(Near(*bag, 40, 150, kLoginBlue));
    EXPECT_TRUE(Near(*bag, 480, 170, kCell));
    EXPECT_TRUE(Near(*bag, 296, 200, {219, 72, 57}));  // the first item's red gem
    // Scrolled by 1400 units: the first visible row holds another item's icon there.
    EXPECT_FALSE(Near(*Shot("bag-scrolled"), 296, 200, {219, 72, 57}));

    auto arena = Shot("arena");
    EXPECT_TRUE(Near(*arena, 750, 470, kSlime));
    EXPECT_TRUE(Near(*arena, 1100, 400, kArenaCard));  // the bag slid out, the arena in

    auto settings = Shot("settings");
    EXPECT_TRUE(Near(*settings, 590, 276, kUnchecked));  // music, switched off
    EXPECT_TRUE(Near(*settings, 590, 366, kChecked));    // sound
    EXPECT_TRUE(Near(*settings, 590, 456, kChecked));    // the frame rate
}

TEST_F(DemoGameTest, WithoutAServerItSaysSoAndPlaysOffline) {
    auto run = Play(1);  // nothing listens on port 1
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Login: No demo server on 127.0.0.1:1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Main: the main screen is up for ann"), std::string::npos) << run.err;
    EXPECT_TRUE(Near(*Shot("login-answer"), 540, 505, kOfflineOrange));
}

}  // namespace
