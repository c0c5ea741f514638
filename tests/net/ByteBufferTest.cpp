/*
 * Pins down the byte layout and limits of the network buffer and of the helpers that swap and read
 * bytes. A ByteBuffer made without arguments only writes, and one made from bytes only reads, so
 * round trips pass ToBytes() of the first to a second. Expected layouts are given as hex text,
 * which shows the mix of byte orders directly. The helpers are checked on their own, without a
 * buffer.
 */
#include "src/net/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NetTestSupport.h"
#include "src/core/Error.h"
#include "src/net/Converter.h"
#include "src/net/NetUtil.h"

using nettest::Hex;

// A string is preceded by a 2-byte count, while WriteBytes and WriteBuffer use 4 bytes; both
// counts are little-endian. Floats go the other way: 1.0f is 0x3F800000 and is written as 3F 80 00
// 00.
TEST(ByteBuffer, WritesIntegersLittleEndianAndFloatsBigEndian) {
    struct Case {
        const char* what;
        void (*write)(ByteBuffer&);
        const char* hex;
    } cases[] = {
        {"WriteInt 1", [](ByteBuffer& b) { b.WriteInt(1); }, "01 00 00 00"},
        {"WriteInt -2", [](ByteBuffer& b) { b.WriteInt(-2); }, "FE FF FF FF"},
        {"WriteShort 1", [](ByteBuffer& b) { b.WriteShort(1); }, "01 00"},
        {"WriteLong", [](ByteBuffer& b) { b.WriteLong(0x0102030405060708); },
         "08 07 06 05 04 03 02 01"},
        {"WriteByte", [](ByteBuffer& b) { b.WriteByte(0xAB); }, "AB"},
        {"WriteFloat 1.0", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, "3F 80 00 00"},
        {"WriteDouble 1.0", [](ByteBuffer& b) { b.WriteDouble(1.0); }, "3F F0 00 00 00 00 00 00"},
        {"WriteString ab", [](ByteBuffer& b) { b.WriteString("ab"); }, "02 00 61 62"},
        {"WriteBytes", [](ByteBuffer& b) { b.WriteBytes(Hex("01 02 03")); },
         "03 00 00 00 01 02 03"},
        {"WriteBuffer", [](ByteBuffer& b) { b.WriteBuffer(std::string("a\0b", 3)); },
         "03 00 00 00 61 00 62"},
    };
    for (const Case& c : cases) {
        ByteBuffer b;
        c.write(b);
        EXPECT_EQ(b.ToBytes(), Hex(c.hex)) << c.what;
    }
}

// The values sit at the edges of their types: 200 and 65535 must come back unsigned, and the
// smallest subnormal double shows that no bit is lost.
TEST(ByteBuffer, ReadsBackWhatWasWritten) {
    ByteBuffer w;
    w.WriteByte(200);
    w.WriteInt(std::numeric_limits<std::int32_t>::min());
    w.WriteShort(65535);
    w.WriteLong(-1234567890123456789);
    w.WriteFloat(-2.5f);
    w.WriteDouble(std::numeric_limits<double>::denorm_min());
    ByteBuffer r(w.ToBytes());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadInt(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.ReadShort(), 65535);
    EXPECT_EQ(r.ReadLong(), -1234567890123456789);
    EXPECT_EQ(r.ReadFloat(), -2.5f);
    EXPECT_EQ(r.ReadDouble(), std::numeric_limits<double>::denorm_min());
    // At the end of the data ReadBytes gives an empty result, but a read of fixed size throws.
    EXPECT_EQ(r.ReadBytes().size(), 0u);
    EXPECT_THROW(r.ReadByte(), Orvex::Error);
}

TEST(ByteBuffer, StringReadsTakeTheRestWithoutPrefix) {
    ByteBuffer r(Hex("02 00 61 62"));
    // ReadString doesn't use the count that WriteString puts in front, so the caller has to read
    // it first.
    EXPECT_EQ(r.ReadShort(), 2);
    EXPECT_EQ(r.ReadString(), "ab");

    ByteBuffer zero(Hex("61 62 00 63"));
    EXPECT_EQ(zero.ReadString(), std::string("ab\0c", 4));
    EXPECT_EQ(zero.ToBytes(), Hex("61 62 00 63")) << "ToBytes includes bytes already read";

    // One ReadBytes stops at MaxReadLength and leaves the position there, so the next read gets
    // the remaining 5 bytes.
    std::vector<std::uint8_t> big(ByteBuffer::MaxReadLength + 5, 7);
    ByteBuffer r2(big);
    EXPECT_EQ(r2.ReadBytes().size(), ByteBuffer::MaxReadLength);
    EXPECT_EQ(r2.ReadBuffer().size(), 5u);
}

