#pragma once
// Little-endian loads and stores of fixed-width values at unaligned byte positions. Callers
// check bounds; these only move bytes.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace wire {

template <class T>
inline T ReverseBytes(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
        unsigned char t = bytes[i];
        bytes[i] = bytes[sizeof(T) - 1 - i];
        bytes[sizeof(T) - 1 - i] = t;
    }
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class T>
inline void StoreLE(std::uint8_t* at, T value) {
    if constexpr (std::endian::native == std::endian::big) value = ReverseBytes(value);
    std::memcpy(at, &value, sizeof(T));
}

template <class T>
inline T LoadLE(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) value = ReverseBytes(value);
    return value;
}

// Big-endian forms, for the floats and doubles of ByteBuffer.
template <class T>
inline void StoreBE(std::uint8_t* at, T value) {
    if constexpr (std::endian::native == std::endian::little) value = ReverseBytes(value);
    std::memcpy(at, &value, sizeof(T));
}

template <class T>
inline T LoadBE(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    if constexpr (std::endian::native == std::endian::little) value = ReverseBytes(value);
    return value;
}

}  // namespace wire
