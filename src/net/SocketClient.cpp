#include "src/net/SocketClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <charconv>
#include <chrono>
#include <cmath>

#include "platform/engine/Log.h"
#include "src/core/Error.h"
#include "src/net/ByteBuffer.h"
#include "src/net/CompressedEnvelope.h"
#include "src/net/NetworkManager.h"
#include "src/net/PacketFramer.h"
#include "src/net/Protocal.h"
#include "src/net/WireBytes.h"
#include "src/net/XNetWorkMsgDecoder.h"

using engine::Log;

class SocketClient::Connection {
public:
    Connection(std::uint64_t connectionId, asio::io_context& io, NetworkEventQueue& eventQueue,
               const NetLimits& netLimits, std::function<void(std::size_t)> observer)
        : id(connectionId),
          socket(io),
          queue(eventQueue),
          limits(netLimits),
          readObserver(std::move(observer)),
          recv(MAX_NET_BUFFER),
          batch(eventQueue.TakeSpare()),
          writeTimer(io),
          connectTimer(io),
          idleTimer(io) {}

    const std::uint64_t id;        // the source of its events
    asio::ip::tcp::socket socket;  // touched on the I/O thread only
    NetworkEventQueue& queue;
    const NetLimits limits;
    const std::function<void(std::size_t)> readObserver;
    // Set once, by whoever ends the connection first: the main thread (Close, replacement) or
    // the I/O thread (OnDisconnected). Only the I/O thread's win is reported.
    std::atomic<bool> closed{false};
    std::atomic<bool> connected{false};

    // Receive side: the I/O thread only. A read stopped by a full queue resumes at readPos.
    std::vector<std::uint8_t> recv;
    std::size_t readPos = 0;
    std::size_t readEnd = 0;
    PacketFramer framer;
    std::unique_ptr<EventBatch> batch;
    XNetWorkMsgDecoder::Table table;  // the definitions of the current read

    // Write side: `queued` collects sends while `writing` is on the wire.
    std::mutex writeMutex;
    std::vector<std::uint8_t> queued;
    std::vector<std::uint8_t> writing;
    bool writeInFlight = false;
    // I/O thread only.
    std::size_t written = 0;  // bytes of `writing` on the wire
    std::chrono::steady_clock::time_point lastProgress;
    asio::steady_timer writeTimer;
    bool watching = false;
    // The lookup and the connect together; then the read-idle watch. I/O thread only.
    asio::steady_timer connectTimer;
    asio::steady_timer idleTimer;
    std::chrono::steady_clock::time_point lastRead;

    void Flush() { queue.Publish(batch); }
};

struct SocketClient::LookupGate {
    std::mutex mutex;
    asio::io_context* io = nullptr;  // none once the client is removed
    int running = 0;
};

