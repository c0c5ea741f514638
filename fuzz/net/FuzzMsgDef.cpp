// InitAllMsgDef on arbitrary JSON text, then every installed definition is used once both
// ways, so that malformed entries surface where they are reached.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "src/core/Error.h"
#include "src/net/XNetWorkMsgDecoder.h"

// Feeds the input to InstallMsgDef as text, then walks the resulting definition list and runs
// DecodeMsgText and EncodeMsg on each integer id that fits in 16 bits. Orvex::Error is the one
// exception type treated as a normal rejection; anything else escapes and ends the run. The
// definitions are static state that outlives a call, so Clear comes last to keep one input from
// affecting the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        XNetWorkMsgDecoder::InstallMsgDef(text);
    } catch (const Orvex::Error&) {
    }
    const auto& doc = XNetWorkMsgDecoder::jarrayList;
    if (doc.is_array()) {
        static const std::uint8_t body[64] = {3, 1, 2, 0, 'a', 0, 5, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
        MsgValue::Map values{{"a", 1}, {"b", "x"}, {"n", 2}, {"x", 3.5}};
        for (const auto& el : doc) {
            if (!el.is_object() || !el.contains("id") || !el["id"].is_number_integer()) continue;
            auto id = el["id"].get<std::int64_t>();
            if (id < 0 || id > 65535) continue;
            std::string out;
            try {
                XNetWorkMsgDecoder::DecodeMsgText(static_cast<std::uint16_t>(id), 74, body, out);
            } catch (const Orvex::Error&) {
            }
            // A separate try block, so a definition that decoding rejects is still tried for
            // encoding.
            try {
                XNetWorkMsgDecoder::EncodeMsg(static_cast<std::uint16_t>(id), values);
            } catch (const Orvex::Error&) {
            }
        }
    }
    XNetWorkMsgDecoder::Clear();
    return 0;
}
