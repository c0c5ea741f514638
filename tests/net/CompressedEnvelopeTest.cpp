/*
 * Checks that compressed envelopes unpack to the packet inside them and that broken or oversized
 * ones raise Orvex::Error. The helpers build input from the inside out: Packet puts a head before
 * a body, EnvelopeBody deflates such a packet behind four filler bytes, and the result goes
 * straight to Inflate, or under a head with id 3000 to Open. Failures pass through ErrorOf, which
 * turns the exception into text, so a test can tell which check refused the input.
 */
#include "src/net/CompressedEnvelope.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "NetTestSupport.h"
#include "src/core/Error.h"
#include "src/net/WireBytes.h"

namespace {

// The size is taken as given, not computed, so a test can claim a wrong length. The id sits at
// offset 0, the size at 2, and the last four bytes of the head stay zero. A true size counts the
// head as well: 8 body bytes make 18.
std::vector<std::uint8_t> Packet(std::uint16_t id, std::int32_t size,
                                 std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> p(10);
    wire::StoreLE(p.data(), id);
    wire::StoreLE(p.data() + 2, size);
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
    // n goes in as the capacity of the buffer and comes back as the compressed length, hence the
    // worst-case allocation first and the trim afterwards.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
    out.resize(n);
    return out;
}

// An envelope body: 4 bytes nobody reads, then the compressed data.
std::vector<std::uint8_t> EnvelopeBody(const std::vector<std::uint8_t>& inflated) {
    std::vector<std::uint8_t> body{0xAA, 0xBB, 0xCC, 0xDD};
    auto z = Deflate(inflated);
    body.insert(body.end(), z.begin(), z.end());
    return body;
}

std::string ErrorOf(const std::vector<std::uint8_t>& body) {
    try {
        CompressedEnvelope::Inflate(body);
    } catch (const Orvex::Error& e) {
        return e.what();
    }
    // Reached only when Inflate accepted the body; the text then fails the caller's substring
    // check and shows up in its output.
    return "(no error)";
}

#define EXPECT_CONTAINS(text, part) \
    EXPECT_NE(std::string(text).find(part), std::string::npos) << (text)

}  // namespace

TEST(CompressedEnvelope, InflatesTheFirstInnerPacketOnly) {
    auto inner = Packet(1500, 18, nettest::Hex("02 05 00 FF FF 61 62 00"));
    // Five bytes follow the inner packet in the stream. Its size of 18 ends it after 8 body bytes,
    // so none of them may appear in the result.
    auto withTail = inner;
    withTail.insert(withTail.end(), {1, 2, 3, 4, 5});
    NetPacket p = CompressedEnvelope::Inflate(EnvelopeBody(withTail));
    EXPECT_EQ(p.id, 1500);
    EXPECT_EQ(p.size, 18);
    EXPECT_EQ(p.body, nettest::Hex("02 05 00 FF FF 61 62 00"));
}

TEST(CompressedEnvelope, NestedEnvelopesAreUnpackedInTurn) {
    auto inner = Packet(1501, 12, {0x05, 0x00});
    auto middle = EnvelopeBody(inner);
    // What the outer envelope inflates to is again a packet with id 3000, so Open has to unpack
    // twice before it reaches 1501.
    auto outerInflated = Packet(3000, static_cast<std::int32_t>(10 + middle.size()), middle);
    NetPacket outer{3000, static_cast<std::int32_t>(10 + EnvelopeBody(outerInflated).size()),
                    EnvelopeBody(outerInflated)};
    NetPacket p = CompressedEnvelope::Open(outer);
    EXPECT_EQ(p.id, 1501);
    EXPECT_EQ(p.body, std::vector<std::uint8_t>({0x05, 0x00}));

    NetPacket plain{7, 11, {1}};
    EXPECT_EQ(CompressedEnvelope::Open(plain).body, plain.body) << "not an envelope: as it is";

    // Envelopes wrapped beyond the nesting limit are refused.
    std::vector<std::uint8_t> wrapped = inner;
    // One wrap more than MaxNesting. Each turn adds a head, so the next turn wraps a complete
    // packet.
    for (int i = 0; i < CompressedEnvelope::MaxNesting + 1; ++i) {
        auto body = EnvelopeBody(wrapped);
        wrapped = Packet(3000, static_cast<std::int32_t>(10 + body.size()), body);
    }
    NetPacket deep{3000, 0, std::vector<std::uint8_t>(wrapped.begin() + 10, wrapped.end())};
    EXPECT_THROW(CompressedEnvelope::Open(deep), Orvex::Error);
}

