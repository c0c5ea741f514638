// The socket client over real loopback sockets: framing across reads, envelopes, bad packets
// that cost only themselves, the events that end a connection, and write ordering.

#include <gtest/gtest.h>

#include <random>

#include "NetTestSupport.h"
#include "SocketTestSupport.h"
#include "platform/engine/Log.h"
#include "src/core/Error.h"
#include "src/net/ByteBuffer.h"
#include "src/net/CompressedEnvelope.h"
#include "src/net/Protocal.h"
#include "src/net/SocketClient.h"
#include "src/net/XNetWorkMsgDecoder.h"

using namespace nettest;

namespace {

// Field codes as the example packet shows them: B is one byte, w a signed 16-bit number, s a text
// ended by a zero byte, MT a list of the message named by its third entry. 2999 has a fixed
// four-byte body, so its packets are 14 bytes long, a number several tests count with.
constexpr const char* kDefs = R"([
  {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
  {"id": 1501, "def": [["x", "w", 0]]},
  {"id": 1600, "def": [["t", "s", 0]]},
  {"id": 2999, "def": [["tick", "I", 0]]}
])";

// The head is 10 bytes: id 0x05DC = 1500, then the whole packet size 0x12 = 18 as a 32-bit number
// at offset 2, then four zero bytes. The body is n = 2, the two x values 5 and -1, and "ab" with
// its terminator. The list has no count of its own on the wire.
const std::vector<std::uint8_t> kExample =
    Hex("DC 05 12 00 00 00 00 00 00 00 02 05 00 FF FF 61 62 00");
// The decoder's text is compared character by character, so the uneven spacing and the trailing
// comma inside the list are part of what is expected.
constexpr const char* kExampleText =
    "local ee = { n = 2,list= {[0]={ x = 5},[1]={ x = -1},}, name = 'ab'}return ee";

// The smallest well-formed packet here. Tests put it behind bad data as a marker: once its event
// arrives, the client has worked through what came before it on the same connection.
std::vector<std::uint8_t> Tick(std::uint32_t tick) {
    std::vector<std::uint8_t> body(4);
    wire::StoreLE<std::uint32_t>(body.data(), tick);
    return Packet(2999, body);
}

std::string TickText(std::uint32_t tick) {
    return "local ee = { tick = " + std::to_string(tick) + "}return ee";
}

class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Definitions are installed through a static call and are not tied to this client, so they
        // must be in place before the peer sends anything to decode.
        XNetWorkMsgDecoder::InstallMsgDef(kDefs);
        client.OnRegister();
        // Set before connecting, so the byte count covers the connection from its first read.
        client.SetReadObserver(reads.Observer());
        client.SendConnect("127.0.0.1", listener.Port());
        peer = listener.Accept();
        ASSERT_TRUE(events.WaitCount(1));
        // The Connect event stays at index 0 of the recorded events, which is why the tests skip
        // one event when they look at their own traffic.
        ASSERT_EQ(events.Codes(), std::vector<std::int32_t>{Protocal::Connect});
        ASSERT_TRUE(client.IsConnected()) << "up before its Connect event is queued";
    }

    // The events after the first `from`, once there are `count` of them.
    std::vector<NetworkEvent> EventsFrom(std::size_t from, std::size_t count) {
        // A timeout is a non-fatal failure here, since a function returning a value cannot use
        // ASSERT. Callers therefore assert the size of the result before indexing it, which also
        // catches surplus events.
        EXPECT_TRUE(events.WaitCount(from + count)) << "only " << events.Count() << " events";
        auto all = events.Events();
        // The clamp keeps the start iterator inside the vector when the wait failed and fewer than
        // `from` events exist; the result is then empty.
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }

    // Order matters: the client is built from the events' queue and reports to the read counter,
    // so both are declared before it and destroyed after it.
    Listener listener;
    EventRecorder events;
    ReadCounter reads;
    SocketClient client{events.Queue(), NetLimits{}};
    std::unique_ptr<Peer> peer;
};