namespace {

// The kinds of the lines about single bad packets: a peer can send them by the thousand, so they
// are throttled (the first, then a count per interval), each kind on its own so that a flood of
// one never hides the first line of another.
constexpr std::string_view kUndecodable = "a packet that cannot be decoded";
constexpr std::string_view kUndefinedId = "a packet with an undefined id";
constexpr std::string_view kSizeMismatch = "a packet whose size does not match its definition";
constexpr std::string_view kBadEnvelope = "an envelope that cannot be opened";
constexpr std::string_view kEnvelopeInnerSize = "an envelope whose inner size is over capacity";
constexpr std::string_view kEnvelopeInnerId = "the inner id of an envelope over capacity";

void SetTimeout(asio::ip::tcp::socket& socket, int option) {
    timeval tv{};
    tv.tv_sec = SocketClient::TimeoutMs / 1000;
    tv.tv_usec = static_cast<suseconds_t>(SocketClient::TimeoutMs % 1000) * 1000;
    ::setsockopt(socket.native_handle(), SOL_SOCKET, option, &tv, sizeof tv);
}

std::string Seconds(std::chrono::milliseconds d) {
    const auto ms = d.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string Cause(std::string_view word, const std::string& detail) {
    std::string out(word);
    if (!detail.empty()) out += ": " + detail;
    return out;
}

// The cause of a failed connect, read or write; `up` tells a dead link from a connect that
// timed out.
std::string CauseOf(const asio::error_code& ec, bool up) {
    namespace e = asio::error;
    std::string_view word = ConnectionCause::Failed;
    if (ec == e::connection_refused) {
        word = ConnectionCause::Refused;
    } else if (ec == e::timed_out) {
        word = up ? ConnectionCause::DeadLink : ConnectionCause::TimedOut;
    } else if (ec == e::connection_reset || ec == e::broken_pipe || ec == e::connection_aborted) {
        word = ConnectionCause::Reset;
    } else if (ec == e::network_unreachable || ec == e::host_unreachable || ec == e::network_down) {
        word = ConnectionCause::Unreachable;
    }
    return Cause(word, ec.message());
}

bool SetIntOption(int fd, int level, int option, int value) {
    return ::setsockopt(fd, level, option, &value, sizeof value) == 0;
}

// Connections are numbered across all clients: the event queue they share drops the events of
// closed ones by number.
std::atomic<std::uint64_t> g_connectionIds{0};

// The text form of a "msg" value as an unsigned 16-bit decimal.
std::uint16_t ParseMsgId(const MsgValue& v) {
    std::string text;
    if (v.IsNumber()) {
        double d = v.Number();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            text = std::to_string(static_cast<long long>(d));
        else
            text = std::to_string(d);
    } else if (v.IsText()) {
        text = v.Text();
    } else if (v.IsBool()) {
        text = v.Bool() ? "True" : "False";
    } else {
        text = std::string(v.KindName());
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 65535)
        throw Orvex::Error("SendMessage: \"msg\" must be a message id from 0 to 65535, not \"" +
                           text + "\"");
    return static_cast<std::uint16_t>(value);
}

}  // namespace

SocketClient::SocketClient() : SocketClient(Orvex::NetworkManager::Queue(), NetLimits::Current()) {}

SocketClient::SocketClient(NetworkEventQueue& queue, const NetLimits& limits)
    : m_queue(queue), m_limits(limits) {}

SocketClient::~SocketClient() {
    OnRemove();
}

void SocketClient::OnRegister() {
    m_registered = true;
}

SocketClient::ConnectionPtr SocketClient::Current() const {
    std::lock_guard lock(m_lockObject);
    return m_current;
}

void SocketClient::EnsureThread() {
    if (m_thread.joinable()) return;
    m_io.restart();
    m_work.emplace(asio::make_work_guard(m_io));
    if (!m_lookups) m_lookups = std::make_shared<LookupGate>();
    {
        std::lock_guard lock(m_lookups->mutex);
        m_lookups->io = &m_io;
    }
    m_thread = std::thread([this] { RunIo(); });
}

void SocketClient::RunIo() {
    // Completions catch their own errors; this only keeps the thread alive should a sink throw.
    for (;;) {
        try {
            m_io.run();
            return;
        } catch (const std::exception& e) {
            Log::Error(std::string("SocketClient I/O thread: ") + e.what());
        }
    }
}

std::string_view SendResultText(SendResult result) {
    switch (result) {
        case SendResult::Sent:
            return "sent";
        case SendResult::NotConnected:
            return "not connected";
        case SendResult::QueueFull:
            return "send queue full";
        case SendResult::NoDefinition:
            return "no definition";
        case SendResult::Empty:
            return "nothing to send";
    }
    return "unknown";
}

bool ApplyLinkOptions(int fd, const NetLimits& l) {
    bool ok = SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    ok = SetIntOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(l.keepaliveIdle.count())) &&
         ok;
    ok = SetIntOption(fd, IPPROTO_TCP, TCP_KEEPINTVL,
                      static_cast<int>(l.keepaliveInterval.count())) &&
         ok;
    ok = SetIntOption(fd, IPPROTO_TCP, TCP_KEEPCNT, l.keepaliveCount) && ok;
    ok = SetIntOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT,
                      static_cast<int>(std::chrono::milliseconds(l.KeepaliveBound()).count())) &&
         ok;
    return ok;
}

