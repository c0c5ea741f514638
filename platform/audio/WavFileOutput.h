#pragma once
// Writes the mix to a 16-bit PCM WAV file, so that a person (or a test) can hear and measure
// what the client played. Samples beyond [-1, 1] are clipped, not wrapped.

#include <memory>
#include <string>

#include "platform/audio/Output.h"

struct sf_private_tag;

namespace audio {

class WavFileOutput final : public Output {
public:
    // Creates (or truncates) `path`. Throws audio::Error naming the file and libsndfile's reason
    // when it cannot be opened, and for a rate or channel count outside 8000..192000 / 1..8.
    explicit WavFileOutput(const std::string& path, int sampleRate = 44100, int channels = 2);
    // Finishes the file: the header's lengths are right once this has run.
    ~WavFileOutput() override;

    int SampleRate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    // A failed write is logged once and the output then drops what it gets.
    void Write(const float* interleaved, std::size_t frames) override;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_rate;
    int m_channels;
    sf_private_tag* m_file = nullptr;
    bool m_failed = false;
};

}  // namespace audio