// The ASSERT returns from this helper alone, so a missing text is never dereferenced but the
// calling test carries on with its next check.
void ExpectCmd(const NetworkEvent& e, std::int32_t id, const std::string& text) {
    EXPECT_EQ(e.code, Protocal::Cmd);
    EXPECT_EQ(e.msgId, id);
    ASSERT_TRUE(e.text.has_value());
    EXPECT_EQ(*e.text, text);
}

}  // namespace

TEST_F(SocketClientTest, PacketsSplitAcrossReadsAndJoinedInOneReadAreCutExactly) {
    // 18 + 14 + 18 = 50 bytes. The first and last packets are the same, so a cut that is off by a
    // few bytes shows up in the id or text of a later one.
    const auto stream = Concat({kExample, Tick(7), kExample});
    // A fixed seed keeps the cuts the same on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    std::vector<std::size_t> randomCuts;
    for (std::size_t left = stream.size(); left > 0;) {
        // Pieces are 1 to 9 bytes, shorter than the 10-byte head, so no read delivers a whole head
        // by itself. The min makes the last piece end exactly at the end of the stream.
        std::size_t n = std::min<std::size_t>(left, 1 + rng() % 9);
        randomCuts.push_back(n);
        left -= n;
    }
    const std::vector<std::pair<const char*, std::vector<std::size_t>>> splits = {
        {"one write", {stream.size()}},
        {"4 bytes, then the rest", {4, stream.size() - 4}},
        {"two packets and 5 bytes of the third, then the rest", {18 + 14 + 5, 13}},
        {"ends exactly at a packet boundary", {18 + 14, 18}},
        {"one byte at a time", std::vector<std::size_t>(stream.size(), 1)},
        {"random cuts", randomCuts},
    };
    // Runs on across the splits, because the read counter is never reset and the six splits share
    // one connection.
    std::size_t sent = 0;
    for (const auto& [name, cuts] : splits) {
        SCOPED_TRACE(name);
        const std::size_t before = events.Count();
        std::size_t at = 0;
        for (std::size_t n : cuts) {
            peer->Send({stream.begin() + static_cast<long>(at),
                        stream.begin() + static_cast<long>(at + n)});
            at += n;
            sent += n;
            // Without this wait TCP could join neighbouring writes into one read, and the split
            // under test would not happen.
            ASSERT_TRUE(reads.WaitBytes(sent)) << "each write is read on its own";
        }
        auto got = EventsFrom(before, 3);
        ASSERT_EQ(got.size(), 3u);
        ExpectCmd(got[0], 1500, kExampleText);
        ExpectCmd(got[1], 2999, TickText(7));
        ExpectCmd(got[2], 1500, kExampleText);
    }
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(SocketClientTest, EnvelopesAreInflatedAndNestedOnesUnpackedTwice) {
    // The three go out as one write, so the plain packet at the end also shows that the outer size
    // of an envelope, not its inflated size, moves the framing on.
    peer->Send(Concat({Envelope(kExample), Envelope(Envelope(Tick(42))), Tick(1)}));
    auto got = EventsFrom(1, 3);
    ASSERT_EQ(got.size(), 3u);
    ExpectCmd(got[0], 1500, kExampleText);
    ExpectCmd(got[1], 2999, TickText(42));
    ExpectCmd(got[2], 2999, TickText(1));
}

TEST_F(SocketClientTest, BadPacketIsLoggedAndDroppedWhileTheConnectionLives) {
    // Takes the expected text from the decoder itself, called as for a received packet: id from
    // the head, whole size including the head, and the body from byte 10. The test then checks how
    // the client reports an error without fixing the decoder's wording.
    auto decodeError = [](const std::vector<std::uint8_t>& packet) {
        std::string text;
        try {
            XNetWorkMsgDecoder::DecodeMsgText(wire::LoadLE<std::uint16_t>(packet.data()),
                                              static_cast<std::int32_t>(packet.size()),
                                              {packet.data() + 10, packet.size() - 10}, text);
        } catch (const std::exception& e) {
            return "OnRead end--->>>" + std::string(e.what());
        }
        return std::string("no error");
    };
    // Gives the bare message without the "OnRead end" prefix, because the inner-size cases are
    // logged without it; the corrupt case adds the prefix itself.
    auto envelopeError = [](const std::vector<std::uint8_t>& envelope) {
        try {
            CompressedEnvelope::Inflate({envelope.data() + 10, envelope.size() - 10});
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // An inner head that claims more than was inflated, and one that claims less than a head.
    auto longInner = kExample;
    // The inner packet is 18 bytes, so a claimed 100 reaches past the inflated data. The outer
    // envelope stays well formed and can be skipped by its own size.
    wire::StoreLE<std::int32_t>(longInner.data() + 2, 100);
    auto tinyInner = kExample;
    wire::StoreLE<std::int32_t>(tinyInner.data() + 2, 4);
    const auto corrupt = Packet(3000, {0, 0, 0, 0, 0x78, 0x9C, 1, 2, 3, 4, 5});

    struct Case {
        const char* name;
        std::vector<std::uint8_t> packet;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"id without definition", Packet(4242, {1, 2}), {decodeError(Packet(4242, {1, 2}))}},
        {"body too short", Packet(1500, {2, 5}), {decodeError(Packet(1500, {2, 5}))}},
        {"missing terminator", Packet(1600, {'a', 'b'}), {decodeError(Packet(1600, {'a', 'b'}))}},
        {"size mismatch", Packet(2999, {1, 0, 0, 0, 9}), {"DecodeMsg failed:[msg=2999,size=15]"}},
        {"corrupt envelope", corrupt, {"OnRead end--->>>" + envelopeError(corrupt)}},
        {"inner size beyond what was inflated",
         Envelope(longInner),
         {envelopeError(Envelope(longInner)), "1500"}},
        {"inner size below the head",
         Envelope(tinyInner),
         {envelopeError(Envelope(tinyInner)), "1500"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the expectation itself: if a helper met no error, the case would be comparing
        // against a placeholder.
        ASSERT_EQ(c.lines[0].find("no error"), std::string::npos);
        engine::LogCapture log;
        const std::size_t before = events.Count();
        peer->Send(Concat({c.packet, Tick(5)}));
        auto got = EventsFrom(before, 1);
        ASSERT_EQ(got.size(), 1u);
        ExpectCmd(got[0], 2999, TickText(5));
        // The log can be read without a further wait, since the bad packet was handled before the
        // tick whose event has just arrived. The exact comparison also rejects extra lines.
        EXPECT_EQ(log.Texts(engine::LogLevel::Error), c.lines);
    }
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(SocketClientTest, AFloodOfUndecodablePacketsGivesOneLineThenACount) {
    engine::LogCapture log;
    std::vector<std::uint8_t> flood;
    // 200 different ids, so the throttle must group by the kind of error and not by the text of
    // the line, which names the id.
    for (std::uint16_t id = 4000; id < 4200; ++id) {
        const auto packet = Packet(id, {1, 2});
        flood.insert(flood.end(), packet.begin(), packet.end());
    }
    const std::size_t before = events.Count();
    peer->Send(Concat({flood, Tick(5)}));
    auto got = EventsFrom(before, 1);
    ASSERT_EQ(got.size(), 1u);
    ExpectCmd(got[0], 2999, TickText(5));
    const auto errors = log.Texts(engine::LogLevel::Error);
    // Before the interval ends there is a single line, the one for the first id.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("message 4000"), std::string::npos) << errors[0];
    // The count comes when the interval is over, at a frame of the engine's time.
    engine::Log::BeginFrame(1, engine::Log::Stamp().seconds + engine::Log::ThrottleInterval());
    // 200 packets less the one already logged gives 199.
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).back(),
              "199 more lines like \"a packet with an undefined id\" in the last 5.0 s");
}

TEST_F(SocketClientTest, EachKindOfBadPacketGivesItsOwnFirstLineAndItsOwnCount) {
    // The inner head claims 100 bytes where 18 were inflated. This kind logs two lines, the error
    // and the inner id, and each of them is throttled on its own.
    auto overCapacity = kExample;
    wire::StoreLE<std::int32_t>(overCapacity.data() + 2, 100);
    const auto oversized = Envelope(overCapacity);
    const auto shortBody = Packet(1500, {2, 5});
    const auto undefined = Packet(4242, {1, 2});
    const auto mismatch = Packet(2999, {1, 0, 0, 0, 9});
    // A flood of each kind, the kinds taking turns: none may hide the first line of another.
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 50; ++i)
        for (const auto* p : {&shortBody, &undefined, &mismatch, &oversized})
            stream.insert(stream.end(), p->begin(), p->end());
    engine::LogCapture log;
    const std::size_t before = events.Count();
    peer->Send(Concat({stream, Tick(5)}));
    auto got = EventsFrom(before, 1);
    ASSERT_EQ(got.size(), 1u);
    ExpectCmd(got[0], 2999, TickText(5));
    auto errors = log.Texts(engine::LogLevel::Error);
    // Four kinds of packet give five first lines, because the envelope accounts for indexes 3 and
    // 4. They stand in the order the packets were sent.
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_NE(errors[0].find("DecodeMsg: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("message 4242 has no definition"), std::string::npos) << errors[1];
    EXPECT_EQ(errors[2], "DecodeMsg failed:[msg=2999,size=15]");
    EXPECT_EQ(errors[4], "1500");
    engine::Log::BeginFrame(1, engine::Log::Stamp().seconds + engine::Log::ThrottleInterval());
    errors = log.Texts(engine::LogLevel::Error);
    // Skips the five first lines, leaving the counts written by the new frame.
    const std::vector<std::string> counts(errors.begin() + 5, errors.end());
    // The counts come sorted by the name of the kind, not in the order the kinds first occurred:
    // "cannot be decoded" and "whose size" precede "with an undefined id", though the mismatch
    // packet was sent after the undefined one. Each is 50 - 1 = 49.
    const std::vector<std::string> expected = {
        "49 more lines like \"a packet that cannot be decoded\" in the last 5.0 s",
        "49 more lines like \"a packet whose size does not match its definition\" in the last 5.0 "
        "s",
        "49 more lines like \"a packet with an undefined id\" in the last 5.0 s",
        "49 more lines like \"an envelope whose inner size is over capacity\" in the last 5.0 s",
        "49 more lines like \"the inner id of an envelope over capacity\" in the last 5.0 s",
    };
    EXPECT_EQ(counts, expected);
}

// A close on a packet boundary is an ordinary end: the packet before it is delivered first, then a
// Disconnect with no id and no text. A close inside a packet is reported as an Exception instead.
TEST_F(SocketClientTest, PeerClosingQueuesDisconnect) {
    peer->Send(kExample);
    peer->Close();
    auto got = EventsFrom(1, 2);
    ASSERT_EQ(got.size(), 2u);
    ExpectCmd(got[0], 1500, kExampleText);
    EXPECT_EQ(got[1].code, Protocal::Disconnect);
    EXPECT_EQ(got[1].msgId, 0);
    EXPECT_FALSE(got[1].text.has_value());
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketClientTest, FramingErrorQueuesExceptionAndCloses) {
    engine::LogCapture log;
    auto tiny = Tick(1);
    // A size below the 10-byte head in the outer frame gives no place where the next packet could
    // start, so the stream cannot be picked up again and the connection has to end.
    wire::StoreLE<std::int32_t>(tiny.data() + 2, 5);
    // The good packet in front of the broken frame still arrives.
    peer->Send(Concat({kExample, tiny}));
    auto got = EventsFrom(1, 2);
    ASSERT_EQ(got.size(), 2u);
    ExpectCmd(got[0], 1500, kExampleText);
    EXPECT_EQ(got[1].code, Protocal::Exception);
    // The client closes its own side; the peer sees the end of the stream without having closed
    // anything.
    EXPECT_TRUE(peer->SeesEnd());
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{
                  "OnRead end--->>>packet size 5 is smaller than the head (10 bytes)"});
}

TEST_F(SocketClientTest, OversizedPacketQueuesExceptionAndCloses) {
    auto huge = Tick(1);
    // One byte over the limit. Just 14 bytes are sent, so the client must refuse on the size in
    // the head and not wait for a body that never comes.
    wire::StoreLE<std::int32_t>(huge.data() + 2, SocketClient::MAX_NET_BUFFER + 1);
    peer->Send(huge);
    auto got = EventsFrom(1, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, Protocal::Exception);
    EXPECT_TRUE(peer->SeesEnd());
}

TEST_F(SocketClientTest, DeliberateCloseAndReplacedConnectionQueueNothing) {
    client.SendConnect("127.0.0.1", listener.Port());  // replaces the first connection
    auto second = listener.Accept();
    // The first connection is really closed, not merely forgotten, when another takes its place.
    EXPECT_TRUE(peer->SeesEnd());
    ASSERT_TRUE(events.WaitCount(2));
    client.Close();
    EXPECT_TRUE(second->SeesEnd());
    EXPECT_FALSE(client.IsConnected());
    // OnRemove returns once every completion of the closed connections has run, so a stray
    // one has had its chance to report what it must not.
    client.OnRemove();
    // One Connect for each connection and nothing else: neither the replacement nor Close may add
    // a Disconnect or Exception.
    EXPECT_EQ(events.Codes(), (std::vector<std::int32_t>{Protocal::Connect, Protocal::Connect}));
}

TEST_F(SocketClientTest, ConcurrentSendsArriveWholeAndInOrderPerSender) {
    // Ticks are t * 100000 + i with i below 2000, so sender and sequence number can be recovered:
    // 300007 is sender 3, send 7.
    constexpr std::uint32_t kThreads = 4, kSends = 2000;
    std::vector<std::thread> senders;
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < kSends; ++i) {
                // Alternates the two ways of sending, an encoded table and ready bytes, so order
                // must hold between them as well as within one.
                if (i % 2) {
                    client.SendMessage(MsgValue::Map{{"msg", 2999}, {"tick", t * 100000 + i}});
                } else {
                    client.WriteMessage(Tick(t * 100000 + i));
                }
            }
        });
    }
    for (auto& s : senders) s.join();
    // Each message is 14 bytes on the wire by either way: 4 * 2000 * 14 = 112000.
    const std::size_t total = kThreads * kSends * 14;
    auto bytes = peer->Read(total);
    ASSERT_EQ(bytes.size(), total);
    std::vector<std::int64_t> last(kThreads, -1);
    for (std::size_t at = 0; at < bytes.size(); at += 14) {
        // Checking id and size at each step of 14 shows that no packet was interleaved with
        // another; one stray byte would shift the following heads.
        ASSERT_EQ(wire::LoadLE<std::uint16_t>(&bytes[at]), 2999) << "at byte " << at;
        ASSERT_EQ(wire::LoadLE<std::int32_t>(&bytes[at + 2]), 14) << "at byte " << at;
        auto tick = wire::LoadLE<std::uint32_t>(&bytes[at + 10]);
        std::uint32_t t = tick / 100000, i = tick % 100000;
        ASSERT_LT(t, kThreads);
        // The order between senders is free, but within one sender the numbers must rise by
        // exactly one. Starting at -1 makes the first expected number 0, so a lost or doubled send
        // fails too.
        ASSERT_EQ(static_cast<std::int64_t>(i), last[t] + 1) << "sender " << t;
        last[t] = i;
    }
}

