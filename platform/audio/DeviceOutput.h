#pragma once
// Plays the mix through the system's sound device (SDL's audio). The mixer renders in frame-
// sized blocks on the main thread and queues them; SDL's audio thread plays the queue. A short
// lead of silence is queued first so that the device does not run dry between two frames.
//
// A frame loop that runs faster than real time (a --fast run) would grow the queue without end:
// what would exceed the latency bound is dropped instead, so the sound never lags the game by
// more than that bound.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/audio/Output.h"

namespace audio {

class DeviceOutput final : public Output {
public:
    // Opens the default sound device for 32-bit float samples at `sampleRate` and `channels`
    // (SDL converts where the device wants another format). Throws audio::Error with SDL's
    // reason when no device opens. Main thread.
    explicit DeviceOutput(int sampleRate = 44100, int channels = 2, double maxLatency = 0.25);
    // Stops and closes the device; what was queued and not yet played is dropped.
    ~DeviceOutput() override;
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    int SampleRate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    void Write(const float* interleaved, std::size_t frames) override;

    // The SDL driver that plays ("pulseaudio", "alsa", "disk", ...).
    const std::string& Driver() const { return m_driver; }
    // Frames queued and not yet handed to the device.
    std::size_t QueuedFrames() const;
    // Frames dropped because the queue was full.
    std::int64_t DroppedFrames() const { return m_dropped; }

private:
    int m_rate;
    int m_channels;
    std::size_t m_maxQueuedBytes;
    std::uint32_t m_device = 0;
    std::string m_driver;
    std::int64_t m_dropped = 0;
};

}  // namespace audio
