#pragma once
// Where the mixer sends what it renders: interleaved 32-bit float frames at the output's rate
// and channel count. Outputs are used on the main thread only.

#include <cstddef>

namespace audio {

class Output {
public:
    virtual ~Output() = default;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    // `frames` frames of Channels() samples each, in [-1, 1] unless the mix clips.
    virtual void Write(const float* interleaved, std::size_t frames) = 0;
};

// Drops everything: the default output, so that sources keep their timing with no device.
class NullOutput final : public Output {
public:
    explicit NullOutput(int sampleRate = 44100, int channels = 2)
        : m_rate(sampleRate), m_channels(channels) {}
    int SampleRate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    void Write(const float*, std::size_t) override {}

private:
    int m_rate;
    int m_channels;
};

}  // namespace audio
