#pragma once
// An audio clip decoded to 32-bit float samples, interleaved by channel.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/Asset.h"

namespace engine {

class AudioClip : public Asset {
public:
    static constexpr AssetType kType = AssetType::AudioClip;

    // Limits checked against the file's header before any sample memory is allocated.
    static constexpr int kMaxChannels = 16;
    static constexpr std::int64_t kMaxSamples = std::int64_t{1} << 27;  // 512 MiB of floats

    AudioClip(std::string name, std::int64_t frames, int channels, int sampleRate,
              std::vector<float> samples);

    // Decodes any format libsndfile reads (WAV, Ogg Vorbis, FLAC, ...) from memory. Throws
    // BundleError naming `source` for unreadable, damaged or oversized data. Main thread.
    static std::shared_ptr<AudioClip> Decode(std::string name, std::string_view bytes,
                                             const std::string& source);

    std::int64_t Frames() const { return m_frames; }
    int Channels() const { return m_channels; }
    int SampleRate() const { return m_sampleRate; }
    // Frames * channels samples in [-1, 1], frame by frame.
    const std::vector<float>& Samples() const { return m_samples; }
    // Frames / sample rate.
    double LengthSeconds() const;

private:
    std::int64_t m_frames;
    int m_channels;
    int m_sampleRate;
    std::vector<float> m_samples;
};

}  // namespace engine
