#pragma once
// The 16-bit and 32-bit little-endian readers that scripts call on byte arrays
// (Util.ReadUInt16 / Util.ReadUInt32). Any thread.

#include <cstdint>
#include <span>

class NetUtil {
public:
    // The 4 bytes of bs from offset, little-endian. Throws Orvex::Error when offset is negative
    // or fewer than 4 bytes remain from it.
    static std::uint32_t ReadUInt32(std::span<const std::uint8_t> bs, std::int32_t offset);
    // The 2 bytes of bs from offset, little-endian; fails as ReadUInt32 does.
    static std::uint16_t ReadUInt16(std::span<const std::uint8_t> bs, std::int32_t offset);
};
