/*
 * Accepts TCP clients and gives each connection a session object, which cuts the received bytes
 * into packets, decodes each packet and queues a reply. The acceptor and the sessions work as
 * chains of asynchronous handlers on the caller's io_context: each finished accept or read starts
 * the next. A session belongs to its own pending handlers and is destroyed when none is left.
 * Replies wait in a queue with at most one write in flight. A stop flag shared by server and
 * sessions is checked as each accept or read completes.
 */
#include "apps/orvex-demo-server/DemoServer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <iostream>
#include <vector>

#include <zlib.h>

#include "src/net/CompressedEnvelope.h"
#include "src/net/PacketFramer.h"
#include "src/net/WireBytes.h"
#include "src/net/XNetWorkMsgDecoder.h"

namespace demo {

namespace {

constexpr std::uint16_t kLoginReq = 1001, kLoginRsp = 1002, kForceQuit = 1011, kChatToClient = 1098,
                        kCommonEvent = 2998, kKeepAlive = 2999;
enum : std::int32_t { kEventCompress = 1, kEventNested = 2, kEventQuit = 3 };

// A missing field and one of another type both read as empty, so a login without "account" is
// answered like one with an empty account.
std::string Text(const DecodedMsg& msg, std::string_view name) {
    const DecodedField* f = msg.Find(name);
    return f && f->IsText() ? f->Text() : std::string();
}

// The fallback 0 equals none of the event constants, so a common event without a usable "event"
// field is echoed.
std::int64_t Integer(const DecodedMsg& msg, std::string_view name) {
    const DecodedField* f = msg.Find(name);
    return f && f->IsInteger() ? f->Integer() : 0;
}

std::vector<std::uint8_t> Encode(std::uint16_t id, const MsgValue::Map& values) {
    auto packet = XNetWorkMsgDecoder::EncodeMsg(id, values);
    if (!packet) throw std::runtime_error("no definition for message " + std::to_string(id));
    return std::move(*packet);
}

}  // namespace

// Has to be owned by a shared_ptr before Start is called, because Read and WriteNext use
// shared_from_this.
class DemoServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(asio::ip::tcp::socket socket, std::uint32_t number, std::shared_ptr<bool> stopped)
        : m_socket(std::move(socket)), m_number(number), m_stopped(std::move(stopped)) {}

