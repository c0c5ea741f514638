#pragma once
// The orvex-demo-server of this build as a child process for tests: started on a free loopback
// port (port 0), its port read from the line it prints, stopped with SIGTERM when the object
// goes (or earlier, by Terminate).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/Emulator.h"

extern char** environ;

class DemoServerProcess {
public:
    // Throws std::runtime_error when the server cannot start or does not say where it listens.
    DemoServerProcess() {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string program = std::string(ORVEX_BINARY_DIR) + "/bin/orvex-demo-server";
        std::vector<std::string> args = orvex_test::EmulatedArgv({program, "--port", "0"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            m_pid = -1;
            throw std::runtime_error("cannot start " + program);
        }
        m_out = out[0];
        std::string line;
        char c;
        while (::read(m_out, &c, 1) == 1 && c != '\n') line.push_back(c);
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) {
            Terminate();
            ::close(m_out);
            throw std::runtime_error("unexpected line from the demo server: " + line);
        }
        m_port = std::stoi(line.substr(prefix.size()));
    }
    ~DemoServerProcess() {
        if (m_pid > 0) Terminate();
        ::close(m_out);
    }
    DemoServerProcess(const DemoServerProcess&) = delete;
    DemoServerProcess& operator=(const DemoServerProcess&) = delete;

    int Port() const { return m_port; }

    // SIGTERM, then waits for the exit; returns the exit status (-1 when it did not exit
    // normally).
    int Terminate() {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};
