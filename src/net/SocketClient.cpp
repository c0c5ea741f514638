#include "src/net/SocketClient.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <charconv>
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
    Connection(asio::io_context& io, EventSink eventSink)
        : socket(io), sink(std::move(eventSink)), recv(MAX_NET_BUFFER) {}

    asio::ip::tcp::socket socket;  // touched on the I/O thread only
    const EventSink sink;
    // Set once, by whoever ends the connection first: the main thread (Close, replacement) or
    // the I/O thread (OnDisconnected). Only the I/O thread's win is reported.
    std::atomic<bool> closed{false};
    std::atomic<bool> connected{false};

    // Receive side: the I/O thread only.
    std::vector<std::uint8_t> recv;
    PacketFramer framer;
    std::vector<NetworkEvent> batch;

    // Write side: `queued` collects sends while `writing` is on the wire.
    std::mutex writeMutex;
    std::vector<std::uint8_t> queued;
    std::vector<std::uint8_t> writing;
    bool writeInFlight = false;

    void Flush() {
        if (batch.empty()) return;
        sink(std::move(batch));
        batch.clear();
    }
};

namespace {

void SetTimeout(asio::ip::tcp::socket& socket, int option) {
    timeval tv{};
    tv.tv_sec = SocketClient::TimeoutMs / 1000;
    tv.tv_usec = (SocketClient::TimeoutMs % 1000) * 1000;
    ::setsockopt(socket.native_handle(), SOL_SOCKET, option, &tv, sizeof tv);
}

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

SocketClient::SocketClient()
    : SocketClient([](std::vector<NetworkEvent>&& events) {
          Orvex::NetworkManager::AddEvents(std::move(events));
      }) {}

SocketClient::SocketClient(EventSink sink) : m_sink(std::move(sink)) {}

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

void SocketClient::SendConnect(const std::string& host, std::int32_t port) {
    if (!m_registered) throw Orvex::Error("SocketClient: SendConnect after OnRemove");
    if (Current()) Close();

    asio::ip::tcp::resolver resolver(m_io);
    asio::error_code ec;
    auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    if (ec)
        throw Orvex::Error("SendConnect: cannot resolve \"" + host + "\" port " +
                           std::to_string(port) + ": " + ec.message());
    if (endpoints.empty()) {
        Log::Error("host invalid");
        return;
    }

    EnsureThread();
    auto conn = std::make_shared<Connection>(m_io, m_sink);
    {
        std::lock_guard lock(m_lockObject);
        m_current = conn;
    }
    ++m_connectAttempts;
    asio::post(m_io, [conn, endpoints] {
        if (conn->closed) return;
        asio::async_connect(conn->socket, endpoints,
                            [conn](const asio::error_code& e, const asio::ip::tcp::endpoint&) {
                                OnConnect(conn, e);
                            });
    });
}

void SocketClient::OnConnect(const ConnectionPtr& conn, const asio::error_code& ec) {
    if (conn->closed) return;  // closed or replaced meanwhile: nobody waits for this one
    if (ec) {
        Log::Error("OnConnect--->>>" + ec.message());
        OnDisconnected(*conn, DisType::Exception, ec.message());
        return;
    }
    asio::error_code ignored;
    conn->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // The time-outs only bound blocking calls; asio's reads and writes are non-blocking, so a
    // server that stays silent for a while never ends a read.
    SetTimeout(conn->socket, SO_RCVTIMEO);
    SetTimeout(conn->socket, SO_SNDTIMEO);
    conn->connected = true;
    StartRead(conn);
    conn->batch.emplace_back(Protocal::Connect, 0, std::nullopt);
    conn->Flush();
}

void SocketClient::StartRead(const ConnectionPtr& conn) {
    conn->socket.async_read_some(
        asio::buffer(conn->recv),
        [conn](const asio::error_code& ec, std::size_t n) { OnRead(conn, ec, n); });
}

void SocketClient::OnRead(const ConnectionPtr& conn, const asio::error_code& ec, std::size_t n) {
    if (conn->closed) return;
    if (ec == asio::error::eof) {
        OnDisconnected(*conn, DisType::Disconnect, "the server closed the connection");
        return;
    }
    if (ec) {
        Log::Error("OnRead end--->>>" + ec.message());
        OnDisconnected(*conn, DisType::Exception, ec.message());
        return;
    }

    const std::uint8_t* data = conn->recv.data();
    std::size_t pos = 0;
    while (pos < n) {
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
            NetPacket p = conn->framer.TakePacket();
            MessageHandle(*conn, p.id, p.size, p.body);
        } else if (status == PacketFramer::Status::Error) {
            // The stream position is lost: nothing after this can be trusted.
            conn->Flush();
            Log::Error("OnRead end--->>>" + conn->framer.Reason());
            OnDisconnected(*conn, DisType::Exception, conn->framer.Reason());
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
        Log::Error(e.what());
        Log::Error(std::to_string(e.innerId));
    } catch (const std::exception& e) {
        Log::Error(std::string("OnRead end--->>>") + e.what());
    }
}

void SocketClient::DecodeAndQueue(Connection& conn, std::uint16_t id, std::int32_t size,
                                  std::span<const std::uint8_t> body) {
    std::string text;
    if (XNetWorkMsgDecoder::DecodeMsgText(id, size, body, text)) {
        conn.batch.emplace_back(Protocal::Cmd, id, std::move(text));
    } else {
        Log::Error("DecodeMsg failed:[msg=" + std::to_string(id) + ",size=" + std::to_string(size) +
                   "]");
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

void SocketClient::OnDisconnected(Connection& conn, DisType dis, const std::string& msg) {
    if (conn.closed.exchange(true)) return;  // a deliberate Close got there first
    conn.connected = false;
    asio::error_code ignored;
    conn.socket.close(ignored);
    conn.Flush();
    conn.batch.emplace_back(dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect,
                            0, std::nullopt);
    conn.Flush();
}

void SocketClient::SendMessage(MsgValue::Map table) {
    std::uint16_t id = 0;
    if (auto it = table.find("msg"); it != table.end()) {
        id = ParseMsgId(it->second);
        table.erase(it);
    }
    auto bytes = XNetWorkMsgDecoder::EncodeMsg(id, table);
    if (!bytes) return;
    WriteMessage(std::move(*bytes));
}

void SocketClient::SendMessage(ByteBuffer& buffer) {
    auto bytes = buffer.ToBytes();
    buffer.Close();
    WriteMessage(std::move(bytes));
}

void SocketClient::WriteMessage(std::vector<std::uint8_t> bytes) {
    ConnectionPtr conn = Current();
    if (!conn || !conn->connected || conn->closed) {
        Log::Warning("SendMessage--->>>not connected, " + std::to_string(bytes.size()) +
                     " bytes dropped");
        return;
    }
    if (bytes.empty()) {
        Log::Error("OnWrite--->>>nothing to send");
        return;
    }
    bool start = false;
    {
        std::lock_guard lock(conn->writeMutex);
        if (conn->queued.empty()) {
            conn->queued.swap(bytes);
        } else {
            conn->queued.insert(conn->queued.end(), bytes.begin(), bytes.end());
        }
        start = !conn->writeInFlight;
        conn->writeInFlight = true;
    }
    if (start) asio::post(m_io, [conn] { StartWrite(conn); });
}

void SocketClient::StartWrite(const ConnectionPtr& conn) {
    if (conn->closed) return;
    {
        std::lock_guard lock(conn->writeMutex);
        conn->writing.clear();
        conn->writing.swap(conn->queued);
    }
    asio::async_write(conn->socket, asio::buffer(conn->writing),
                      [conn](const asio::error_code& ec, std::size_t) { OnWrite(conn, ec); });
}

void SocketClient::OnWrite(const ConnectionPtr& conn, const asio::error_code& ec) {
    if (conn->closed) return;
    bool more = false;
    {
        std::lock_guard lock(conn->writeMutex);
        if (ec) conn->queued.clear();  // the stream is broken: a later packet cannot follow
        more = !conn->queued.empty();
        if (!more) conn->writeInFlight = false;
    }
    if (ec) {
        Log::Error("OnWrite end--->>>" + ec.message());
        return;
    }
    if (more) StartWrite(conn);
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
    asio::post(m_io, [conn] {
        asio::error_code ignored;
        conn->socket.close(ignored);
    });
}

void SocketClient::OnRemove() {
    Close();
    m_registered = false;
    if (m_thread.joinable()) {
        // Closing cancelled every operation; run() returns once their completions have run.
        m_work.reset();
        m_thread.join();
    }
}
