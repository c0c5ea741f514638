// The framing parser fed arbitrary bytes in arbitrary chunks: the first byte seeds the chunk
// lengths. Every packet it answers must agree with its own head.

#include <cstdint>
#include <cstdlib>

#include "src/net/PacketFramer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The chunk lengths follow from the input alone, so a failing input replays identically. Bytes
    // 0 and 1 both give seed 1.
    std::uint32_t seed = data[0] | 1u;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    PacketFramer framer;
    std::size_t delivered = 0;
    while (!rest.empty()) {
        seed = seed * 1103515245u + 12345u;
        // Between 1 and 64 bytes, capped by what is left; never 0, so the outer loop ends. Seed 1
        // becomes 1103527590, giving a first chunk of 7.
        std::size_t chunk = std::min<std::size_t>(rest.size(), 1 + (seed >> 16) % 64);
        std::span<const std::uint8_t> piece = rest.first(chunk);
        rest = rest.subspan(chunk);
        // One chunk may finish several packets, so the remainder is fed again after each.
        while (true) {
            std::size_t used = 0;
            auto status = framer.Feed(piece, used);
            if (used > piece.size()) std::abort();
            piece = piece.subspan(used);
            if (status == PacketFramer::Status::Complete) {
                NetPacket p = framer.TakePacket();
                if (p.size < 10 || p.size > PacketFramer::MAX_NET_BUFFER ||
                    p.body.size() != static_cast<std::size_t>(p.size - 10))
                    std::abort();
                delivered += static_cast<std::size_t>(p.size);
                continue;
            }
            // A refused stream ends the run here, before the byte count below.
            if (status == PacketFramer::Status::Error) {
                if (framer.Reason().empty()) std::abort();
                return 0;
            }
            break;
        }
    }
    // Each byte after the seed byte must be in a delivered packet or still pending.
    if (delivered + framer.Pending() != size - 1) std::abort();
    return 0;
}