TEST_F(SocketClientTest, ScriptTableAndByteBufferSendsPutExactPacketsOnTheWire) {
    // List items are keyed by their index as text. The -1 must come out as FF FF, the bytes in the
    // example packet.
    MsgValue::Map list{{"0", MsgValue(MsgValue::Map{{"x", 5}})},
                       {"1", MsgValue(MsgValue::Map{{"x", -1}})}};
    // No "msg": id 0 has no definition, so nothing goes out.
    client.SendMessage(MsgValue::Map{{"n", 2}, {"name", "ab"}});
    // An id with a fraction throws instead of being rounded to 1500, while the id given as the
    // text "1500" just below is accepted.
    EXPECT_THROW(client.SendMessage(MsgValue::Map{{"msg", 1500.5}, {"n", 2}}), Orvex::Error);
    client.SendMessage(
        MsgValue::Map{{"msg", "1500"}, {"n", 2}, {"list", MsgValue(list)}, {"name", "ab"}});
    ByteBuffer buffer;
    for (std::uint8_t b : Tick(3)) buffer.WriteByte(b);
    client.SendMessage(buffer);
    // Sending a ByteBuffer closes it, so the caller cannot go on writing to it.
    EXPECT_TRUE(buffer.IsClosed());
    // The comparison starts at the first byte of the connection, so anything written by the two
    // sends that must fail would shift it and be noticed.
    EXPECT_EQ(peer->Read(18 + 14), Concat({kExample, Tick(3)}));
}

