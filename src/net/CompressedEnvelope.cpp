/*
 * Unpacks envelope packets and builds them. Open calls Inflate until the packet in hand is no
 * envelope; Inflate reads the inner head first, checks the size it announces, and only then
 * allocates the body and inflates it from the same zlib stream. Wrap does the reverse for one
 * level, compressing a whole packet behind a fresh head.
 */
#include "src/net/CompressedEnvelope.h"

#include <algorithm>
#include <string>

#include <zlib.h>

#include "src/core/Error.h"
#include "src/net/WireBytes.h"

namespace {

// Owns one zlib inflate stream. Successive Fill calls continue where the last one stopped, and the
// input bytes must stay alive meanwhile, since zlib only points at them.
class Inflater {
public:
    explicit Inflater(std::span<const std::uint8_t> in) {
        m_z.next_in = const_cast<Bytef*>(in.data());  // zlib does not write through next_in
        m_z.avail_in = static_cast<uInt>(in.size());
        if (inflateInit(&m_z) != Z_OK) throw Orvex::Error("envelope: the inflater cannot start");
    }
    ~Inflater() { inflateEnd(&m_z); }
    // A copy would share zlib's internal state, and both destructors would release it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates into out until it is full or the stream ends; returns the bytes produced.
    std::size_t Fill(std::uint8_t* out, std::size_t n) {
        m_z.next_out = out;
        m_z.avail_out = static_cast<uInt>(n);
        // inflate may return Z_OK with room left in out, so it is called again; a truncated stream
        // shows up as a later call that makes no progress.
        while (m_z.avail_out > 0 && !m_ended) {
            int rc = inflate(&m_z, Z_SYNC_FLUSH);
            if (rc == Z_STREAM_END) {
                m_ended = true;
            } else if (rc == Z_BUF_ERROR) {
                break;  // input used up: a truncated stream, judged by the caller
            } else if (rc != Z_OK) {
                throw Orvex::Error(std::string("envelope: inflate failed: ") +
                                   (m_z.msg ? m_z.msg : "error " + std::to_string(rc)));
            }
        }
        return n - m_z.avail_out;
    }

private:
    z_stream m_z{};
    bool m_ended = false;
};

}  // namespace

NetPacket CompressedEnvelope::Inflate(std::span<const std::uint8_t> body) {
    if (body.size() <= 4)
        throw Orvex::Error("envelope: a body of " + std::to_string(body.size()) +
                           " bytes holds no compressed data");
    auto n = static_cast<std::int64_t>(body.size() - 4);
    // A body of 100 bytes has 96 compressed ones, so the first term is 2880; the second term
    // limits large bodies.
    std::int64_t capacity = std::min(InflateRatio * n, InflateRatio * PacketFramer::MAX_NET_BUFFER);

    Inflater inflater(body.subspan(4));
    std::uint8_t head[PacketFramer::HEAD_SIZE];
    std::size_t got = inflater.Fill(head, sizeof head);
    if (got < sizeof head)
        throw Orvex::Error("envelope: the inflated data ends after " + std::to_string(got) +
                           " bytes, inside the inner head");

    NetPacket inner;
    inner.id = wire::LoadLE<std::uint16_t>(head);
    inner.size = wire::LoadLE<std::int32_t>(head + 2);
    // This also catches negative sizes, which would turn huge in the cast to size_t below.
    if (inner.size < PacketFramer::HEAD_SIZE)
        throw CompressedEnvelope::InnerSizeError(
            "envelope: inner packet " + std::to_string(inner.id) + " has size " +
                std::to_string(inner.size) + ", smaller than its head",
            inner.id);
    if (inner.size > capacity)
        throw CompressedEnvelope::InnerSizeError(
            "envelope: inner packet " + std::to_string(inner.id) + " has size " +
                std::to_string(inner.size) + ", more than the " + std::to_string(capacity) +
                " bytes this envelope may inflate to",
            inner.id);

    // An inner size equal to the head gives an empty body, and the second Fill then returns 0 at
    // once.
    inner.body.resize(static_cast<std::size_t>(inner.size - PacketFramer::HEAD_SIZE));
    std::size_t bodyGot = inflater.Fill(inner.body.data(), inner.body.size());
    if (bodyGot < inner.body.size())
        throw CompressedEnvelope::InnerSizeError(
            "envelope: inner packet " + std::to_string(inner.id) + " has size " +
                std::to_string(inner.size) + " but only " +
                std::to_string(bodyGot + PacketFramer::HEAD_SIZE) + " bytes were inflated",
            inner.id);
    return inner;
}

NetPacket CompressedEnvelope::Open(NetPacket packet) {
    // Eight nested envelopes unpack; a ninth, met at level 8, throws.
    for (int level = 0; packet.id == Id; ++level) {
        if (level == MaxNesting)
            throw Orvex::Error("envelope: envelopes nested deeper than " +
                               std::to_string(MaxNesting) + " levels");
        // Inflate finishes a packet of its own before the assignment replaces the body it was
        // reading.
        packet = Inflate(packet.body);
    }
    return packet;
}

std::vector<std::uint8_t> CompressedEnvelope::Wrap(std::span<const std::uint8_t> packet,
                                                   int level) {
    constexpr std::size_t kPrefix = PacketFramer::HEAD_SIZE + 4;
    uLongf bound = compressBound(static_cast<uLong>(packet.size()));
    // The vector starts zeroed, which supplies the 4 uninterpreted bytes; bound goes into
    // compress2 as the room available and comes back as the compressed length.
    std::vector<std::uint8_t> out(kPrefix + bound);
    if (compress2(out.data() + kPrefix, &bound, packet.data(), static_cast<uLong>(packet.size()),
                  level) != Z_OK)
        throw Orvex::Error("envelope: compression failed");
    out.resize(kPrefix + bound);
    wire::StoreLE<std::uint16_t>(out.data(), Id);
    // Written after the final resize, since the size counts the head, the 4 bytes and the
    // compressed data.
    wire::StoreLE<std::int32_t>(out.data() + 2, static_cast<std::int32_t>(out.size()));
    return out;
}