TEST(CompressedEnvelope, AWrappedPacketOpensToItselfAtEveryLevelAndNesting) {
    const auto inner = Packet(1502, 14, {1, 2, 3, 4});
    const auto head = [](const std::vector<std::uint8_t>& bytes) {
        NetPacket p{wire::LoadLE<std::uint16_t>(bytes.data()),
                    wire::LoadLE<std::int32_t>(bytes.data() + 2),
                    {bytes.begin() + PacketFramer::HEAD_SIZE, bytes.end()}};
        // The size Wrap writes must count the whole packet, head included.
        EXPECT_EQ(p.size, static_cast<std::int32_t>(bytes.size()));
        return p;
    };
    // For zlib, 0 stores without compressing, -1 picks the default level and 9 compresses hardest.
    for (const int level : {0, -1, 9}) {
        SCOPED_TRACE(level);
        const auto once = CompressedEnvelope::Wrap(inner, level);
        const auto twice = CompressedEnvelope::Wrap(once, level);
        for (const auto* wrapped : {&once, &twice}) {
            NetPacket opened = CompressedEnvelope::Open(head(*wrapped));
            EXPECT_EQ(opened.id, 1502);
            EXPECT_EQ(opened.size, 14);
            EXPECT_EQ(opened.body, std::vector<std::uint8_t>({1, 2, 3, 4}));
        }
    }
}

TEST(CompressedEnvelope, InnerSizeMustBeSoundAndActuallyInflated) {
    // A size beyond what was inflated is an error, never a zero-filled body.
    EXPECT_CONTAINS(ErrorOf(EnvelopeBody(Packet(1, 50, {1, 2, 3}))), "only 13 bytes were inflated");
    EXPECT_CONTAINS(ErrorOf(EnvelopeBody(Packet(1, 9, {1, 2, 3}))), "smaller than its head");
    EXPECT_CONTAINS(ErrorOf(EnvelopeBody(Packet(1, -1, {}))), "smaller than its head");
    EXPECT_CONTAINS(ErrorOf(EnvelopeBody({1, 2, 3})), "inside the inner head");
    EXPECT_CONTAINS(ErrorOf({1, 2, 3, 4}), "holds no compressed data");
    EXPECT_CONTAINS(ErrorOf({1, 2, 3, 4, 'n', 'o', 't', 'z'}), "inflate failed");
    // A zlib stream ends with a 4-byte checksum, so cutting 6 bytes also removes the end of the
    // compressed data itself.
    auto truncated = EnvelopeBody(Packet(1, 2010, std::vector<std::uint8_t>(2000, 7)));
    truncated.resize(truncated.size() - 6);
    EXPECT_THROW(CompressedEnvelope::Inflate(truncated), Orvex::Error);
}

TEST(CompressedEnvelope, BombsCostNothing) {
    // 16 MiB of zeros compress to about 16 KiB; the inner head claims all of it.
    std::vector<std::uint8_t> huge(16u << 20, 0);
    wire::StoreLE(huge.data(), std::uint16_t{1});
    wire::StoreLE(huge.data() + 2, static_cast<std::int32_t>(huge.size()));
    auto body = EnvelopeBody(huge);
    EXPECT_CONTAINS(ErrorOf(body), "bytes this envelope may inflate to");

    // Within 30 times the compressed length it is a packet like any other.
    std::vector<std::uint8_t> noise(2000);
    // A fixed xorshift sequence gives bytes that hardly compress, and the same ones on every run.
    std::uint32_t x = 2463534242u;
    for (auto& b : noise) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    auto ok = EnvelopeBody(Packet(2, 2010, noise));
    // Guards the premise of the test: without the 4 filler bytes, the compressed length must
    // really allow 2010 bytes.
    ASSERT_LE(2010u, 30 * (ok.size() - 4));
    EXPECT_EQ(CompressedEnvelope::Inflate(ok).body, noise);
    // Beyond it, even though the stream holds the bytes, it is refused.
    std::vector<std::uint8_t> more(200000, 0);
    auto big = EnvelopeBody(Packet(2, 200010, more));
    // 200010 bytes would need at least 6667 compressed ones, and a run of zeros shrinks far below
    // that. The claimed size is true here, so only the ratio can be the reason for refusal.
    ASSERT_GT(200010u, 30 * (big.size() - 4));
    EXPECT_CONTAINS(ErrorOf(big), "may inflate to");
}