TEST(SocketClientIdle, SendWhileNotConnectedIsSilentAndRefusedConnectQueuesException) {
    XNetWorkMsgDecoder::InstallMsgDef(kDefs);
    EventRecorder events;
    SocketClient client(events.Queue(), NetLimits{});
    client.OnRegister();
    {
        engine::LogCapture log;
        EXPECT_FALSE(client.WriteMessage(kExample));
        client.SendMessage(MsgValue::Map{{"msg", 2999}, {"tick", 1}});
        // The front() after the stream operator is evaluated only when the expectation fails, that
        // is, when there is a line to show.
        EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
    }
    int port = 0;
    {
        Listener unused;  // bound and released: nothing listens there afterwards
        port = unused.Port();
    }
    client.SendConnect("127.0.0.1", port);
    ASSERT_TRUE(events.WaitCount(1));
    // A refused connect gives a single Exception, with no Connect before it.
    EXPECT_EQ(events.Codes(), std::vector<std::int32_t>{Protocal::Exception});
    EXPECT_FALSE(client.IsConnected());
}

// The complete packet in front is still delivered; the remainder then turns the close into an
// Exception, and the log line tells how much of the packet had arrived.
TEST_F(SocketClientTest, AStreamEndingInsideAPacketIsAnException) {
    struct Case {
        const char* name;
        std::size_t keep;  // bytes of the second packet that are sent
        std::string line;
    };
    const std::vector<Case> cases = {
        {"inside the head", 3,
         "OnRead end--->>>the server closed the connection inside a packet (3 of at least 10 "
         "bytes received)"},
        {"inside the body", 12,
         "OnRead end--->>>the server closed the connection inside a packet (12 of 18 bytes "
         "received)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before this one ended its connection, so a new one is opened. The first case
        // uses the one from SetUp.
        if (&c != &cases.front()) {  // each case on a connection of its own
            const std::size_t before = events.Count();
            client.SendConnect("127.0.0.1", listener.Port());
            peer = listener.Accept();
            ASSERT_TRUE(events.WaitCount(before + 1));
        }
        engine::LogCapture log;
        const std::size_t start = events.Count();
        peer->Send(Concat({Tick(4), {kExample.begin(), kExample.begin() + c.keep}}));
        peer->Close();
        auto got = EventsFrom(start, 2);
        ASSERT_EQ(got.size(), 2u);
        ExpectCmd(got[0], 2999, TickText(4));
        EXPECT_EQ(got[1].code, Protocal::Exception);
        EXPECT_EQ(log.Texts(engine::LogLevel::Error), std::vector<std::string>{c.line});
        EXPECT_FALSE(client.IsConnected());
    }
}

// A server that floods: the client holds at most the queue's bounds (by events or by bytes),
// stops reading meanwhile so that the rest waits in TCP, and loses nothing.
TEST(SocketClientFlowControl, AFullQueueStopsReadingAndNothingIsLost) {
    // N with 4000 is a text of fixed length, sent without a terminator. A packet is 10 + 4 + 4000
    // = 4014 bytes.
    XNetWorkMsgDecoder::InstallMsgDef(
        R"([{"id": 1700, "def": [["seq", "I", 0], ["t", "N", 4000]]}])");
    const std::string filler(4000, 'a');
    auto packet = [&](std::uint32_t seq) {
        std::vector<std::uint8_t> body(4);
        wire::StoreLE<std::uint32_t>(body.data(), seq);
        body.insert(body.end(), filler.begin(), filler.end());
        return Packet(1700, body);
    };
    // Measured with a one-digit seq: 27 + 4000 + 11 = 4038 bytes. Larger numbers make the real
    // text slightly longer, so the bound built from this is a little strict.
    const std::size_t textBytes =
        ("local ee = { seq = 0, t = '" + filler + "'}return ee").size();  // at least
    struct Case {
        const char* name;
        NetworkEventQueue::Limits limits;
        std::size_t mostEvents, mostBytes;
    };
    const std::vector<Case> cases = {
        {"by events", {8, 1u << 30}, 8, ~std::size_t{0}},
        {"by bytes", {1u << 20, 40000}, ~std::size_t{0}, 40000 + 2 * textBytes},
    };
    constexpr std::uint32_t kPackets = 5000;  // 20 MB, far more than the socket buffers hold
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener listener;
        EventRecorder events(c.limits);
        SocketClient client(events.Queue(), NetLimits{});
        client.OnRegister();
        client.SendConnect("127.0.0.1", listener.Port());
        auto peer = listener.Accept();
        // Needs a thread of its own: once the client stops reading and TCP is full, sending blocks
        // until events have been taken from the queue.
        std::thread server([&] {
            for (std::uint32_t i = 0; i < kPackets; ++i) peer->Send(packet(i));
        });
        // One more than the packets, for the Connect event at index 0.
        ASSERT_TRUE(events.WaitCount(1 + kPackets));
        server.join();
        const auto got = events.Events();
        for (std::uint32_t i = 0; i < kPackets; ++i) {
            ASSERT_EQ(got[1 + i].msgId, 1700);
            // The comma closes the number, so that "seq = 1," does not match 10 or 100.
            ASSERT_NE(got[1 + i].text->find("seq = " + std::to_string(i) + ","), std::string::npos)
                << "in order, none lost";
        }
        // The high-water marks prove that reading really paused; the complete sequence alone would
        // also pass with a queue that grew without limit.
        EXPECT_LE(events.Queue().MostPending(), c.mostEvents);
        EXPECT_LE(events.Queue().MostPendingBytes(), c.mostBytes);
        EXPECT_TRUE(client.IsConnected());
    }
}