ResolveResult SocketClient::SystemResolve(const std::string& host, std::uint16_t port) {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    asio::error_code ec;
    ResolveResult result;
    auto found = resolver.resolve(host, std::to_string(port), ec);
    if (ec) {
        result.error = ec.message();
        return result;
    }
    for (const auto& entry : found) result.endpoints.push_back(entry.endpoint());
    if (result.endpoints.empty()) result.error = "no address";
    return result;
}

void SocketClient::SetResolver(Resolver resolver) {
    m_resolver = std::move(resolver);
}

int SocketClient::LookupsRunning() const {
    if (!m_lookups) return 0;
    std::lock_guard lock(m_lookups->mutex);
    return m_lookups->running;
}

void SocketClient::SendConnect(const std::string& host, std::int32_t port) {
    if (!m_registered) throw Orvex::Error("SocketClient: SendConnect after OnRemove");
    if (port < 1 || port > 65535)
        throw Orvex::Error("SendConnect: the port of \"" + host +
                           "\" must be from 1 to 65535, not " + std::to_string(port));
    if (Current()) Close();

    EnsureThread();
    auto conn =
        std::make_shared<Connection>(++g_connectionIds, m_io, m_queue, m_limits, m_readObserver);
    {
        std::lock_guard lock(m_lockObject);
        m_current = conn;
    }
    ++m_connectAttempts;
    asio::post(m_io, [conn] {
        if (conn->closed) return;
        conn->connectTimer.expires_after(conn->limits.connectTimeout);
        conn->connectTimer.async_wait(
            [conn](const asio::error_code& ec) { OnConnectTimer(conn, ec); });
    });
    const auto p = static_cast<std::uint16_t>(port);
    asio::error_code numeric;
    const auto address = asio::ip::make_address(host, numeric);
    if (!numeric) {
        std::vector<asio::ip::tcp::endpoint> endpoints{{address, p}};
        asio::post(m_io, [conn, endpoints] { StartConnect(conn, endpoints); });
        return;
    }
    StartLookup(conn, host, p);
}

void SocketClient::StartLookup(const ConnectionPtr& conn, const std::string& host,
                               std::uint16_t port) {
    const std::shared_ptr<LookupGate> gate = m_lookups;
    {
        std::lock_guard lock(gate->mutex);
        if (gate->running >= MaxLookups) {
            ResolveResult busy;
            busy.error = "more than " + std::to_string(MaxLookups) + " name lookups still running";
            asio::post(m_io, [conn, busy] { OnResolved(conn, busy); });
            return;
        }
        ++gate->running;
    }
    // The thread holds no part of the client, only a weak hold on the connection: a lookup that
    // outlives the client (getaddrinfo cannot be cancelled) finds the gate shut and ends.
    std::weak_ptr<Connection> weak = conn;
    Resolver resolve = m_resolver ? m_resolver : Resolver(&SystemResolve);
    std::thread([gate, weak, resolve, host, port] {
        ResolveResult result;
        try {
            result = resolve(host, port);
        } catch (const std::exception& e) {
            result.endpoints.clear();
            result.error = e.what();
        }
        if (result.error.empty() && result.endpoints.empty()) result.error = "no address";
        std::lock_guard lock(gate->mutex);
        --gate->running;
        if (gate->io)
            asio::post(*gate->io, [weak, result] {
                if (auto c = weak.lock()) OnResolved(c, result);
            });
    }).detach();
}

void SocketClient::OnResolved(const ConnectionPtr& conn, const ResolveResult& result) {
    if (conn->closed) return;
    if (!result.error.empty()) {
        Log::Error("host invalid");
        OnDisconnected(*conn, DisType::Exception,
                       Cause(ConnectionCause::HostInvalid, result.error));
        return;
    }
    StartConnect(conn, result.endpoints);
}

