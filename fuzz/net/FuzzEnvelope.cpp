// Envelope unpacking of arbitrary bodies, also nested: never more than 30 times the compressed
// length, never a body that disagrees with its head.

#include <cstdint>
#include <cstdlib>

#include "src/core/Error.h"
#include "src/net/CompressedEnvelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NetPacket envelope{CompressedEnvelope::Id, static_cast<std::int32_t>(size + 10),
                       std::vector<std::uint8_t>(data, data + size)};
    try {
        NetPacket inner = CompressedEnvelope::Inflate(envelope.body);
        if (inner.size < 10 || static_cast<std::size_t>(inner.size) > 30 * (size - 4) ||
            inner.body.size() != static_cast<std::size_t>(inner.size - 10))
            std::abort();
        NetPacket opened = CompressedEnvelope::Open(std::move(envelope));
        if (opened.id == CompressedEnvelope::Id) std::abort();
    } catch (const Orvex::Error&) {
    }
    return 0;
}
