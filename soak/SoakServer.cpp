/*
 * Serves one loopback client at a time with a steady, numbered stream of packets and keeps a
 * record of what each connection was sent. Accept creates a Session, whose Tick queues packets on
 * a timer and whose Flush writes them; End files the record and calls Accept again, until Finish
 * breaks this circle. Session state belongs to the io_context thread, so only the records need the
 * mutex. Pending handlers hold a shared_ptr to their session, which keeps it alive until the last
 * has run. Call Start, then Finish, then Join: Join does not stop the server by itself.
 */
#include "soak/SoakServer.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "src/net/CompressedEnvelope.h"
#include "src/net/PacketFramer.h"
#include "src/net/WireBytes.h"
#include "src/net/XNetWorkMsgDecoder.h"

namespace soak {

const char* const kMessageDefinitions = R"([
  {"id": 3001, "def": [["conn", "I", 0], ["seq", "I", 0]]},
  {"id": 3002, "def": [["conn", "I", 0], ["seq", "I", 0], ["text", "s", 0]]}
])";

namespace {

using Clock = std::chrono::steady_clock;

// The definitions must be installed first, as the SoakServer constructor does; an id without one
// throws.
std::vector<std::uint8_t> Encode(std::uint16_t id, const MsgValue::Map& values) {
    auto packet = XNetWorkMsgDecoder::EncodeMsg(id, values);
    if (!packet) throw std::runtime_error("no definition for message " + std::to_string(id));
    return std::move(*packet);
}

// A text that compresses well, as chat and item lists do.
std::string BurstText() {
    std::string text;
    // The numbers 0 to 49 repeat; one round is 440 bytes, so nine rounds and five more items give
    // exactly 4,000.
    for (int i = 0; text.size() < 4000; ++i) text += "item " + std::to_string(i % 50) + "; ";
    return text;
}

void Append(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

}  // namespace

class SoakServer::Session : public std::enable_shared_from_this<Session> {
public:
    Session(SoakServer& server, asio::ip::tcp::socket socket, std::uint32_t number)
        : m_server(server), m_socket(std::move(socket)), m_timer(server.m_io) {
        m_record.number = number;
    }

    // The session must already be owned by a shared_ptr, since Read and Tick call
    // shared_from_this.
    void Start() {
        m_start = m_lastEnvelope = Clock::now();
        Read();
        Tick();
    }

    // Sends nothing more; closes once everything sent so far is written.
    void BeginClose() {
        // Tick and Finish can both ask for the close; the second call changes nothing.
        if (m_closing) return;
        m_closing = true;
        m_timer.cancel();
        // With a write under way, Flush's handler closes instead, once the queue is empty.
        if (!m_writing && m_pending.empty()) {
            CloseNow();
            return;
        }
        // A client that stopped reading never lets the last write finish: without a bound the
        // soak would wait for it for ever instead of reporting the connection as failed.
        m_timer.expires_after(kCloseGrace);
        auto self = shared_from_this();
        m_timer.async_wait([self](asio::error_code ec) {
            if (!ec) self->End(false);
        });
    }

private:
    static constexpr auto kCloseGrace = std::chrono::seconds(10);

    // The client sends nothing; a read only ends when it leaves.
    void Read() {
        auto self = shared_from_this();
        m_socket.async_read_some(asio::buffer(m_scratch), [self](asio::error_code ec, std::size_t) {
            if (self->m_done) return;
            if (ec) {
                self->End(false);
                return;
            }
            self->Read();
        });
    }

    void Tick() {
        if (m_closing || m_done) return;
        const ServerOptions& o = m_server.m_options;
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - m_start).count();
        // Counted from the start of the connection, so late timers lose nothing: at 5,000 a
        // second, a tick at 7 ms queues 35 packets and the next, at 12.1 ms, queues 60 - 35 = 25.
        const auto due =
            static_cast<std::uint64_t>(std::floor(elapsed * o.packetsPerSecond)) - m_scheduled;
        m_scheduled += due;
        // Held-back ticks are dropped, not postponed: m_scheduled has already moved on, and m_seq
        // leaves no gap for them.
        if (m_pending.size() > o.maxPendingBytes) {
            m_record.heldBack += due;
        } else {
            for (std::uint64_t i = 0; i < due; ++i)
                Append(m_pending, Encode(kTickId, {{"conn", m_record.number}, {"seq", ++m_seq}}));
            m_record.sent += due;
        }
        if (now - m_lastEnvelope >= o.envelopeEvery) {
            // Stepping by the interval rather than to now keeps a late tick from shifting later
            // envelopes: the first, sent at 1,004 ms, leaves the next due at 2,000 ms.
            m_lastEnvelope += o.envelopeEvery;
            Append(m_pending, CompressedEnvelope::Wrap(Encode(kBurstId, {{"conn", m_record.number},
                                                                         {"seq", ++m_seq},
                                                                         {"text", m_burstText}})));
            ++m_record.sent;
            ++m_record.envelopes;
        }
        Flush();
        if (now - m_start >= o.closeEvery) {
            BeginClose();
            return;
        }
        m_timer.expires_after(std::chrono::milliseconds(5));
        auto self = shared_from_this();
        m_timer.async_wait([self](asio::error_code ec) {
            if (!ec) self->Tick();
        });
    }