void SocketClient::StartConnect(const ConnectionPtr& conn,
                                const std::vector<asio::ip::tcp::endpoint>& endpoints) {
    if (conn->closed) return;
    asio::async_connect(
        conn->socket, endpoints,
        [conn](const asio::error_code& e, const asio::ip::tcp::endpoint&) { OnConnect(conn, e); });
}

void SocketClient::OnConnectTimer(const ConnectionPtr& conn, const asio::error_code& ec) {
    if (ec || conn->closed || conn->connected) return;
    const std::string cause = Cause(ConnectionCause::TimedOut,
                                    "no connection within " + Seconds(conn->limits.connectTimeout));
    Log::Error("OnConnect--->>>" + cause);
    OnDisconnected(*conn, DisType::Exception, cause);
}

void SocketClient::OnConnect(const ConnectionPtr& conn, const asio::error_code& ec) {
    if (conn->closed) return;  // closed, replaced or timed out meanwhile
    if (ec) {
        Log::Error("OnConnect--->>>" + ec.message());
        OnDisconnected(*conn, DisType::Exception, CauseOf(ec, false));
        return;
    }
    conn->connectTimer.cancel();
    asio::error_code ignored;
    conn->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // The time-outs only bound blocking calls; asio's reads and writes are non-blocking, so a
    // server that stays silent for a while never ends a read.
    SetTimeout(conn->socket, SO_RCVTIMEO);
    SetTimeout(conn->socket, SO_SNDTIMEO);
    // A peer that vanishes sends nothing, not even a reset: keepalive finds it when the link is
    // idle, and the user time-out when sent data stays unacknowledged (retransmissions would
    // otherwise go on for a quarter of an hour).
    if (!ApplyLinkOptions(conn->socket.native_handle(), conn->limits))
        Log::Warning("OnConnect--->>>keepalive could not be set: a vanished server may go unseen");
    conn->connected = true;
    conn->lastRead = std::chrono::steady_clock::now();
    WatchIdle(conn);
    StartRead(conn);
    conn->batch->Add(Protocal::Connect, 0, std::nullopt, std::nullopt, conn->id);
    conn->Flush();
}

void SocketClient::WatchIdle(const ConnectionPtr& conn) {
    if (conn->limits.readIdleTimeout.count() <= 0) return;
    conn->idleTimer.expires_at(conn->lastRead + conn->limits.readIdleTimeout);
    conn->idleTimer.async_wait([conn](const asio::error_code& ec) { OnIdleTimer(conn, ec); });
}

void SocketClient::OnIdleTimer(const ConnectionPtr& conn, const asio::error_code& ec) {
    if (ec || conn->closed) return;
    // While the event queue holds the reads back, the silence is ours, not the server's.
    if (conn->queue.Full()) conn->lastRead = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - conn->lastRead < conn->limits.readIdleTimeout) {
        WatchIdle(conn);
        return;
    }
    const std::string cause =
        Cause(ConnectionCause::DeadLink, "no byte for " + Seconds(conn->limits.readIdleTimeout));
    Log::Error("OnRead end--->>>" + cause);
    OnDisconnected(*conn, DisType::Exception, cause);
}

void SocketClient::StartRead(const ConnectionPtr& conn) {
    conn->socket.async_read_some(
        asio::buffer(conn->recv),
        [conn](const asio::error_code& ec, std::size_t n) { OnRead(conn, ec, n); });
}

void SocketClient::OnRead(const ConnectionPtr& conn, const asio::error_code& ec, std::size_t n) {
    if (conn->closed) return;
    if (ec == asio::error::eof) {
        if (const std::size_t pending = conn->framer.Pending(); pending > 0) {
            // A stream that stops inside a packet is no orderly end: the packet is lost.
            const std::int32_t size = conn->framer.DeclaredSize();
            const std::string received =
                std::to_string(pending) + " of " +
                (size > 0 ? std::to_string(size) : std::string("at least 10")) + " bytes received";
            Log::Error("OnRead end--->>>the server closed the connection inside a packet (" +
                       received + ")");
            OnDisconnected(*conn, DisType::Exception,
                           Cause(ConnectionCause::ClosedInsidePacket, received));
            return;
        }
        OnDisconnected(*conn, DisType::Disconnect, std::string(ConnectionCause::Orderly));
        return;
    }
    if (ec) {
        Log::Error("OnRead end--->>>" + ec.message());
        OnDisconnected(*conn, DisType::Exception, CauseOf(ec, true));
        return;
    }
    conn->lastRead = std::chrono::steady_clock::now();
    if (conn->readObserver) conn->readObserver(n);
    conn->readPos = 0;
    conn->readEnd = n;
    // One look at the definitions per read, not per packet: a table installed meanwhile
    // applies from the next read.
    conn->table = XNetWorkMsgDecoder::CurrentTable();
    HandleRead(conn);
}

