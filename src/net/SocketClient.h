#pragma once
// The client's one TCP connection to the game server.
//
// Design: every connection is an object of its own (socket, receive buffer, framing state,
// write queue) shared by the main thread and every completion that concerns it. The main
// thread only ever marks a connection closed and forgets it; completions that arrive later
// still hold the object, see the mark and stop, so they can never touch the buffers of the
// connection that replaced it. All socket operations run on the client's own I/O thread
// (started by the first SendConnect); the main thread hands them over with a post.
//
// Receiving: each read is cut into packets (10-byte head, size checked against 10..131072
// before anything is allocated), envelopes (id 3000) are inflated, every packet is decoded
// straight into the event queue's memory and queued as a Cmd event. A bad packet is logged and
// dropped while reading goes on; only a broken stream (framing error, read error, peer closed,
// a stream ending inside a packet, a write that stalls) ends the connection, and then always
// with an Exception or Disconnect event. When the event queue is full the client stops reading
// where it is, so TCP holds the server back, and goes on when the main thread has made room.
//
// Sending: one write in flight per connection; sends made meanwhile queue up behind it, whole
// and in order, and go out together in the next write. The queue is bounded: a send that would
// pass the bound is refused with a warning. A write that makes no progress for the write
// time-out ends the connection with an Exception event.
//
// Bounded time: the main thread never waits for the network. A host name is looked up on a
// thread of its own per lookup (a lookup that hangs holds back nothing but itself; numeric
// addresses skip it), and one timer bounds the lookup and the connect together. A connected
// socket has TCP keepalive and a bound on unacknowledged data, so a peer that vanished is found
// within the keepalive's sum; an optional idle time-out ends a connection that receives nothing.
// Every Exception and Disconnect carries a cause: one of the words of ConnectionCause, then,
// where there is one, a colon and the system's error.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "src/net/Asio.h"
#include "src/net/MsgValue.h"
#include "src/net/NetLimits.h"
#include "src/net/NetworkEventQueue.h"

class ByteBuffer;

// The first word of every cause of an Exception or Disconnect event.
namespace ConnectionCause {
inline constexpr std::string_view Refused = "refused";
inline constexpr std::string_view TimedOut = "timed out";
inline constexpr std::string_view Reset = "reset";
inline constexpr std::string_view ClosedInsidePacket = "closed inside a packet";
inline constexpr std::string_view HostInvalid = "host invalid";
inline constexpr std::string_view DeadLink = "dead link";
inline constexpr std::string_view Unreachable = "unreachable";
inline constexpr std::string_view BadStream = "bad stream";
inline constexpr std::string_view Orderly = "orderly";
inline constexpr std::string_view Failed = "failed";
}  // namespace ConnectionCause

// What became of one send.
enum class SendResult {
    Sent,          // queued for the wire
    NotConnected,  // dropped: no connection is up
    QueueFull,     // refused: the send queue's bound
    NoDefinition,  // nothing sent: the message id has no definition
    Empty,         // nothing to send
};
// "sent", "not connected", "send queue full", "no definition", "nothing to send".
std::string_view SendResultText(SendResult result);

// The addresses of a host name, or why there are none (error text, empty on success).
struct ResolveResult {
    std::vector<asio::ip::tcp::endpoint> endpoints;
    std::string error;
};

// Turns on TCP keepalive with the limits' idle, interval and count on a connected socket, and
// bounds unacknowledged data by the same sum. Returns whether every option was taken.
bool ApplyLinkOptions(int fd, const NetLimits& limits);

class SocketClient {
public:
    static constexpr std::int32_t MAX_NET_BUFFER = 131072;
    static constexpr std::int32_t HEAD_SIZE = 10;
    static constexpr int TimeoutMs = 1000;
    // Name lookups that may run at once; one more fails at once as "host invalid".
    static constexpr int MaxLookups = 8;

    // Looks a host name up; blocking, called on a lookup thread of its own.
    using Resolver = std::function<ResolveResult(const std::string& host, std::uint16_t port)>;
    // The system's resolver (getaddrinfo).
    static ResolveResult SystemResolve(const std::string& host, std::uint16_t port);

    enum class DisType : std::int32_t { Exception = 0, Disconnect = 1 };

    // Events go to the network manager's queue, with the limits of the application settings.
    SocketClient();
    // Events go to `queue` (which must outlive the client), with `limits`.
    SocketClient(NetworkEventQueue& queue, const NetLimits& limits);
    // OnRemove.
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Makes the client usable (again, after OnRemove). Main thread.
    void OnRegister();
    // Limits for the connections made from now on. Main thread.
    void SetLimits(const NetLimits& limits) { m_limits = limits; }

