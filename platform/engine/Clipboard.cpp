#include "platform/engine/Clipboard.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/engine/ThreadPool.h"

extern char** environ;

namespace engine {

namespace {

std::mutex g_mutex;
std::string g_text;
std::atomic<bool> g_desktop{false};

// Runs `tool` with the text on its standard input and waits for it. The input is a socket
// rather than a pipe so that a tool that exits early cannot raise SIGPIPE in this process.
void SendToTool(const std::string& tool, const std::string& text) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    const bool isXclip = tool.size() >= 5 && tool.compare(tool.size() - 5, 5, "xclip") == 0;
    std::vector<std::string> args = isXclip
                                        ? std::vector<std::string>{tool, "-selection", "clipboard"}
                                        : std::vector<std::string>{tool, "--clipboard", "--input"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        Log::Warning("Clipboard: could not start " + tool);
        return;
    }
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fds[0], text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

std::string Clipboard::Text() {
    std::lock_guard lock(g_mutex);
    return g_text;
}

void Clipboard::SetText(std::string_view text) {
    {
        std::lock_guard lock(g_mutex);
        g_text.assign(text);
    }
    if (!g_desktop) return;
    std::string tool = FindDesktopTool();
    if (tool.empty()) return;
    ThreadPool::Shared().Post(
        [tool = std::move(tool), copy = std::string(text)] { SendToTool(tool, copy); });
}

void Clipboard::SetDesktopClipboardEnabled(bool enabled) {
    g_desktop = enabled;
}

bool Clipboard::DesktopClipboardEnabled() {
    return g_desktop;
}

std::string Clipboard::FindDesktopTool() {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    for (const char* name : {"xclip", "xsel"}) {
        std::string_view rest(path);
        while (true) {
            const std::size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) {
                std::string candidate = std::string(dir) + "/" + name;
                if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return {};
}

}  // namespace engine
