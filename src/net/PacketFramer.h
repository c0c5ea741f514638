#pragma once
// Cuts the game server's byte stream into packets. Pure and incremental: it is fed whatever
// the socket delivered and answers, for each call, a complete packet, a need for more bytes or
// a framing error with its reason. The size field is checked against the head size and the
// receive buffer's 131072 bytes before a body is allocated, so a hostile size costs nothing.
//
// One framer belongs to one connection and is used by one thread at a time.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct NetPacket {
    std::uint16_t id = 0;
    std::int32_t size = 0;           // the head's packet size, head included
    std::vector<std::uint8_t> body;  // size - 10 bytes
};

class PacketFramer {
public:
    static constexpr std::int32_t HEAD_SIZE = 10;
    static constexpr std::int32_t MAX_NET_BUFFER = 131072;

    enum class Status { Complete, NeedMore, Error };

    // Consumes bytes from the front of data until one packet is complete (Complete: take it
    // with TakePacket; consumed tells how far it read, call again with the rest) or data is
    // used up (NeedMore; consumed == data.size()). After an Error (see Reason) the stream
    // position is lost: every later call answers Error until Reset.
    Status Feed(std::span<const std::uint8_t> data, std::size_t& consumed);

    // The packet a Complete answer announced; the framer starts on the next one.
    NetPacket TakePacket();
    // The same packet read in place (valid until Next or Reset), and going on to the next one
    // while keeping the body's memory, so that a long stream of packets allocates nothing.
    std::uint16_t Id() const;
    std::int32_t Size() const { return m_size; }
    std::span<const std::uint8_t> Body() const { return m_body; }
    void Next();

    const std::string& Reason() const { return m_reason; }
    // Bytes of the packet in progress.
    std::size_t Pending() const { return m_headLen + m_bodyLen; }
    // The packet size its head declares, once the size field is in; else 0.
    std::int32_t DeclaredSize() const { return m_size; }
    // Forgets the packet in progress and any error.
    void Reset();

private:
    std::array<std::uint8_t, HEAD_SIZE> m_head{};
    std::size_t m_headLen = 0;
    std::int32_t m_size = 0;  // validated packet size once 6 head bytes are in, else 0
    std::vector<std::uint8_t> m_body;
    std::size_t m_bodyLen = 0;
    bool m_complete = false;
    std::string m_reason;
};
