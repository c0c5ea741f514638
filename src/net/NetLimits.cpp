/*
 * Turns application settings into one NetLimits value and works out, per packet, how much a decode
 * may produce. FromSettings starts from the defaults the members carry, so a missing key leaves
 * its member as it was, and a refused value throws before any limits are returned. The two decode
 * bounds grow with the packet's size until they meet a fixed cap.
 */
#include "src/net/NetLimits.h"

#include <algorithm>
#include <string>

#include "platform/engine/AppSettings.h"

namespace {

std::size_t Positive(const engine::AppSettings& settings, std::string_view key,
                     std::size_t fallback) {
    return static_cast<std::size_t>(settings.GetPositiveOr(key, fallback));
}

// The division tests against the cap before multiplying, so perByte * n cannot overflow. Sizes
// below 1 count as 1: with 256 per byte and a cap of 65536, an empty body gets 256 and a body of
// 256 bytes or more gets the cap.
std::size_t Scaled(std::size_t perByte, std::int64_t bytes, std::size_t cap) {
    const auto n = static_cast<std::size_t>(std::max<std::int64_t>(bytes, 1));
    if (perByte != 0 && n > cap / perByte) return cap;
    return std::min(cap, perByte * n);
}

}  // namespace

// Taking off 10 leaves the body; a shorter packet gives a negative size, which Scaled raises to 1.
std::size_t DecodeLimits::SubMessagesFor(std::int64_t packetSize) const {
    return Scaled(subMessagesPerByte, packetSize - 10, maxSubMessages);
}

std::size_t DecodeLimits::TextBytesFor(std::int64_t packetSize) const {
    return Scaled(textBytesPerByte, packetSize, maxTextBytes);
}

NetLimits NetLimits::FromSettings(const engine::AppSettings* settings) {
    const engine::AppSettings environmentOnly;
    const engine::AppSettings& s = settings ? *settings : environmentOnly;
    NetLimits l;
    l.eventQueueMaxEvents = Positive(s, kEventQueueMaxEventsKey, l.eventQueueMaxEvents);
    l.eventQueueMaxBytes = Positive(s, kEventQueueMaxBytesKey, l.eventQueueMaxBytes);
    l.dispatchBatch = Positive(s, kDispatchBatchKey, l.dispatchBatch);
    l.sendQueueMaxBytes = Positive(s, kSendQueueMaxBytesKey, l.sendQueueMaxBytes);
    l.writeTimeout = std::chrono::seconds(
        static_cast<std::int64_t>(Positive(s, kWriteTimeoutKey, kDefaultWriteTimeoutSeconds)));
    l.maxFreeSubMessages = Positive(s, kMaxFreeSubMessagesKey, l.maxFreeSubMessages);
    l.connectTimeout = std::chrono::seconds(static_cast<std::int64_t>(
        Positive(s, kConnectTimeoutKey, NetLimits::kDefaultConnectTimeoutSeconds)));
    // Zero is valid here and means off, so the key is read as a plain integer and only negatives
    // are refused.
    l.readIdleTimeout =
        std::chrono::seconds(static_cast<std::int64_t>(s.GetIntOr(kReadIdleTimeoutKey, 0)));
    if (l.readIdleTimeout.count() < 0)
        throw engine::AppSettingsError(std::string(kReadIdleTimeoutKey) +
                                       ": must be 0 (off) or a positive number of seconds");
    l.keepaliveIdle = std::chrono::seconds(static_cast<std::int64_t>(
        Positive(s, kKeepaliveIdleKey, static_cast<std::size_t>(l.keepaliveIdle.count()))));
    l.keepaliveInterval = std::chrono::seconds(static_cast<std::int64_t>(
        Positive(s, kKeepaliveIntervalKey, static_cast<std::size_t>(l.keepaliveInterval.count()))));
    // The kernel takes at most 127 probes.
    l.keepaliveCount = static_cast<int>(s.GetPositiveOr(kKeepaliveCountKey, 4, 127));
    // The key counts whole seconds and the member milliseconds, so the fallback 1 becomes 1000.
    l.statePollInterval = std::chrono::milliseconds(
        static_cast<std::int64_t>(Positive(s, kStatePollIntervalKey, 1)) * 1000);
    DecodeLimits& d = l.decode;
    d.maxSubMessages = Positive(s, DecodeLimits::kMaxSubMessagesKey, d.maxSubMessages);
    d.subMessagesPerByte = Positive(s, DecodeLimits::kSubMessagesPerByteKey, d.subMessagesPerByte);
    d.maxTextBytes = Positive(s, DecodeLimits::kMaxTextBytesKey, d.maxTextBytes);
    d.textBytesPerByte = Positive(s, DecodeLimits::kTextBytesPerByteKey, d.textBytesPerByte);
    return l;
}

NetLimits NetLimits::Current() {
    return FromSettings(engine::AppSettings::Current());
}
