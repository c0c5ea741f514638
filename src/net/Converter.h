#pragma once
// Byte-order swaps. "Host order" is the platform's; the target devices are little-endian, but
// nothing here assumes it.

#include <bit>
#include <cstdint>
#include <cstring>

class Converter {
public:
    // Each returns the value with its bytes in reverse order (for a double: its 8 IEEE 754 bytes
    // reversed and read back as a double).
    static std::int32_t swapByteOrder(std::int32_t value) {
        return static_cast<std::int32_t>(swapByteOrder(static_cast<std::uint32_t>(value)));
    }
    static std::uint32_t swapByteOrder(std::uint32_t value) {
        return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) |
               ((value & 0x00FF0000u) >> 8) | ((value & 0xFF000000u) >> 24);
    }
    static std::uint16_t swapByteOrder(std::uint16_t value) {
        return static_cast<std::uint16_t>((value << 8) | (value >> 8));
    }
    static std::int64_t swapByteOrder(std::int64_t value) {
        return static_cast<std::int64_t>(Swap64(static_cast<std::uint64_t>(value)));
    }
    static double swapByteOrder(double value) {
        return std::bit_cast<double>(Swap64(std::bit_cast<std::uint64_t>(value)));
    }

    // The value as a big-endian reading of its host-order bytes: swapped on a little-endian host,
    // unchanged on a big-endian one.
    static std::int32_t GetBigEndian(std::int32_t value) { return ToBig(value); }
    static std::uint16_t GetBigEndian(std::uint16_t value) { return ToBig(value); }
    static std::uint32_t GetBigEndian(std::uint32_t value) { return ToBig(value); }
    static std::int64_t GetBigEndian(std::int64_t value) { return ToBig(value); }
    static double GetBigEndian(double value) { return ToBig(value); }
    static float GetBigEndian(float value) {
        if constexpr (std::endian::native == std::endian::big) return value;
        return std::bit_cast<float>(swapByteOrder(std::bit_cast<std::uint32_t>(value)));
    }

    // The mirror image: swapped on a big-endian host, unchanged on a little-endian one.
    static std::int32_t GetLittleEndian(std::int32_t value) { return ToLittle(value); }
    static std::uint32_t GetLittleEndian(std::uint32_t value) { return ToLittle(value); }
    static std::uint16_t GetLittleEndian(std::uint16_t value) { return ToLittle(value); }
    static double GetLittleEndian(double value) { return ToLittle(value); }

private:
    static std::uint64_t Swap64(std::uint64_t v) {
        return (static_cast<std::uint64_t>(swapByteOrder(static_cast<std::uint32_t>(v))) << 32) |
               swapByteOrder(static_cast<std::uint32_t>(v >> 32));
    }
    template <class T>
    static T ToBig(T value) {
        if constexpr (std::endian::native == std::endian::big) return value;
        return swapByteOrder(value);
    }
    template <class T>
    static T ToLittle(T value) {
        if constexpr (std::endian::native == std::endian::little) return value;
        return swapByteOrder(value);
    }
};
