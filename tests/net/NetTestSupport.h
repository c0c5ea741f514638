#pragma once
// Small helpers shared by the codec tests: hex byte strings, definition installation, and
// evaluation of a table text in a fresh Lua 5.1 state (only for tests that link Lua).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/net/XNetWorkMsgDecoder.h"

namespace nettest {

// "DC 05 12" -> {0xDC, 0x05, 0x12}; spaces and commas are ignored.
inline std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    int nibble = -1;
    for (char c : text) {
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

inline std::vector<std::uint8_t> Bytes(std::string_view s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

// The worked example's definitions plus whatever a test adds.
inline constexpr const char* kExampleDefs = R"([
  {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
  {"id": 1501, "def": [["x", "w", 0]]}
])";

}  // namespace nettest
