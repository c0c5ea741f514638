/*
 * Feed collects a head and then a body from chunks of any length, keeping its counts between
 * calls, so a packet may be split at any byte. A bad size stores a reason, and that text doubles
 * as the error flag until Reset. A finished packet stays in place, and Feed consumes nothing more
 * until TakePacket or Next clears the counts.
 */
#include "src/net/PacketFramer.h"

#include <algorithm>
#include <cstring>

#include "src/core/Error.h"
#include "src/net/WireBytes.h"

PacketFramer::Status PacketFramer::Feed(std::span<const std::uint8_t> data, std::size_t& consumed) {
    consumed = 0;
    if (!m_reason.empty()) return Status::Error;
    if (m_complete) return Status::Complete;

    while (m_headLen < HEAD_SIZE) {
        if (consumed == data.size()) return Status::NeedMore;
        m_head[m_headLen++] = data[consumed++];
        // The size field ends at byte 6: judge it before waiting for the rest of the head.
        if (m_headLen == 6) {
            // Bytes 2C 01 00 00 give 300, so a body of 290 follows.
            auto size = wire::LoadLE<std::int32_t>(m_head.data() + 2);
            if (size < HEAD_SIZE) {
                m_reason = "packet size " + std::to_string(size) + " is smaller than the head (" +
                           std::to_string(HEAD_SIZE) + " bytes)";
                return Status::Error;
            }
            if (size > MAX_NET_BUFFER) {
                m_reason = "packet size " + std::to_string(size) + " exceeds the receive buffer (" +
                           std::to_string(MAX_NET_BUFFER) + " bytes)";
                return Status::Error;
            }
            m_size = size;
        }
    }
    // Next leaves the old body in place, so equal-sized packets skip the resize. A packet of size
    // 10 has no body and completes at once.
    if (m_body.size() != static_cast<std::size_t>(m_size - HEAD_SIZE)) {
        m_body.resize(static_cast<std::size_t>(m_size - HEAD_SIZE));
    }
    std::size_t n = std::min(m_body.size() - m_bodyLen, data.size() - consumed);
    // With nothing to copy, either pointer may be null, which memcpy does not allow.
    if (n > 0) std::memcpy(m_body.data() + m_bodyLen, data.data() + consumed, n);
    m_bodyLen += n;
    consumed += n;
    if (m_bodyLen < m_body.size()) return Status::NeedMore;
    m_complete = true;
    return Status::Complete;
}

NetPacket PacketFramer::TakePacket() {
    if (!m_complete) throw Orvex::Error("PacketFramer: no complete packet to take");
    NetPacket p;
    p.id = wire::LoadLE<std::uint16_t>(m_head.data());
    p.size = m_size;
    p.body = std::move(m_body);
    // Gives the moved-from vector a definite empty state.
    m_body = {};
    m_headLen = 0;
    m_bodyLen = 0;
    m_size = 0;
    m_complete = false;
    return p;
}

std::uint16_t PacketFramer::Id() const {
    return wire::LoadLE<std::uint16_t>(m_head.data());
}

void PacketFramer::Next() {
    if (!m_complete) throw Orvex::Error("PacketFramer: no complete packet to go past");
    m_headLen = 0;
    m_bodyLen = 0;
    m_size = 0;
    m_complete = false;
}

void PacketFramer::Reset() {
    m_headLen = 0;
    m_bodyLen = 0;
    m_size = 0;
    m_body = {};
    m_complete = false;
    m_reason.clear();
}
