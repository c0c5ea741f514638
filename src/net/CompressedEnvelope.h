#pragma once
// Compressed envelopes: a received packet with id 3000 whose body is 4 uninterpreted bytes and
// a zlib stream; the inflated data begins with one complete inner packet (head included), which
// may itself be an envelope. Bytes inflated after the inner packet are ignored.
//
// Inflation never produces more than 30 times the compressed length (nor more than 30 receive
// buffers' worth in any envelope), and only as much as the inner head asks for: a
// decompression bomb costs at most its own inner size. Pure functions; any thread.

#include <cstdint>
#include <span>
#include <vector>

#include "src/core/Error.h"
#include "src/net/PacketFramer.h"

class CompressedEnvelope {
public:
    // An inner head whose size cannot be honoured: below 10, beyond what the envelope may
    // inflate, or longer than what was actually inflated. Carries the inner id for the log.
    class InnerSizeError : public Orvex::Error {
    public:
        InnerSizeError(const std::string& message, std::uint16_t id)
            : Orvex::Error(message), innerId(id) {}
        std::uint16_t innerId;
    };

    static constexpr std::uint16_t Id = 3000;
    static constexpr std::int64_t InflateRatio = 30;
    static constexpr int MaxNesting = 8;

    // The inner packet of one envelope body. Throws Orvex::Error for a body without compressed
    // data or a zlib error, and InnerSizeError for an inner size below 10, an inner size beyond
    // what the envelope may inflate, and an inner packet longer than what was actually inflated.
    static NetPacket Inflate(std::span<const std::uint8_t> body);

    // A whole packet (head included) as an envelope: the 4 uninterpreted bytes zero, then the
    // packet compressed at zlib's `level`. For servers and tools that speak to the client.
    static std::vector<std::uint8_t> Wrap(std::span<const std::uint8_t> packet, int level = -1);

    // packet itself when it is no envelope; otherwise its innermost packet, envelopes inside
    // envelopes unpacked in turn (at most MaxNesting, beyond that Orvex::Error).
    static NetPacket Open(NetPacket packet);
};