void SocketClient::HandleRead(const ConnectionPtr& conn) {
    if (conn->closed) return;
    const std::uint8_t* data = conn->recv.data();
    std::size_t& pos = conn->readPos;
    const std::size_t n = conn->readEnd;
    while (pos < n) {
        if (conn->queue.Full(conn->batch->Size(), conn->batch->TextBytes())) {
            conn->Flush();
            const bool paused = conn->queue.PauseUntilRoom(conn.get(), [conn] {
                asio::post(conn->socket.get_executor(), [conn] { HandleRead(conn); });
            });
            if (paused) return;
        }
        // Whole packets inside this read are handled in place; the framer only keeps what
        // straddles two reads, and judges every size field that looks wrong.
        if (conn->framer.Pending() == 0 && n - pos >= 6) {
            auto size = wire::LoadLE<std::int32_t>(data + pos + 2);
            if (size >= HEAD_SIZE && size <= MAX_NET_BUFFER &&
                n - pos >= static_cast<std::size_t>(size)) {
                MessageHandle(*conn, wire::LoadLE<std::uint16_t>(data + pos), size,
                              {data + pos + HEAD_SIZE, static_cast<std::size_t>(size - HEAD_SIZE)});
                pos += static_cast<std::size_t>(size);
                continue;
            }
        }
        std::size_t consumed = 0;
        auto status = conn->framer.Feed({data + pos, n - pos}, consumed);
        pos += consumed;
        if (status == PacketFramer::Status::Complete) {
            MessageHandle(*conn, conn->framer.Id(), conn->framer.Size(), conn->framer.Body());
            conn->framer.Next();
        } else if (status == PacketFramer::Status::Error) {
            // The stream position is lost: nothing after this can be trusted.
            conn->Flush();
            Log::Error("OnRead end--->>>" + conn->framer.Reason());
            OnDisconnected(*conn, DisType::Exception,
                           Cause(ConnectionCause::BadStream, conn->framer.Reason()));
            return;
        }
    }
    conn->Flush();
    if (!conn->closed) StartRead(conn);
}

void SocketClient::MessageHandle(Connection& conn, std::uint16_t id, std::int32_t size,
                                 std::span<const std::uint8_t> body) {
    // One packet's fault costs that packet only: its size is known, so the stream goes on.
    try {
        if (id == CompressedEnvelope::Id) {
            DeCompressBytes(conn, size, body);
            return;
        }
        DecodeAndQueue(conn, id, size, body);
    } catch (const CompressedEnvelope::InnerSizeError& e) {
        Log::ErrorThrottled(kEnvelopeInnerSize, e.what());
        Log::ErrorThrottled(kEnvelopeInnerId, std::to_string(e.innerId));
    } catch (const std::exception& e) {
        Log::ErrorThrottled(kBadEnvelope, std::string("OnRead end--->>>") + e.what());
    }
}

