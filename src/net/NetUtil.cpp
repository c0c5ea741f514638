/*
 * Reads little-endian integers at an offset of a byte span, with At checking the range before
 * wire::LoadLE touches memory.
 */
#include "src/net/NetUtil.h"

#include <string>

#include "src/core/Error.h"
#include "src/net/WireBytes.h"

namespace {

// The order of the tests matters: a negative offset is caught before the cast, and a short span
// before the unsigned subtraction could wrap. For 4 of 6 bytes, offset 2 passes and 3 throws.
const std::uint8_t* At(std::span<const std::uint8_t> bs, std::int32_t offset, std::size_t n,
                       const char* who) {
    if (offset < 0 || bs.size() < n || static_cast<std::size_t>(offset) > bs.size() - n) {
        throw Orvex::Error(std::string(who) + ": offset " + std::to_string(offset) +
                           " leaves fewer than " + std::to_string(n) + " of " +
                           std::to_string(bs.size()) + " bytes");
    }
    return bs.data() + offset;
}

}  // namespace

std::uint32_t NetUtil::ReadUInt32(std::span<const std::uint8_t> bs, std::int32_t offset) {
    return wire::LoadLE<std::uint32_t>(At(bs, offset, 4, "ReadUInt32"));
}

std::uint16_t NetUtil::ReadUInt16(std::span<const std::uint8_t> bs, std::int32_t offset) {
    return wire::LoadLE<std::uint16_t>(At(bs, offset, 2, "ReadUInt16"));
}