    void Start() { Read(); }

private:
    void Read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_buffer),
                                 [self](asio::error_code ec, std::size_t n) {
                                     if (ec || *self->m_stopped)
                                         return;  // the client left, or the server stops
                                     if (self->Consume(n)) self->Read();
                                 });
    }

    // Returns whether reading goes on.
    bool Consume(std::size_t n) {
        std::span<const std::uint8_t> data(m_buffer.data(), n);
        // A chunk may hold several packets or a piece of one. `used` tells how much Feed took, and
        // the rest is fed again after each packet; a partial packet is carried over to the next
        // read by the framer, as nothing is kept here.
        while (!data.empty()) {
            std::size_t used = 0;
            auto status = m_framer.Feed(data, used);
            data = data.subspan(used);
            if (status == PacketFramer::Status::Error) {
                std::cerr << "session " << m_number << ": " << m_framer.Reason() << ", closing\n";
                CloseNow();
                return false;
            }
            if (status == PacketFramer::Status::NeedMore) break;
            if (!Handle(m_framer.TakePacket())) return false;
        }
        return true;
    }

    // Returns false only for a quit event. A packet that does not decode, or whose reply throws,
    // is logged and dropped, and the session goes on.
    bool Handle(const NetPacket& p) {
        try {
            std::string text;
            auto msg = XNetWorkMsgDecoder::DecodeMsg(p.id, p.size, p.body, text);
            if (!msg) {
                std::cerr << "session " << m_number << ": message " << p.id
                          << " does not match its definition, dropped\n";
                return true;
            }
            if (p.id == kLoginReq) {
                std::string account = Text(*msg, "account");
                auto now = std::chrono::system_clock::now().time_since_epoch();
                // The first session gets playerId 10001, the third 10003. An empty account changes
                // `result` to 1 but leaves the other fields in place.
                Send(
                    Encode(kLoginRsp,
                           {{"result", account.empty() ? 1 : 0},
                            {"playerId", 10000 + m_number},
                            {"account", account},
                            {"serverTime",
                             static_cast<double>(
                                 std::chrono::duration_cast<std::chrono::seconds>(now).count())}}));
                return true;
            }
            if (p.id == kCommonEvent) return CommonEvent(*msg);
            if (p.id == kKeepAlive) {
                // A client's heartbeat: the answer carries its tick back, so that the client
                // can tell the link is alive.
                Send(Encode(kKeepAlive, {{"tick", static_cast<double>(Integer(*msg, "tick"))}}));
                return true;
            }
            Send(Packet(p));  // any other defined message comes back as it was
        } catch (const std::exception& e) {
            std::cerr << "session " << m_number << ": message " << p.id << ": " << e.what()
                      << ", dropped\n";
        }
        return true;
    }

    bool CommonEvent(const DecodedMsg& msg) {
        const std::int64_t event = Integer(msg, "event");
        const std::string text = Text(msg, "text");
        if (event == kEventCompress || event == kEventNested) {
            std::string body;
            // `param` is the repeat count, held between 1 and 4096: 0 or -5 gives one copy of the
            // text, 3 gives three and 10000 gives 4096.
            for (std::int64_t i = 0;
                 i < std::max<std::int64_t>(1, Integer(msg, "param")) && i < 4096; ++i)
                body += text;
            auto envelope = CompressedEnvelope::Wrap(
                Encode(kChatToClient, {{"channel", 0}, {"from", "server"}, {"text", body}}),
                Z_BEST_COMPRESSION);
            Send(event == kEventNested ? CompressedEnvelope::Wrap(envelope, Z_BEST_COMPRESSION)
                                       : envelope);
            return true;
        }
        if (event == kEventQuit) {
            Send(Encode(kForceQuit, {{"reason", text}}));
            // The quit message has only been queued here. WriteNext closes the socket once the
            // queue is empty, so it and the replies before it go out first.
            m_closeAfterWrites = true;
            if (!m_writing) CloseNow();
            return false;
        }
        Send(Encode(kCommonEvent, {{"event", static_cast<double>(event)},
                                   {"param", static_cast<double>(Integer(msg, "param"))},
                                   {"text", text}}));
        return true;
    }

    static std::vector<std::uint8_t> Packet(const NetPacket& p) {
        std::vector<std::uint8_t> out(PacketFramer::HEAD_SIZE + p.body.size());
        wire::StoreLE<std::uint16_t>(out.data(), p.id);
        wire::StoreLE<std::int32_t>(out.data() + 2, p.size);
        std::copy(p.body.begin(), p.body.end(), out.begin() + PacketFramer::HEAD_SIZE);
        return out;
    }

    // Two overlapping async_write calls could mix their bytes on the stream, so a new packet is
    // only queued while one runs, and that write's handler picks it up.
    void Send(std::vector<std::uint8_t> bytes) {
        m_queue.push_back(std::move(bytes));
        if (!m_writing) WriteNext();
    }

    void WriteNext() {
        if (m_queue.empty()) {
            m_writing = false;
            if (m_closeAfterWrites) CloseNow();
            return;
        }
        m_writing = true;
        auto self = shared_from_this();
        // The buffer points into the front element, which therefore stays queued until the handler
        // runs. A push_back on a deque leaves references to existing elements valid, so Send may
        // add packets meanwhile.
        asio::async_write(m_socket, asio::buffer(m_queue.front()),
                          [self](asio::error_code ec, std::size_t) {
                              self->m_queue.pop_front();
                              if (ec) {
                                  self->m_queue.clear();
                                  self->m_writing = false;
                                  return;
                              }
                              self->WriteNext();
                          });
    }

    // An orderly close: the client reads everything sent so far, then the end of the stream.
    void CloseNow() {
        asio::error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
    }

    asio::ip::tcp::socket m_socket;
    const std::uint32_t m_number;
    // Shared rather than borrowed, so a handler that runs after the server is gone still reads a
    // valid flag.
    std::shared_ptr<bool> m_stopped;
    std::array<std::uint8_t, 16384> m_buffer{};
    PacketFramer m_framer;
    std::deque<std::vector<std::uint8_t>> m_queue;
    bool m_writing = false;
    bool m_closeAfterWrites = false;
};

DemoServer::DemoServer(asio::io_context& io, std::uint16_t port)
    : m_io(io),
      m_acceptor(io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), port)),
      m_stopped(std::make_shared<bool>(false)) {
    Accept();
}

// Asks the socket, so that port 0 yields the number the system picked.
std::uint16_t DemoServer::Port() const {
    return m_acceptor.local_endpoint().port();
}

void DemoServer::Stop() {
    *m_stopped = true;
    asio::error_code ignored;
    m_acceptor.close(ignored);
}

void DemoServer::Accept() {
    m_acceptor.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
        if (ec || *m_stopped) return;
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // After this line only the session's own handlers keep it alive.
        std::make_shared<Session>(std::move(socket), ++m_sessions, m_stopped)->Start();
        Accept();
    });
}

}  // namespace demo