void SocketClient::DecodeAndQueue(Connection& conn, std::uint16_t id, std::int32_t size,
                                  std::span<const std::uint8_t> body) {
    // The table text is written straight into the event queue's memory.
    std::string& text = conn.batch->BeginText();
    bool decoded = false;
    try {
        decoded =
            XNetWorkMsgDecoder::DecodeMsgText(conn.table, conn.limits.decode, id, size, body, text);
    } catch (const std::exception& e) {
        conn.batch->AbandonText();
        // Told apart only here, off the path of the packets that decode.
        const bool defined = conn.table && conn.table->Find(id);
        Log::ErrorThrottled(defined ? kUndecodable : kUndefinedId,
                            std::string("OnRead end--->>>") + e.what());
        return;
    } catch (...) {
        conn.batch->AbandonText();
        throw;
    }
    if (decoded) {
        conn.batch->CommitText(Protocal::Cmd, id, conn.id);
    } else {
        conn.batch->AbandonText();
        Log::ErrorThrottled(kSizeMismatch, "DecodeMsg failed:[msg=" + std::to_string(id) +
                                               ",size=" + std::to_string(size) + "]");
    }
}

void SocketClient::DeCompressBytes(Connection& conn, std::int32_t size,
                                   std::span<const std::uint8_t> body) {
    NetPacket envelope;
    envelope.id = CompressedEnvelope::Id;
    envelope.size = size;
    envelope.body.assign(body.begin(), body.end());
    NetPacket inner = CompressedEnvelope::Open(std::move(envelope));
    DecodeAndQueue(conn, inner.id, inner.size, inner.body);
}

void SocketClient::OnDisconnected(Connection& conn, DisType dis, const std::string& cause) {
    if (conn.closed.exchange(true)) return;  // a deliberate Close got there first
    conn.connected = false;
    conn.queue.CancelPause(&conn);
    asio::error_code ignored;
    conn.socket.close(ignored);
    conn.writeTimer.cancel();
    conn.connectTimer.cancel();
    conn.idleTimer.cancel();
    conn.Flush();
    conn.batch->Add(dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect, 0,
                    std::nullopt, cause, conn.id);
    conn.Flush();
}

SendResult SocketClient::SendMessage(MsgValue::Map table) {
    std::uint16_t id = 0;
    if (auto it = table.find("msg"); it != table.end()) {
        id = ParseMsgId(it->second);
        table.erase(it);
    }
    auto bytes = XNetWorkMsgDecoder::EncodeMsg(id, table);
    if (!bytes) return SendResult::NoDefinition;
    return Write(std::move(*bytes));
}

SendResult SocketClient::SendMessage(ByteBuffer& buffer) {
    auto bytes = buffer.ToBytes();
    buffer.Close();
    return Write(std::move(bytes));
}

SendResult SocketClient::Write(std::vector<std::uint8_t> bytes) {
    ConnectionPtr conn = Current();
    if (!conn || !conn->connected || conn->closed) {
        ++m_droppedSends;
        return SendResult::NotConnected;
    }
    if (bytes.empty()) {
        Log::Error("OnWrite--->>>nothing to send");
        return SendResult::Empty;
    }
    bool start = false;
    {
        std::lock_guard lock(conn->writeMutex);
        // What a server that reads nothing would otherwise make us hold: bounded.
        const std::size_t waiting = conn->queued.size() + conn->writing.size();
        if (waiting + bytes.size() > conn->limits.sendQueueMaxBytes) {
            Log::Warning("SendMessage--->>>the send queue is full (" + std::to_string(waiting) +
                         " bytes waiting, at most " +
                         std::to_string(conn->limits.sendQueueMaxBytes) +
                         "): " + std::to_string(bytes.size()) + " bytes refused");
            ++m_droppedSends;
            return SendResult::QueueFull;
        }
        if (conn->queued.empty()) {
            conn->queued.swap(bytes);
        } else {
            conn->queued.insert(conn->queued.end(), bytes.begin(), bytes.end());
        }
        start = !conn->writeInFlight;
        conn->writeInFlight = true;
    }
    if (start) asio::post(m_io, [conn] { StartWrite(conn); });
    return SendResult::Sent;
}

void SocketClient::StartWrite(const ConnectionPtr& conn) {
    if (conn->closed) return;
    {
        std::lock_guard lock(conn->writeMutex);
        conn->writing.clear();
        conn->writing.swap(conn->queued);
    }
    conn->written = 0;
    conn->lastProgress = std::chrono::steady_clock::now();
    WatchWrite(conn);
    WriteSome(conn);
}

