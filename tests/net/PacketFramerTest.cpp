/*
 * Cuts byte streams into chunks at chosen places and checks that the same packets come out
 * wherever the cuts fall, and that bad sizes are refused. Packet and Concat build the stream, and
 * FeedAll plays the receiver: it feeds a chunk, skips the bytes used, takes a finished packet and
 * goes on until more input is needed or an error appears. The framer keeps a partial packet
 * between calls, so a new stream needs a fresh framer or a Reset.
 */
#include "src/net/PacketFramer.h"

#include <gtest/gtest.h>

#include <random>

#include "NetTestSupport.h"
#include "src/net/WireBytes.h"

namespace {

// The head is 10 bytes: id at 0, size at 2 and four reserved bytes at 6, low byte first. The size
// counts the head as well, so a 5-byte body gives 15.
std::vector<std::uint8_t> Packet(std::uint16_t id, std::size_t bodyLen, std::uint8_t fill) {
    std::vector<std::uint8_t> p(10 + bodyLen, fill);
    wire::StoreLE(p.data(), id);
    wire::StoreLE(p.data() + 2, static_cast<std::int32_t>(p.size()));
    wire::StoreLE(p.data() + 6, std::uint32_t{0xDEADBEEF});  // reserved bytes are ignored
    return p;
}

// Feeds the chunks in order and collects every packet, stopping at the first error.
struct FeedResult {
    std::vector<NetPacket> packets;
    PacketFramer::Status last = PacketFramer::Status::NeedMore;
    std::string reason;
};

// The cuts are ascending offsets into the whole stream, and what follows the last one is fed as a
// final chunk. After an error the remaining chunks are not fed.
FeedResult FeedAll(PacketFramer& f, const std::vector<std::uint8_t>& stream,
                   const std::vector<std::size_t>& cuts) {
    FeedResult run;
    std::size_t start = 0;
    auto feed = [&](std::span<const std::uint8_t> chunk) {
        while (true) {
            std::size_t used = 0;
            run.last = f.Feed(chunk, used);
            // One chunk can hold several packets, and Feed stops after each, so the loop goes on
            // with the unused rest. Even an empty rest is fed once more, which is why a clean run
            // ends with NeedMore and not Complete.
            chunk = chunk.subspan(used);
            if (run.last == PacketFramer::Status::Complete) {
                run.packets.push_back(f.TakePacket());
                continue;
            }
            if (run.last == PacketFramer::Status::Error) run.reason = f.Reason();
            return;
        }
    };
    for (std::size_t cut : cuts) {
        feed(std::span(stream).subspan(start, cut - start));
        if (run.last == PacketFramer::Status::Error) return run;
        start = cut;
    }
    feed(std::span(stream).subspan(start));
    return run;
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(PacketFramer, CutsPacketsOutOfAnySplit) {
    auto stream = Concat(
        {Packet(1001, 5, 0xA1), Packet(7, 0, 0), Packet(3000, 300, 0xC3), Packet(65535, 1, 0xFF)});
    auto check = [&](const FeedResult& run, const std::string& how) {
        ASSERT_EQ(run.packets.size(), 4u) << how;
        EXPECT_EQ(run.last, PacketFramer::Status::NeedMore) << how;
        EXPECT_EQ(run.packets[0].id, 1001);
        EXPECT_EQ(run.packets[0].size, 15);
        EXPECT_EQ(run.packets[0].body, std::vector<std::uint8_t>(5, 0xA1)) << how;
        EXPECT_EQ(run.packets[1].body.size(), 0u);
        EXPECT_EQ(run.packets[2].body, std::vector<std::uint8_t>(300, 0xC3)) << how;
        EXPECT_EQ(run.packets[3].id, 65535);
    };
    {
        PacketFramer f;
        check(FeedAll(f, stream, {}), "in one piece");
        EXPECT_EQ(f.Pending(), 0u);
    }
    {
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < stream.size(); ++i) everyByte.push_back(i);
        PacketFramer f;
        check(FeedAll(f, stream, everyByte), "one byte at a time");
    }
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::size_t> cuts;
        // The fixed seed makes a failing round repeatable. The first cut may be 0, which feeds an
        // empty chunk; after that the chunks are 1 to 60 bytes long.
        for (std::size_t at = rng() % 40; at < stream.size(); at += 1 + rng() % 60)
            cuts.push_back(at);
        PacketFramer f;
        check(FeedAll(f, stream, cuts), "random split " + std::to_string(round));
    }
}

// The packets take 12, 12 and 30 bytes, and 7 are cut off the end. Two come out and 23 bytes stay
// pending. The cut at 4 falls inside the first size field.
TEST(PacketFramer, IncompletePacketWaits) {
    auto stream = Concat({Packet(1, 2, 1), Packet(2, 2, 2), Packet(3, 20, 3)});
    stream.resize(stream.size() - 7);
    PacketFramer f;
    FeedResult run = FeedAll(f, stream, {4});
    ASSERT_EQ(run.packets.size(), 2u);
    EXPECT_EQ(run.packets[1].id, 2);
    EXPECT_EQ(f.Pending(), 30u - 7);
}

TEST(PacketFramer, SizeFieldIsCheckedBeforeAnyAllocation) {
    struct Case {
        std::int32_t size;
        const char* reason;
    } cases[] = {
        {9, "packet size 9 is smaller than the head (10 bytes)"},
        {0, "packet size 0 is smaller than the head (10 bytes)"},
        {-5, "packet size -5 is smaller than the head (10 bytes)"},
        {131073, "packet size 131073 exceeds the receive buffer (131072 bytes)"},
        {0x7FFFFFFF, "packet size 2147483647 exceeds the receive buffer (131072 bytes)"},
    };
    for (const Case& c : cases) {
        // Six bytes reach just to the end of the size field, so the error must come before the
        // rest of the head has arrived.
        std::vector<std::uint8_t> head(6);
        wire::StoreLE(head.data() + 2, c.size);
        PacketFramer f;
        FeedResult run = FeedAll(f, head, {});
        EXPECT_EQ(run.last, PacketFramer::Status::Error);
        EXPECT_EQ(run.reason, c.reason);
        std::size_t used = 0;
        EXPECT_EQ(f.Feed(Packet(1, 1, 1), used), PacketFramer::Status::Error)
            << "errors are sticky";
        f.Reset();
        EXPECT_EQ(FeedAll(f, Packet(1, 1, 1), {}).packets.size(), 1u) << "Reset starts over";
    }
    PacketFramer f;
    // Head and body make exactly 131072 bytes, the upper limit, one less than the size refused
    // above. The cut at 3 splits the size field.
    auto max = Packet(9, 131072 - 10, 0x5A);
    ASSERT_EQ(FeedAll(f, max, {3, 70000}).packets.size(), 1u) << "the largest packet passes";
}
