#pragma once
// Test fixtures for the HTTP layer: a loopback HTTP server on a free port and a gate that holds
// server handlers until the test opens it. Nothing here leaves the machine.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace http::test {

// Generous: a wait only ends this early when something is broken.
inline constexpr std::chrono::seconds kDeadline{20};

// Holds server handlers (Wait) until the test lets them go (Open), and tells the test how many
// handlers have arrived. Waits are bounded so that a failing test cannot hang the server.
class Gate {
public:
    void Wait() {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        m_changed.wait_for(lock, kDeadline, [this] { return m_open; });
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool WaitArrivals(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_arrived >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_open = false;
};

// An HTTP server on 127.0.0.1 and a port the system picks. Register handlers on Server()
// before Start().
class TestServer {
public:
    TestServer() = default;
    ~TestServer() { Stop(); }

    httplib::Server& Server() { return m_server; }

    // Returns once the server has answered a request of its own, so that Stop always finds
    // it running (stopping a server that has not started listening yet would hang).
    void Start() {
        m_server.Get(kReadyPath, [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ready", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0) throw std::runtime_error("test server cannot bind");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(kDeadline);
        const auto answer = client.Get(kReadyPath);
        if (!answer || answer->status != 200)
            throw std::runtime_error("test server does not answer");
    }

    void Stop() {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    static constexpr const char* kReadyPath = "/test-server-ready";
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A loopback port that nothing listens on: bound without listening, then released.
inline int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace http::test