// A server that reads nothing: sends beyond the send queue's bound are refused with a warning,
// and a write that makes no progress for the (injected) time-out ends the connection.
TEST(SocketClientWrites, TheSendQueueIsBoundedAndAStalledWriteEndsTheConnection) {
    XNetWorkMsgDecoder::InstallMsgDef(kDefs);
    Listener listener(4096);  // a tiny receive window at the server
    EventRecorder events;
    NetLimits limits;
    constexpr std::size_t kBulk = 16u << 20;  // more than the socket buffers can take
    // 16777216 + 100 = 16777316, room for exactly the two writes below.
    limits.sendQueueMaxBytes = kBulk + 100;
    limits.writeTimeout = std::chrono::milliseconds(200);
    SocketClient client(events.Queue(), limits);
    client.OnRegister();
    client.SendConnect("127.0.0.1", listener.Port());
    auto peer = listener.Accept();
    ASSERT_TRUE(events.WaitCount(1));

    engine::LogCapture log;
    EXPECT_TRUE(client.WriteMessage(std::vector<std::uint8_t>(kBulk, 0)));
    // Fills the queue to the last byte: reaching the bound is allowed, passing it is not.
    EXPECT_TRUE(client.WriteMessage(std::vector<std::uint8_t>(100, 0)));
    EXPECT_FALSE(client.WriteMessage(Tick(1)));
    // The whole 16 MB still counts as waiting although the socket has taken part of it, so a
    // write's bytes are held against the bound until that write is done.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"SendMessage--->>>the send queue is full (16777316 bytes "
                                       "waiting, at most 16777316): 14 bytes refused"});

    // The peer stays open and silent, so the second event can come only from the write time-out.
    ASSERT_TRUE(events.WaitCount(2));
    EXPECT_EQ(events.Codes(), (std::vector<std::int32_t>{Protocal::Connect, Protocal::Exception}));
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 is a starts-with test; the rest of the line is left open.
    EXPECT_EQ(errors[0].rfind("OnWrite end--->>>a write made no progress for 200 ms, ", 0), 0u)
        << errors[0];
    // The Exception event carries its cause along with the code, so a dead link can be told from
    // other failures.
    EXPECT_EQ(events.Events()[1].cause, "dead link: no progress for 200 ms");
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.WriteMessage(Tick(2))) << "dropped once the connection is gone";
}
