// DecodeMsg of arbitrary bodies: the first byte picks a definition, the second nudges the size
// field, the rest is the body.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzDefinitions.h"
#include "src/core/Error.h"
#include "src/net/XNetWorkMsgDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (XNetWorkMsgDecoder::InstallMsgDef(kFuzzDefs), true);
    (void)installed;
    if (size < 2) return 0;
    std::uint16_t id = kFuzzIds[data[0] % (sizeof kFuzzIds / sizeof kFuzzIds[0])];
    std::span<const std::uint8_t> body(data + 2, size - 2);
    auto msgSize =
        static_cast<std::int32_t>(body.size() + 10) + (static_cast<std::int8_t>(data[1]) % 3);
    std::string text;
    try {
        auto decoded = XNetWorkMsgDecoder::DecodeMsg(id, msgSize, body, text);
        std::string textOnly;
        bool ok = XNetWorkMsgDecoder::DecodeMsgText(id, msgSize, body, textOnly);
        // Building the values must not change the answer or the text.
        if (ok != decoded.has_value() || textOnly != text) std::abort();
        if (text.rfind("local ee = {", 0) != 0 || text.size() < 21 ||
            text.compare(text.size() - 9, 9, "return ee") != 0)
            std::abort();
    } catch (const Orvex::Error&) {
    }
    return 0;
}
