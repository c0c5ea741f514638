/*
 * Turns an encoded audio file held in memory into interleaved float samples. Decode gives
 * libsndfile a table of callbacks whose shared state is one MemoryReader, so the library's seeks
 * and reads move a cursor over the caller's bytes. The header is checked before the sample buffer
 * is sized, and a clip is built only when the full frame count was read.
 */
#include "platform/engine/bundle/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

// libsndfile reads through these callbacks, so clips decode straight from bundle memory.
struct MemoryReader {
    // Borrowed, so the caller's bytes must outlive the reader.
    std::string_view bytes;
    sf_count_t position = 0;
};

sf_count_t GetLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->position : GetLength(user);
    sf_count_t target = base + offset;
    // The end itself is a valid target. Anything beyond it fails and leaves the position alone,
    // which keeps Read's source pointer within the data.
    if (target < 0 || target > GetLength(user)) return -1;
    r->position = target;
    return r->position;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* r = static_cast<MemoryReader*>(user);
    // With 1000 bytes and the position at 990, a request for 64 copies 10; at the end it copies
    // none.
    sf_count_t n = std::clamp<sf_count_t>(GetLength(user) - r->position, 0, count);
    std::memcpy(out, r->bytes.data() + r->position, static_cast<std::size_t>(n));
    r->position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<MemoryReader*>(user)->position;
}

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

AudioClip::AudioClip(std::string name, std::int64_t frames, int channels, int sampleRate,
                     std::vector<float> samples)
    : Asset(std::move(name), AssetType::AudioClip),
      m_frames(frames),
      m_channels(channels),
      m_sampleRate(sampleRate),
      m_samples(std::move(samples)) {}

double AudioClip::LengthSeconds() const {
    return m_sampleRate > 0 ? static_cast<double>(m_frames) / m_sampleRate : 0.0;
}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::string_view bytes,
                                             const std::string& source) {
    SF_VIRTUAL_IO io{GetLength, Seek, Read, Write, Tell};
    MemoryReader reader{bytes, 0};
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    // Declared after the reader, so it closes first, while the callbacks still have their state.
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&io, SFM_READ, &info, &reader));
    if (!file) {
        throw BundleError(source + ": not a readable audio file (" + sf_strerror(nullptr) + ")");
    }
    // The channel count is tested first, so the division never sees zero. Dividing the limit
    // avoids overflowing frames * channels: two channels allow up to 67108864 frames.
    if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 ||
        info.frames < 0 || info.frames > kMaxSamples / info.channels) {
        throw BundleError(source + ": audio header out of range (" + std::to_string(info.channels) +
                          " channels, " + std::to_string(info.samplerate) + " Hz, " +
                          std::to_string(info.frames) + " frames)");
    }
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_count_t read = sf_readf_float(file.get(), samples.data(), info.frames);
    if (read != info.frames) {
        throw BundleError(source + ": audio data is truncated (" + std::to_string(read) + " of " +
                          std::to_string(info.frames) + " frames)");
    }
    return std::make_shared<AudioClip>(std::move(name), info.frames, info.channels, info.samplerate,
                                       std::move(samples));
}

}  // namespace engine