    // Closes the current connection (no event; its queued events are dropped) and connects
    // anew, asynchronously: Connect is queued when the connection is up, Exception with its
    // cause when the lookup or the connect fails or the connect time-out passes first. Never
    // waits for the network. Throws Orvex::Error for a port outside 1..65535. Main thread.
    void SendConnect(const std::string& host, std::int32_t port);
    // Replaces the name resolver (tests); empty restores SystemResolve. Main thread.
    void SetResolver(Resolver resolver);
    // Lookups whose resolver has not returned yet. Any thread.
    int LookupsRunning() const;

    // Encodes a script table and sends it: the key "msg" is the message id (its text form an
    // unsigned 16-bit decimal; 0 when absent), the other keys are the fields. An id without a
    // definition sends nothing; encoding errors throw Orvex::Error. Any thread.
    SendResult SendMessage(MsgValue::Map table);
    // Sends the buffer's bytes as they are (they must form whole packets), then closes the
    // buffer. Throws when the buffer is already closed. Any thread.
    SendResult SendMessage(ByteBuffer& buffer);
    // Sends whole packets as they are; what SendMessage ends in. Drops the bytes when not
    // connected; refuses them with a warning when the bytes waiting to be written would pass
    // the send queue's bound; both count in DroppedSends. Any thread.
    SendResult Write(std::vector<std::uint8_t> bytes);
    // Write, true when the bytes were queued.
    bool WriteMessage(std::vector<std::uint8_t> bytes) {
        return Write(std::move(bytes)) == SendResult::Sent;
    }
    // Sends dropped while not connected or refused for a full queue, over the client's life.
    std::uint64_t DroppedSends() const { return m_droppedSends.load(); }

    // Whether the current connection is up (connected and not closed). Any thread.
    bool IsConnected() const;

    // Closes the current connection, if any, without an event; pending sends are dropped.
    // Main thread.
    void Close();
    // Close, then stops the I/O thread; the client needs OnRegister before it is used again.
    // Main thread; not from an event sink.
    void OnRemove();

    // Called on the I/O thread with the size of every read of the connections made from now on
    // (tests use it to wait until their bytes have been read). Main thread.
    void SetReadObserver(std::function<void(std::size_t)> observer) {
        m_readObserver = std::move(observer);
    }

    // How many connects SendConnect has started (for throttling checks). Any thread.
    std::uint64_t ConnectAttempts() const { return m_connectAttempts.load(); }

private:
    class Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    ConnectionPtr Current() const;
    void EnsureThread();
    void RunIo();

    struct LookupGate;

    void StartLookup(const ConnectionPtr& conn, const std::string& host, std::uint16_t port);
    static void OnResolved(const ConnectionPtr& conn, const ResolveResult& result);
    static void StartConnect(const ConnectionPtr& conn,
                             const std::vector<asio::ip::tcp::endpoint>& endpoints);
    static void OnConnectTimer(const ConnectionPtr& conn, const asio::error_code& ec);
    static void WatchIdle(const ConnectionPtr& conn);
    static void OnIdleTimer(const ConnectionPtr& conn, const asio::error_code& ec);
    static void OnConnect(const ConnectionPtr& conn, const asio::error_code& ec);
    static void StartRead(const ConnectionPtr& conn);
    static void OnRead(const ConnectionPtr& conn, const asio::error_code& ec, std::size_t n);
    // Cuts and handles the packets of the current read from where it stands; stops early when
    // the event queue is full and is called again when there is room.
    static void HandleRead(const ConnectionPtr& conn);
    static void MessageHandle(Connection& conn, std::uint16_t id, std::int32_t size,
                              std::span<const std::uint8_t> body);
    static void DecodeAndQueue(Connection& conn, std::uint16_t id, std::int32_t size,
                               std::span<const std::uint8_t> body);
    static void DeCompressBytes(Connection& conn, std::int32_t size,
                                std::span<const std::uint8_t> body);
    static void StartWrite(const ConnectionPtr& conn);
    static void WriteSome(const ConnectionPtr& conn);
    static void OnWrite(const ConnectionPtr& conn, const asio::error_code& ec, std::size_t n);
    static void WatchWrite(const ConnectionPtr& conn);
    static void OnWriteTimer(const ConnectionPtr& conn, const asio::error_code& ec);
    // Ends the connection with the event of `dis`, `cause` its cause (once per connection).
    static void OnDisconnected(Connection& conn, DisType dis, const std::string& cause);

    NetworkEventQueue& m_queue;
    NetLimits m_limits;
    std::function<void(std::size_t)> m_readObserver;
    asio::io_context m_io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    mutable std::mutex m_lockObject;  // guards m_current
    ConnectionPtr m_current;
    bool m_registered = false;
    std::atomic<std::uint64_t> m_connectAttempts{0};
    std::atomic<std::uint64_t> m_droppedSends{0};
    Resolver m_resolver;
    std::shared_ptr<LookupGate> m_lookups;
};
