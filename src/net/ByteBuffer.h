#pragma once
// A writer or a reader over an in-memory byte stream, for scripts that build or read binary
// data by hand. Integers are little-endian; floats and doubles are big-endian (their IEEE 754
// bytes reversed), both ways. Strings and byte arrays are written with a length prefix but read
// without one: a read takes the whole rest of the stream (at most 131072 bytes).
//
// A buffer is used by one thread at a time. Every failure throws Orvex::Error: reading from a
// writing buffer, writing to a reading buffer, a fixed-size read past the end, any use after
// Close.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteBuffer {
public:
    static constexpr std::size_t MaxReadLength = 131072;

    // A writing buffer over a new empty stream.
    ByteBuffer();
    // A reading buffer over a copy of data, from its first byte. (Given none, a script gets a
    // writing buffer: the binding calls the constructor above.)
    explicit ByteBuffer(std::span<const std::uint8_t> data);

    // Ends the buffer's life; every later call throws.
    void Close();

    void WriteByte(std::uint8_t v);
    void WriteInt(std::int32_t v);
    void WriteShort(std::uint16_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // A 16-bit byte count, then the bytes. More than 65535 bytes throws and writes nothing:
    // a wrapped count would make the reader take the text's tail for the next field.
    void WriteString(std::string_view v);
    // A signed 32-bit byte count, then the bytes.
    void WriteBytes(std::span<const std::uint8_t> v);
    // The same as WriteBytes of a script byte string's bytes.
    void WriteBuffer(std::string_view strBuffer);

    std::uint8_t ReadByte();
    std::int32_t ReadInt();
    std::uint16_t ReadShort();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    // What remains (at most 131072 bytes), possibly nothing; no length prefix is read.
    std::string ReadString();
    std::vector<std::uint8_t> ReadBytes();
    std::string ReadBuffer();

    // A copy of all the stream's bytes from the first, whatever has been read.
    std::vector<std::uint8_t> ToBytes();
    // Writes go straight to memory, so there is nothing to flush; kept for the interface.
    void Flush();

    bool IsReading() const { return m_mode == Mode::Reading; }
    bool IsWriting() const { return m_mode == Mode::Writing; }
    bool IsClosed() const { return m_mode == Mode::Closed; }

private:
    enum class Mode { Writing, Reading, Closed };

    std::uint8_t* Grow(std::size_t n);
    const std::uint8_t* Take(std::size_t n);
    std::span<const std::uint8_t> TakeRest();
    void RequireOpen() const;

    std::vector<std::uint8_t> m_stream;
    std::size_t m_readPos = 0;
    Mode m_mode;
};