void SocketClient::WriteSome(const ConnectionPtr& conn) {
    conn->socket.async_write_some(
        asio::buffer(conn->writing.data() + conn->written, conn->writing.size() - conn->written),
        [conn](const asio::error_code& ec, std::size_t n) { OnWrite(conn, ec, n); });
}

void SocketClient::OnWrite(const ConnectionPtr& conn, const asio::error_code& ec, std::size_t n) {
    if (conn->closed) return;
    if (ec) {
        {
            std::lock_guard lock(conn->writeMutex);
            conn->queued.clear();  // the stream is broken: a later packet cannot follow
            conn->writing.clear();
            conn->writeInFlight = false;
        }
        Log::Error("OnWrite end--->>>" + ec.message());
        OnDisconnected(*conn, DisType::Exception, CauseOf(ec, true));
        return;
    }
    conn->written += n;
    if (n > 0) conn->lastProgress = std::chrono::steady_clock::now();
    if (conn->written < conn->writing.size()) {
        WriteSome(conn);
        return;
    }
    bool more = false;
    {
        std::lock_guard lock(conn->writeMutex);
        conn->writing.clear();
        more = !conn->queued.empty();
        if (!more) conn->writeInFlight = false;
    }
    if (more) StartWrite(conn);
}

// One timer per connection watches the writes: it wakes a time-out after the last progress
// and ends the connection if there has been none since. It is never cancelled while the
// connection lives (a cancel racing a new write could leave that write unwatched); an idle
// timer simply expires once and stops.
void SocketClient::WatchWrite(const ConnectionPtr& conn) {
    if (conn->watching) return;
    conn->watching = true;
    conn->writeTimer.expires_at(conn->lastProgress + conn->limits.writeTimeout);
    conn->writeTimer.async_wait([conn](const asio::error_code& ec) { OnWriteTimer(conn, ec); });
}

void SocketClient::OnWriteTimer(const ConnectionPtr& conn, const asio::error_code& ec) {
    conn->watching = false;
    if (conn->closed || ec) return;
    {
        std::lock_guard lock(conn->writeMutex);
        if (!conn->writeInFlight) return;
    }
    const auto stalled = std::chrono::steady_clock::now() - conn->lastProgress;
    if (stalled < conn->limits.writeTimeout) {
        WatchWrite(conn);
        return;
    }
    // A server that reads nothing and a link that carries nothing look the same from here.
    const std::string stall = "no progress for " + Seconds(conn->limits.writeTimeout);
    Log::Error("OnWrite end--->>>a write made " + stall + ", " +
               std::to_string(conn->writing.size() - conn->written) + " bytes unsent");
    OnDisconnected(*conn, DisType::Exception, Cause(ConnectionCause::DeadLink, stall));
}

bool SocketClient::IsConnected() const {
    ConnectionPtr conn = Current();
    return conn && conn->connected && !conn->closed;
}

void SocketClient::Close() {
    ConnectionPtr conn;
    {
        std::lock_guard lock(m_lockObject);
        conn = std::move(m_current);
        m_current.reset();
    }
    if (!conn) return;
    conn->closed = true;
    conn->connected = false;
    m_queue.CancelPause(conn.get());
    // Nothing of a connection the game has closed may reach it any more, also what is queued.
    m_queue.DropSourcesUpTo(conn->id);
    asio::post(m_io, [conn] {
        asio::error_code ignored;
        conn->socket.close(ignored);
        conn->writeTimer.cancel();
        conn->connectTimer.cancel();
        conn->idleTimer.cancel();
    });
}

void SocketClient::OnRemove() {
    Close();
    m_registered = false;
    if (m_lookups) {
        std::lock_guard lock(m_lookups->mutex);
        m_lookups->io = nullptr;
    }
    if (m_thread.joinable()) {
        // Closing cancelled every operation; run() returns once their completions have run.
        m_work.reset();
        m_thread.join();
    }
}