    void Flush() {
        // Writes on one socket must not overlap, and asio reads m_inFlight until the handler runs,
        // so new packets gather in m_pending meanwhile.
        if (m_writing || m_pending.empty() || m_done) return;
        m_writing = true;
        m_inFlight.clear();
        m_inFlight.swap(m_pending);
        auto self = shared_from_this();
        asio::async_write(m_socket, asio::buffer(m_inFlight),
                          [self](asio::error_code ec, std::size_t) {
                              self->m_writing = false;
                              if (self->m_done) return;
                              if (ec) {
                                  self->End(false);
                                  return;
                              }
                              // This may start the next write and set m_writing again, so the
                              // close below waits for a drained queue.
                              self->Flush();
                              if (self->m_closing && !self->m_writing && self->m_pending.empty())
                                  self->CloseNow();
                          });
    }

    // An orderly close: the client reads everything sent so far, then the end of the stream.
    void CloseNow() {
        asio::error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
        End(true);
    }

    void End(bool orderly) {
        // Several handlers can get here for one connection; only the first files a record.
        if (m_done) return;
        auto self = shared_from_this();  // the server lets go of this session below
        m_done = true;
        m_timer.cancel();
        asio::error_code ignored;
        m_socket.close(ignored);
        m_record.closed = orderly;
        m_record.seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        // Filed before the next accept, so the records stay in connection order.
        m_server.Record(m_record);
        if (m_server.m_session.get() == this) m_server.m_session.reset();
        if (!m_server.m_finishing) m_server.Accept();
    }

    SoakServer& m_server;
    asio::ip::tcp::socket m_socket;
    asio::steady_timer m_timer;
    ConnectionRecord m_record;
    Clock::time_point m_start, m_lastEnvelope;
    std::uint64_t m_scheduled = 0;  // ticks the schedule asked for so far
    std::uint32_t m_seq = 0;
    std::vector<std::uint8_t> m_pending, m_inFlight;
    std::array<std::uint8_t, 256> m_scratch{};
    const std::string m_burstText = BurstText();
    bool m_writing = false, m_closing = false, m_done = false;
};

// Port 0 lets the system pick a free port. The acceptor listens from here on, so a client may
// connect before Start.
SoakServer::SoakServer(ServerOptions options)
    : m_options(options),
      m_acceptor(m_io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
    XNetWorkMsgDecoder::InstallMsgDef(kMessageDefinitions);
    Accept();
}

SoakServer::~SoakServer() {
    if (m_thread.joinable()) {
        Finish();
        Join();
    }
}

// local_endpoint throws on a closed acceptor, so ask before Finish.
std::uint16_t SoakServer::Port() const {
    return m_acceptor.local_endpoint().port();
}

void SoakServer::Start() {
    m_thread = std::thread([this] { m_io.run(); });
}

void SoakServer::Finish() {
    // Posted, so that the flag, the acceptor and the session are touched on the server thread.
    asio::post(m_io, [this] {
        m_finishing = true;
        asio::error_code ignored;
        m_acceptor.close(ignored);
        if (m_session) m_session->BeginClose();
    });
}

void SoakServer::Join() {
    if (m_thread.joinable()) m_thread.join();
}

std::vector<ConnectionRecord> SoakServer::Connections() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

void SoakServer::Accept() {
    m_acceptor.async_accept([this](asio::error_code ec, asio::ip::tcp::socket socket) {
        // Closing the acceptor ends the pending accept with an error; m_finishing covers a client
        // accepted just before.
        if (ec || m_finishing) return;
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        // One client at a time: the next accept waits until this connection has ended.
        m_session = std::make_shared<Session>(*this, std::move(socket), ++m_sessions);
        m_session->Start();
    });
}

void SoakServer::Record(const ConnectionRecord& record) {
    std::lock_guard lock(m_mutex);
    m_records.push_back(record);
}

}  // namespace soak
