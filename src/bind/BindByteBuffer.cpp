#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"
#include "src/net/ByteBuffer.h"

namespace Orvex::bind {

// Byte arrays travel as script byte strings both ways.
void BindByteBuffer(lua::Registry& r) {
    lua::ClassBuilder<::ByteBuffer>(r, "Orvex", "ByteBuffer")
        .Function("Close", &ByteBuffer::Close)
        .Function("WriteByte", &ByteBuffer::WriteByte)
        .Function("WriteInt", &ByteBuffer::WriteInt)
        .Function("WriteShort", &ByteBuffer::WriteShort)
        .Function("WriteLong", &ByteBuffer::WriteLong)
        .Function("WriteFloat", &ByteBuffer::WriteFloat)
        .Function("WriteDouble", &ByteBuffer::WriteDouble)
        .Function("WriteString", &ByteBuffer::WriteString)
        .Function("WriteBytes", &ByteBuffer::WriteBytes)
        .Function("WriteBuffer", &ByteBuffer::WriteBuffer)
        .Function("ReadByte", &ByteBuffer::ReadByte)
        .Function("ReadInt", &ByteBuffer::ReadInt)
        .Function("ReadShort", &ByteBuffer::ReadShort)
        .Function("ReadLong", &ByteBuffer::ReadLong)
        .Function("ReadFloat", &ByteBuffer::ReadFloat)
        .Function("ReadDouble", &ByteBuffer::ReadDouble)
        .Function("ReadString", &ByteBuffer::ReadString)
        .Function("ReadBytes", &ByteBuffer::ReadBytes)
        .Function("ReadBuffer", &ByteBuffer::ReadBuffer)
        .Function("ToBytes", &ByteBuffer::ToBytes)
        .Function("Flush", &ByteBuffer::Flush)
        // New() and New(nil) write, New(bytes) reads a copy of the bytes.
        .Constructor<>()
        .Constructor<std::span<const std::uint8_t>>()
        .Params("bytes")
        .Static("New", [](std::nullptr_t) { return std::make_unique<::ByteBuffer>(); });
}

}  // namespace Orvex::bind
