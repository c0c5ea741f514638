#pragma once
// Fixtures for the socket tests: a loopback listener whose accepted peers the test drives byte
// by byte, a recorder of network events that waits on the events themselves, and packet and
// envelope builders. Everything binds 127.0.0.1 with a port the system picks. The deadlines
// only end a test that has already failed; no test waits on the clock for its result.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "src/net/NetworkEvent.h"
#include "src/net/NetworkEventQueue.h"
#include "src/net/NetworkManager.h"
#include "src/net/SocketClient.h"
#include "src/net/WireBytes.h"

namespace nettest {

inline constexpr std::chrono::seconds kDeadline{20};

inline std::chrono::milliseconds Left(std::chrono::steady_clock::time_point end) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now()));
}

// Runs frames until pred holds; between frames it waits for the next event queued for the
// network manager.
inline bool RunFramesUntil(const std::function<void()>& runFrame,
                           const std::function<bool()>& pred) {
    NetworkEventQueue& queue = Orvex::NetworkManager::Queue();
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        const auto seen = queue.Published();
        runFrame();
        if (pred()) return true;
        if (Left(end).count() == 0) return false;
        if (queue.Pending() == 0) queue.WaitPublished(seen, Left(end));
    }
}

// A whole packet: head (id, size, reserved 0) and body.
inline std::vector<std::uint8_t> Packet(std::uint16_t id, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> out(10 + body.size());
    wire::StoreLE<std::uint16_t>(out.data(), id);
    wire::StoreLE<std::int32_t>(out.data() + 2, static_cast<std::int32_t>(out.size()));
    std::copy(body.begin(), body.end(), out.begin() + 10);
    return out;
}

inline std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK)
        throw std::runtime_error("compress failed");
    out.resize(size);
    return out;
}

// An envelope (id 3000) around `inner`: 4 uninterpreted bytes, then the zlib stream.
inline std::vector<std::uint8_t> Envelope(const std::vector<std::uint8_t>& inner) {
    std::vector<std::uint8_t> body{0xAA, 0xBB, 0xCC, 0xDD};
    auto z = Deflate(inner);
    body.insert(body.end(), z.begin(), z.end());
    return Packet(3000, body);
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The far end of one accepted connection.
class Peer {
public:
    explicit Peer(int fd) : m_fd(fd) {
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Send(const std::vector<std::uint8_t>& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("peer send failed");
            done += static_cast<std::size_t>(n);
        }
    }
    // Reads exactly n bytes; fewer when the stream ends or the deadline passes.
    std::vector<std::uint8_t> Read(std::size_t n, std::chrono::milliseconds deadline = kDeadline) {
        std::vector<std::uint8_t> out;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (out.size() < n) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            std::uint8_t buf[65536];
            ssize_t got = ::recv(m_fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // Whether the client closed its side (end of stream) within the deadline.
    bool SeesEnd(std::chrono::milliseconds deadline = kDeadline) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(deadline.count())) <= 0) return false;
        std::uint8_t b;
        return ::recv(m_fd, &b, 1, 0) == 0;
    }
    void Close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

class Listener {
public:
    // receiveBuffer > 0 sets the accepted connections' receive buffer (a small window).
    explicit Listener(int receiveBuffer = 0) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("listener cannot bind");
        m_port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    int Port() const { return m_port; }
    // The next accepted connection; throws when none arrives in time.
    std::unique_ptr<Peer> Accept(std::chrono::milliseconds deadline = kDeadline) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(deadline.count())) <= 0)
            throw std::runtime_error("no connection arrived");
        return std::make_unique<Peer>(::accept(m_fd, nullptr, nullptr));
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A SocketClient's event queue and the test thread as its consumer: collects what arrives, in
// order, and waits for events by waiting on the queue.
class EventRecorder {
public:
    explicit EventRecorder(NetworkEventQueue::Limits limits = {}) : m_queue(limits) {}

    NetworkEventQueue& Queue() { return m_queue; }
    // Everything that has arrived so far (taking it out of the queue, as the main thread does).
    std::vector<NetworkEvent> Events() {
        Drain();
        return m_events;
    }
    std::size_t Count() {
        Drain();
        return m_events.size();
    }
    // Waits until n events have arrived; false when they do not within the deadline.
    bool WaitCount(std::size_t n) {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            const auto seen = m_queue.Published();
            Drain();
            if (m_events.size() >= n) return true;
            if (Left(end).count() == 0) return false;
            m_queue.WaitPublished(seen, Left(end));
        }
    }
    // Forgets what has arrived so far (keeping the memory), for long runs.
    void Forget() {
        Drain();
        m_events.clear();
    }
    std::vector<std::int32_t> Codes() {
        std::vector<std::int32_t> out;
        for (const auto& e : Events()) out.push_back(e.code);
        return out;
    }

private:
    void Drain() {
        m_queue.Dispatch(~std::size_t{0}, [this](const NetworkEventView& e) {
            m_events.emplace_back(e.code, e.msgId,
                                  e.text ? std::optional<std::string>(*e.text) : std::nullopt,
                                  e.cause ? std::optional<std::string>(*e.cause) : std::nullopt);
        });
    }

    NetworkEventQueue m_queue;
    std::vector<NetworkEvent> m_events;
};

// Counts the bytes a SocketClient has read, so that a test can wait until a write of its own
// has been read (and so make every write its own read).
class ReadCounter {
public:
    std::function<void(std::size_t)> Observer() {
        return [this](std::size_t n) {
            {
                std::lock_guard lock(m_mutex);
                m_bytes += n;
            }
            m_changed.notify_all();
        };
    }
    bool WaitBytes(std::size_t n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_bytes >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_bytes = 0;
};

}  // namespace nettest
