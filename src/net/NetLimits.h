#pragma once
// The bounds on what a game server can make the client hold or do: the incoming event queue,
// the batch dispatched per frame, the outgoing write queue and its stall time-out, the work of
// one decode and what a definition document may ask of a decode. Each is an application
// setting (docs/settings.md lists the keys, their defaults and the reasons for them); the
// defaults are large enough that ordinary traffic never meets them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine {
class AppSettings;
}

// What one decode may produce. A definition can make a few bytes expand into many
// sub-messages and much table text; past these bounds the packet is refused instead.
struct DecodeLimits {
    static constexpr std::string_view kMaxSubMessagesKey = "net_decode_max_submessages";
    static constexpr std::string_view kSubMessagesPerByteKey = "net_decode_submessages_per_byte";
    static constexpr std::string_view kMaxTextBytesKey = "net_decode_max_text_bytes";
    static constexpr std::string_view kTextBytesPerByteKey = "net_decode_text_bytes_per_byte";

    std::size_t maxSubMessages = 65536;
    std::size_t subMessagesPerByte = 256;  // of the body, counted as at least 1 byte
    std::size_t maxTextBytes = 8u << 20;
    std::size_t textBytesPerByte = 1024;  // of the whole packet, head included

    // The sub-messages and text bytes one decode of a packet of `packetSize` bytes may make.
    std::size_t SubMessagesFor(std::int64_t packetSize) const;
    std::size_t TextBytesFor(std::int64_t packetSize) const;
};

struct NetLimits {
    static constexpr std::string_view kEventQueueMaxEventsKey = "net_event_queue_max_events";
    static constexpr std::string_view kEventQueueMaxBytesKey = "net_event_queue_max_bytes";
    static constexpr std::string_view kDispatchBatchKey = "net_dispatch_batch";
    static constexpr std::string_view kSendQueueMaxBytesKey = "net_send_queue_max_bytes";
    static constexpr std::string_view kWriteTimeoutKey = "net_write_timeout";
    static constexpr std::string_view kMaxFreeSubMessagesKey = "net_msgdef_max_free_submessages";
    static constexpr std::string_view kConnectTimeoutKey = "net_connect_timeout";
    static constexpr std::string_view kReadIdleTimeoutKey = "net_read_idle_timeout";
    static constexpr std::string_view kKeepaliveIdleKey = "net_keepalive_idle";
    static constexpr std::string_view kKeepaliveIntervalKey = "net_keepalive_interval";
    static constexpr std::string_view kKeepaliveCountKey = "net_keepalive_count";
    static constexpr std::string_view kStatePollIntervalKey = "net_state_poll_interval";

    // Incoming events waiting for the main thread, counted by events and by text bytes. When
    // either is reached the socket stops reading (TCP then holds the server back) until the
    // main thread has dispatched the queue down to half of both.
    std::size_t eventQueueMaxEvents = 65536;
    std::size_t eventQueueMaxBytes = 16u << 20;
    // Events dispatched in one frame at most; the rest wait for the next frame.
    std::size_t dispatchBatch = 10000;
    // Bytes of sends waiting behind the write on the wire; a send that would pass it is refused.
    std::size_t sendQueueMaxBytes = 4u << 20;
    // A write that makes no progress for this long ends the connection.
    static constexpr std::size_t kDefaultWriteTimeoutSeconds = 15;
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(kDefaultWriteTimeoutSeconds);
    // Sub-messages that one message may produce without consuming a byte of the body; a
    // definition document that allows more (or an endless chain) is refused at installation.
    std::size_t maxFreeSubMessages = 256;
    DecodeLimits decode;

    // A connect (name lookup included) that has not completed by then is abandoned.
    static constexpr std::size_t kDefaultConnectTimeoutSeconds = 10;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(kDefaultConnectTimeoutSeconds);
    // No byte received for this long ends the connection; zero is off.
    std::chrono::milliseconds readIdleTimeout{0};
    // TCP keepalive: probes after `idle` of silence, every `interval`, `count` unanswered end
    // the connection. The same sum bounds how long sent data may stay unacknowledged.
    std::chrono::seconds keepaliveIdle{10};
    std::chrono::seconds keepaliveInterval{5};
    int keepaliveCount = 4;
    // How often the network state is looked at for the change event.
    std::chrono::milliseconds statePollInterval{1000};

    // What keepalive allows a silent or unacknowledging peer at most.
    std::chrono::seconds KeepaliveBound() const {
        return keepaliveIdle + keepaliveInterval * keepaliveCount;
    }

    // The limits from `settings`, the defaults for keys it lacks; with null, the environment
    // alone (as AppSettings without a file). Throws engine::AppSettingsError naming the key
    // for a value that is not a positive integer.
    static NetLimits FromSettings(const engine::AppSettings* settings);
    // FromSettings(AppSettings::Current()).
    static NetLimits Current();
};
