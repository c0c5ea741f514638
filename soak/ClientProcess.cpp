/*
 * Spawns a program with both output streams on one pipe and hands its output, line by line, to a
 * callback on a reader thread. The constructor starts both; after that the process can be polled
 * and measured until Stop or the destructor reaps it. m_status stays -1 until then, and Running,
 * Stop and the destructor check it to see whether m_pid still names our child. The reader ends by
 * itself once the pipe's last write end is closed.
 */
#include "soak/ClientProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace soak {

ClientProcess::ClientProcess(const std::vector<std::string>& argv,
                             std::function<void(const std::string&)> onLine) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe: " + std::string(strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // The copies on 1 and 2 are made first, so the child can drop both original pipe ends.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns its error number rather than setting errno.
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(rc));
    }
    m_reader = std::thread([fd = pipeFds[0], onLine = std::move(onLine)] {
        std::string line;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    onLine(line);
                    line.clear();
                } else {
                    line += buffer[i];
                }
            }
        }
        // Output that ends without a newline still counts as a line.
        if (!line.empty()) onLine(line);
        ::close(fd);
    });
}

ClientProcess::~ClientProcess() {
    if (m_status < 0 && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
    if (m_reader.joinable()) m_reader.join();
}

long ClientProcess::RssKiB() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string key;
    // Each turn reads the first word of a row; the row "VmRSS: 5120 kB" gives 5120.
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        std::getline(status, key);
    }
    return -1;
}

bool ClientProcess::Running() const {
    if (m_status >= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves the child to be reaped by Stop.
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    // With no exit to report, waitid succeeds and leaves si_pid at 0.
    return info.si_pid == 0;
}

int ClientProcess::Stop(int seconds) {
    if (m_status < 0) {
        ::kill(m_pid, SIGINT);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // 0 means still running; a reaped child or an error ends the loop.
        while (::waitpid(m_pid, &m_status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &m_status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // After the join, every line read has been handed to onLine.
    if (m_reader.joinable()) m_reader.join();
    if (WIFEXITED(m_status)) return WEXITSTATUS(m_status);
    // SIGKILL is 9, so a killed child gives 137.
    if (WIFSIGNALED(m_status)) return 128 + WTERMSIG(m_status);
    return -1;
}

}  // namespace soak
