#pragma once
// The soak's game server: on 127.0.0.1, one client at a time. On each connection it sends small
// "tick" packets at a steady rate, one compressed envelope (around a larger "burst" packet) per
// interval, and closes the connection in order after a fixed time, then waits for the client
// to connect again. Every packet carries the connection's number and its place in the
// connection's stream, so the client can tell what it missed. The server counts what it sent
// on each connection; nothing is counted that was not written before the close.
//
// Threads: the server runs on its own io_context thread (Start); the other members may be
// called from any thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "src/net/Asio.h"

namespace soak {

// The message definitions of the server; the soak hands them to the client's script.
extern const char* const kMessageDefinitions;
inline constexpr std::uint16_t kTickId = 3001, kBurstId = 3002;

struct ServerOptions {
    double packetsPerSecond = 5000;
    std::chrono::milliseconds envelopeEvery{1000};
    std::chrono::milliseconds closeEvery{30000};
    // Bytes waiting to be written beyond which the server sends nothing new (a client that
    // stopped reading must not grow the server): counted as "held back".
    std::size_t maxPendingBytes = 8u << 20;
};

// One connection as the server saw it.
struct ConnectionRecord {
    std::uint32_t number = 0;
    std::uint64_t sent = 0;       // packets written, envelopes' inner packets included
    std::uint64_t envelopes = 0;  // of them, sent inside an envelope
    std::uint64_t heldBack = 0;   // ticks not generated because the client read too slowly
    double seconds = 0;           // from accept to close
    bool closed = false;          // closed by the server in order (not by the client or an error)
};

class SoakServer {
public:
    explicit SoakServer(ServerOptions options);
    ~SoakServer();
    SoakServer(const SoakServer&) = delete;
    SoakServer& operator=(const SoakServer&) = delete;

    std::uint16_t Port() const;
    // Starts the server thread.
    void Start();
    // Closes the current connection in order (once what was sent is written) and accepts no
    // more; the server thread then ends.
    void Finish();
    // Waits for the server thread to end.
    void Join();

    // Every connection so far, in order.
    std::vector<ConnectionRecord> Connections() const;

private:
    class Session;
    void Accept();
    void Record(const ConnectionRecord& record);

    ServerOptions m_options;
    asio::io_context m_io;
    asio::ip::tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::shared_ptr<Session> m_session;  // server thread only
    std::uint32_t m_sessions = 0;        // server thread only
    bool m_finishing = false;            // server thread only

    mutable std::mutex m_mutex;
    std::vector<ConnectionRecord> m_records;
};

}  // namespace soak
