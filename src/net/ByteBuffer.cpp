/*
 * Keeps one byte vector and a mode that is fixed at construction until Close. Writes pass through
 * Grow, which appends room and hands back its address to fill; fixed-size reads pass through Take
 * and variable-length ones through TakeRest, both of which advance m_readPos. These three helpers
 * hold the mode checks, so the numeric methods just choose a width and a byte order.
 */
#include "src/net/ByteBuffer.h"

#include <algorithm>
#include <limits>

#include "src/core/Error.h"
#include "src/net/WireBytes.h"

ByteBuffer::ByteBuffer() : m_mode(Mode::Writing) {}

ByteBuffer::ByteBuffer(std::span<const std::uint8_t> data)
    : m_stream(data.begin(), data.end()), m_mode(Mode::Reading) {}

void ByteBuffer::Close() {
    RequireOpen();
    m_stream.clear();
    m_stream.shrink_to_fit();
    m_readPos = 0;
    m_mode = Mode::Closed;
}

void ByteBuffer::RequireOpen() const {
    if (m_mode == Mode::Closed) throw Orvex::Error("ByteBuffer: the buffer is closed");
}

std::uint8_t* ByteBuffer::Grow(std::size_t n) {
    RequireOpen();
    if (m_mode != Mode::Writing) throw Orvex::Error("ByteBuffer: cannot write to a reading buffer");
    // The offset is taken before resize, which may move the storage; the returned pointer holds
    // until the next Grow or Close.
    std::size_t at = m_stream.size();
    m_stream.resize(at + n);
    return m_stream.data() + at;
}

const std::uint8_t* ByteBuffer::Take(std::size_t n) {
    RequireOpen();
    if (m_mode != Mode::Reading)
        throw Orvex::Error("ByteBuffer: cannot read from a writing buffer");
    // m_readPos never exceeds the size, so this subtraction cannot wrap as m_readPos + n could; a
    // failed read leaves the position where it was.
    if (m_stream.size() - m_readPos < n) throw Orvex::Error("ByteBuffer: end of stream");
    const std::uint8_t* at = m_stream.data() + m_readPos;
    m_readPos += n;
    return at;
}

std::span<const std::uint8_t> ByteBuffer::TakeRest() {
    RequireOpen();
    if (m_mode != Mode::Reading)
        throw Orvex::Error("ByteBuffer: cannot read from a writing buffer");
    // Caps the length instead of throwing: with 200000 bytes left, one call yields 131072, the
    // next 68928, and later ones an empty span.
    std::size_t n = std::min(m_stream.size() - m_readPos, MaxReadLength);
    std::span<const std::uint8_t> rest(m_stream.data() + m_readPos, n);
    m_readPos += n;
    return rest;
}

void ByteBuffer::WriteByte(std::uint8_t v) {
    *Grow(1) = v;
}
void ByteBuffer::WriteInt(std::int32_t v) {
    wire::StoreLE(Grow(4), v);
}
void ByteBuffer::WriteShort(std::uint16_t v) {
    wire::StoreLE(Grow(2), v);
}
void ByteBuffer::WriteLong(std::int64_t v) {
    wire::StoreLE(Grow(8), v);
}
void ByteBuffer::WriteFloat(float v) {
    // 1.0f goes out as 3F 80 00 00, while WriteInt(1) gives 01 00 00 00.
    wire::StoreBE(Grow(4), v);
}
void ByteBuffer::WriteDouble(double v) {
    wire::StoreBE(Grow(8), v);
}

void ByteBuffer::WriteString(std::string_view v) {
    RequireOpen();
    // Checked before Grow enlarges the stream, which also makes the narrowing cast below lossless.
    if (v.size() > std::numeric_limits<std::uint16_t>::max()) {
        throw Orvex::Error("ByteBuffer.WriteString: the text is " + std::to_string(v.size()) +
                           " bytes long; at most 65535 fit its length prefix");
    }
    // Prefix and text get their room in one step: "ab" grows the stream by 4 and is stored as 02
    // 00 61 62.
    std::uint8_t* at = Grow(2 + v.size());
    wire::StoreLE(at, static_cast<std::uint16_t>(v.size()));
    std::copy(v.begin(), v.end(), at + 2);
}

void ByteBuffer::WriteBytes(std::span<const std::uint8_t> v) {
    RequireOpen();
    if (v.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw Orvex::Error("ByteBuffer.WriteBytes: more bytes than a 32-bit length can count");
    }
    std::uint8_t* at = Grow(4 + v.size());
    wire::StoreLE(at, static_cast<std::int32_t>(v.size()));
    std::copy(v.begin(), v.end(), at + 4);
}

void ByteBuffer::WriteBuffer(std::string_view strBuffer) {
    WriteBytes({reinterpret_cast<const std::uint8_t*>(strBuffer.data()), strBuffer.size()});
}

std::uint8_t ByteBuffer::ReadByte() {
    return *Take(1);
}
std::int32_t ByteBuffer::ReadInt() {
    return wire::LoadLE<std::int32_t>(Take(4));
}
std::uint16_t ByteBuffer::ReadShort() {
    return wire::LoadLE<std::uint16_t>(Take(2));
}
std::int64_t ByteBuffer::ReadLong() {
    return wire::LoadLE<std::int64_t>(Take(8));
}
float ByteBuffer::ReadFloat() {
    return wire::LoadBE<float>(Take(4));
}
double ByteBuffer::ReadDouble() {
    return wire::LoadBE<double>(Take(8));
}

std::string ByteBuffer::ReadString() {
    // From the stream 02 00 61 62 this gives all four bytes, prefix included, unless ReadShort has
    // consumed the first two.
    auto rest = TakeRest();
    return std::string(rest.begin(), rest.end());
}

std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
    auto rest = TakeRest();
    return std::vector<std::uint8_t>(rest.begin(), rest.end());
}

std::string ByteBuffer::ReadBuffer() {
    return ReadString();
}

std::vector<std::uint8_t> ByteBuffer::ToBytes() {
    RequireOpen();
    return m_stream;
}

void ByteBuffer::Flush() {
    RequireOpen();
}