TEST(ByteBuffer, ModeAndCloseAreEnforced) {
    ByteBuffer w;
    EXPECT_THROW(w.ReadByte(), Orvex::Error);
    EXPECT_THROW(w.ReadString(), Orvex::Error);
    ByteBuffer r(Hex("01"));
    EXPECT_THROW(r.WriteByte(1), Orvex::Error);
    EXPECT_THROW(r.WriteString("x"), Orvex::Error);

    w.WriteInt(5);
    // Once closed, the buffer refuses everything tried here, even a second Close.
    w.Close();
    EXPECT_THROW(w.WriteInt(1), Orvex::Error);
    EXPECT_THROW(w.ToBytes(), Orvex::Error);
    EXPECT_THROW(w.Flush(), Orvex::Error);
    EXPECT_THROW(w.Close(), Orvex::Error);
}

TEST(ByteBuffer, WriteStringBeyond65535BytesFailsAndWritesNothing) {
    ByteBuffer b;
    b.WriteByte(9);
    // 65535 is the largest length the 2-byte count can hold.
    EXPECT_NO_THROW(b.WriteString(std::string(65535, 'a')));
    // One byte from WriteByte, two of count and the text. ToBytes leaves the buffer open, so
    // writing goes on after it.
    EXPECT_EQ(b.ToBytes().size(), 1u + 2 + 65535);
    // The length has to be checked before the count is written, or a stray prefix would shift all
    // that follows.
    EXPECT_THROW(b.WriteString(std::string(65536, 'a')), Orvex::Error);
    EXPECT_EQ(b.ToBytes().size(), 1u + 2 + 65535) << "a failed WriteString must leave no bytes";
}

TEST(Converter, SwapsBytes) {
    EXPECT_EQ(Converter::swapByteOrder(std::uint16_t{0x1234}), 0x3412);
    EXPECT_EQ(Converter::swapByteOrder(std::uint32_t{0x12345678}), 0x78563412u);
    EXPECT_EQ(Converter::swapByteOrder(std::int32_t{1}), 0x01000000);
    EXPECT_EQ(Converter::swapByteOrder(std::int64_t{0x0102030405060708}), 0x0807060504030201);
    // Swapping twice must restore the double exactly.
    EXPECT_EQ(Converter::swapByteOrder(Converter::swapByteOrder(3.25)), 3.25);
    // 1.0 is 3FF0000000000000; reversed, 000000000000F03F is a tiny subnormal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Converter::swapByteOrder(1.0)), 0x000000000000F03Fu);
    // Little-endian host: big-endian conversions swap, little-endian ones keep.
    EXPECT_EQ(Converter::GetBigEndian(std::uint16_t{1}), 0x0100);
    // 1.0f is 3F800000, reversed 0000803F; comparing the bits avoids comparing tiny subnormal
    // floats.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Converter::GetBigEndian(1.0f)), 0x0000803Fu);
    EXPECT_EQ(Converter::GetLittleEndian(std::uint32_t{7}), 7u);
}

TEST(NetUtil, ReadsLittleEndianAndRejectsBadOffsets) {
    auto bs = Hex("34 12 78 56");
    EXPECT_EQ(NetUtil::ReadUInt16(bs, 0), 0x1234);
    EXPECT_EQ(NetUtil::ReadUInt16(bs, 2), 0x5678);
    EXPECT_EQ(NetUtil::ReadUInt32(bs, 0), 0x56781234u);
    // In 4 bytes the last valid offset for two is 2: offset 3 leaves one byte. With the largest
    // offset, adding 2 in 32 bits would overflow, so a check written that way could let it
    // through.
    for (std::int32_t offset : {-1, -4, 3, 4, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_THROW(NetUtil::ReadUInt16(bs, offset), Orvex::Error) << offset;
    }
    // Four bytes hold a 32-bit value only at offset 0; offset 1 leaves three.
    for (std::int32_t offset : {-1, 1, 4}) {
        EXPECT_THROW(NetUtil::ReadUInt32(bs, offset), Orvex::Error) << offset;
    }
    EXPECT_THROW(NetUtil::ReadUInt16({}, 0), Orvex::Error);
}
