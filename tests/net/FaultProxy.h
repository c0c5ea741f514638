#pragma once
// A small TCP proxy on loopback that plays the faults a phone's link meets: it forwards between
// the client and an upstream server, and on command delays what it forwards, stops forwarding
// while holding both sockets (the peer goes silent, no FIN, no reset), cuts the stream with a
// reset after part of the next packet, or black-holes connects (its listen queue is kept full,
// so a new connect's handshake is never answered). One thread, poll-driven; 127.0.0.1 only.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace nettest {

class FaultProxy {
public:
    enum class Mode {
        Forward,    // both ways, after `delay`
        Stall,      // nothing forwarded, sockets held open
        ResetNext,  // forwards `resetAfter` bytes from upstream, then resets the client
    };

    // upstreamPort 0: nothing upstream, accepted clients are held and hear nothing.
    explicit FaultProxy(int upstreamPort, bool blackHole = false)
        : m_upstreamPort(upstreamPort), m_blackHole(blackHole) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loopback(0);
        socklen_t len = sizeof a;
        // A black hole never accepts, and its one-place queue is filled by itself, so the kernel
        // drops every further handshake: the client's connect hangs.
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listen, blackHole ? 0 : 64) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("proxy cannot listen");
        m_port = ntohs(a.sin_port);
        if (blackHole) {
            for (int i = 0; i < 2; ++i) {
                int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                sockaddr_in to = Loopback(m_port);
                ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
                m_fillers.push_back(fd);
            }
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~FaultProxy() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        for (Pair& p : m_pairs) {
            if (p.client >= 0) ::close(p.client);
            if (p.upstream >= 0) ::close(p.upstream);
        }
        for (int fd : m_fillers) ::close(fd);
        ::close(m_listen);
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int Port() const { return m_port; }
    void SetMode(Mode mode) { m_mode = mode; }
    void SetDelay(std::chrono::milliseconds delay) { m_delayMs = static_cast<int>(delay.count()); }
    void SetResetAfter(std::size_t bytes) { m_resetAfter = bytes; }
    // Where connections accepted from now on are forwarded (a restarted server's new port).
    void SetUpstream(int port) { m_upstreamPort = port; }
    // Connections accepted so far.
    int Accepted() const { return m_accepted; }

private:
    struct Pair {
        int client;
        int upstream;
        bool closed = false;
    };

    static sockaddr_in Loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        return a;
    }

    static void Reset(int fd) {
        linger l{1, 0};  // close with a reset, not a FIN
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        ::close(fd);
    }

    void Accept() {
        int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0) return;
        ++m_accepted;
        int upstream = -1;
        if (m_upstreamPort != 0) {
            upstream = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to = Loopback(m_upstreamPort.load());
            if (::connect(upstream, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(upstream);
                Reset(client);
                return;
            }
        }
        m_pairs.push_back(Pair{client, upstream});
    }

    // Moves what is waiting on `from` to `to`; false when `from` ended.
    bool Pump(int from, int to, bool fromUpstream, Pair& pair) {
        char buf[65536];
        std::size_t want = sizeof buf;
        const bool cut = fromUpstream && m_mode == Mode::ResetNext;
        if (cut) want = std::min(want, m_resetAfter.load());
        const ssize_t n = ::recv(from, buf, want, 0);
        if (n <= 0) return false;
        if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        ::send(to, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        if (cut) {
            Reset(pair.client);
            ::close(pair.upstream);
            pair.client = pair.upstream = -1;
            pair.closed = true;
        }
        return true;
    }

    void Run() {
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            const bool forwarding = m_mode != Mode::Stall;
            for (const Pair& p : m_pairs) {
                if (p.closed || !forwarding || p.upstream < 0) continue;
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.upstream, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
            std::size_t i = 1;
            for (Pair& p : m_pairs) {
                if (p.closed || !forwarding || p.upstream < 0) continue;
                const pollfd& c = fds[i++];
                const pollfd& u = fds[i++];
                bool alive = true;
                if (c.revents & (POLLIN | POLLHUP | POLLERR))
                    alive = Pump(p.client, p.upstream, false, p);
                if (alive && !p.closed && (u.revents & (POLLIN | POLLHUP | POLLERR)))
                    alive = Pump(p.upstream, p.client, true, p);
                if (!alive && !p.closed) {
                    // An orderly end on one side is passed on as one.
                    ::shutdown(p.client, SHUT_WR);
                    ::shutdown(p.upstream, SHUT_WR);
                    p.closed = true;
                }
            }
            // Last: the new pair has no place in this round's poll list.
            if (fds[0].revents & POLLIN) Accept();
        }
    }

    std::atomic<int> m_upstreamPort;
    bool m_blackHole;
    int m_listen = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
    std::vector<Pair> m_pairs;  // the proxy thread's
    std::atomic<Mode> m_mode{Mode::Forward};
    std::atomic<int> m_delayMs{0};
    std::atomic<std::size_t> m_resetAfter{0};
    std::atomic<int> m_accepted{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace nettest
