// A real window on a real X server: Xvfb, started here on a display number it picks itself.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "DisplayTestSupport.h"
#include "platform/display/Display.h"
#include "platform/engine/Clipboard.h"
#include "platform/engine/World.h"

extern char** environ;

namespace {

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t colon = rest.find(':', start);
        const std::string dir = rest.substr(start, colon - start);
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return {};
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (scripts/bootstrap installs it)";
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        // Xvfb writes the display number it chose to this descriptor once it accepts clients,
        // so reading it is waiting for the server itself.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {xvfb,         "-displayfd", fd,    "-screen", "0",
                                         "800x600x24", "-nolisten",  "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc =
            ::posix_spawn(&server, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        ASSERT_EQ(rc, 0) << "cannot start Xvfb";
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb ended without a display";
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // SDL loads the X libraries when its video starts and unloads them when it stops; they
        // stay loaded to the end of the process, so that the leak checker can still name what
        // they keep for themselves.
        static bool keptLoaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        ASSERT_TRUE(keptLoaded) << SDL_GetError();
    }
    void TearDown() override {
        engine::Clipboard::SetSystemClipboard(nullptr);
        if (server > 0) {
            ::kill(server, SIGTERM);
            int status = 0;
            ::waitpid(server, &status, 0);
        }
    }
    pid_t server = -1;
};

TEST_F(WindowTest, OpensAWindowDrawsAFrameAndReadsItBack) {
    ASSERT_TRUE(display::Window::Reachable());
    engine::World world;
    display::Display shown({display::Mode::Window, "Orvex test", 320, 180, 400, 300});
    display::InputQueue queue;
    EXPECT_FALSE(shown.PollEvents(world, queue));
    EXPECT_EQ(shown.GetTarget().PointSize(), (display::Size{400, 300}));

    display::DrawList list;
    list.SolidQuad({0, 0, 320, 180}, {0, 0, 1, 1});
    list.SolidQuad({0, 0, 160, 90}, {1, 0, 0, 1});
    list.Text().text = "OK";
    shown.GetRenderer().Draw(list);
    display::Image image;
    shown.GetRenderer().Capture(image);
    shown.GetTarget().Present();
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 180);
    EXPECT_TRUE(displaytest::Near(image.At(120, 80), {1, 0, 0, 1}, 0.02f));
    EXPECT_TRUE(displaytest::Near(image.At(300, 170), {0, 0, 1, 1}, 0.02f));

    // With a window up, the clipboard is the window system's.
    const std::string text = "copy \xE4\xB8\xAD";
    engine::Clipboard::SetText(text);
    shown.PollEvents(world, queue);
    char* got = SDL_GetClipboardText();
    EXPECT_EQ(std::string(got ? got : ""), text);
    SDL_free(got);
}

}  // namespace
