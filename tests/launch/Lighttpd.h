#pragma once
// A real HTTP server for tests: lighttpd serving a directory on 127.0.0.1. The test binds the
// listening socket itself (port 0, so the kernel picks a free port) and hands it over through
// socket activation, so there is neither a port race nor a wait for the server to come up:
// connections queue on the socket until lighttpd accepts them. The test keeps the socket, so a
// server can be killed and replaced on the same port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

class Lighttpd {
public:
    // Serves `documentRoot`; `workDirectory` receives the configuration and the logs. With
    // `ranges` false the server ignores range requests and always sends whole files; a
    // `kilobytesPerSecond` above 0 slows every connection down to that rate.
    Lighttpd(const std::filesystem::path& documentRoot, const std::filesystem::path& workDirectory,
             bool ranges = true, int kilobytesPerSecond = 0)
        : m_root(documentRoot), m_dir(workDirectory), m_ranges(ranges) {
        m_sock = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_sock < 0) throw std::runtime_error("socket");
        const int one = 1;
        ::setsockopt(m_sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_sock, 128) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t length = sizeof addr;
        ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &length);
        m_port = ntohs(addr.sin_port);
        Launch(kilobytesPerSecond);
    }
    ~Lighttpd() {
        Stop();
        ::close(m_sock);
    }
    Lighttpd(const Lighttpd&) = delete;
    Lighttpd& operator=(const Lighttpd&) = delete;

    int Port() const { return m_port; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    // Stops the server (its access log is complete afterwards). Idempotent.
    void Stop() { End(SIGTERM); }

    // Kills the server as a crash would, in the middle of whatever it sends, and starts a new
    // one on the same port, logging into `workDirectory`. The listening socket stays open in
    // between, so a client connecting meanwhile waits in its queue instead of being refused.
    void Restart(const std::filesystem::path& workDirectory, int kilobytesPerSecond = 0) {
        End(SIGKILL);
        m_dir = workDirectory;
        Launch(kilobytesPerSecond);
    }
    // One line per request: "<path> <status> <Range header or ->".
    std::string AccessLog() const {
        std::ifstream in(m_dir / "access.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void Launch(int kilobytesPerSecond) {
        std::filesystem::create_directories(m_dir);
        const std::filesystem::path conf = m_dir / "lighttpd.conf";
        std::ofstream(conf) << "server.document-root = \"" << m_root.string() << "\"\n"
                            << "server.bind = \"127.0.0.1\"\n"
                            << "server.port = " << m_port << "\n"
                            << "server.systemd-socket-activation = \"enable\"\n"
                            << "server.modules = (\"mod_accesslog\")\n"
                            << "server.errorlog = \"" << (m_dir / "error.log").string() << "\"\n"
                            << "accesslog.filename = \"" << (m_dir / "access.log").string()
                            << "\"\n"
                            << "accesslog.format = \"%U %>s %{Range}i\"\n"
                            << "server.range-requests = \"" << (m_ranges ? "enable" : "disable")
                            << "\"\n"
                            << "connection.kbytes-per-second = " << kilobytesPerSecond << "\n";
        m_pid = ::fork();
        if (m_pid < 0) throw std::runtime_error("fork");
        if (m_pid == 0) {
            if (m_sock != 3) {
                ::dup2(m_sock, 3);
                ::close(m_sock);
            }
            ::setenv("LISTEN_FDS", "1", 1);
            ::setenv("LISTEN_PID", std::to_string(::getpid()).c_str(), 1);
            ::execlp("lighttpd", "lighttpd", "-D", "-f", conf.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void End(int signal) {
        if (m_pid <= 0) return;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    std::filesystem::path m_root;
    std::filesystem::path m_dir;
    bool m_ranges = true;
    int m_sock = -1;
    int m_port = 0;
    pid_t m_pid = -1;
};
