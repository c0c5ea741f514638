/*
 * Feeds an SDL audio device through its queue: the constructor opens the device, queues some
 * silence and starts playback, and Write appends blocks until the queue limit is reached. The
 * constructor undoes the subsystem initialisation itself before each later throw, because the
 * destructor does not run for an object whose constructor failed.
 */
#include "platform/audio/DeviceOutput.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/audio/AudioError.h"

namespace audio {

namespace {

constexpr double kLeadSeconds = 0.05;

}  // namespace

DeviceOutput::DeviceOutput(int sampleRate, int channels, double maxLatency)
    : m_rate(sampleRate), m_channels(channels) {
    if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 8)
        throw Error("Sound device: unsupported format " + std::to_string(sampleRate) + " Hz, " +
                    std::to_string(channels) + " channels");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw Error(std::string("Sound device: ") + SDL_GetError());
    // Opening a device that is not there makes some drivers print their own errors; a driver
    // that lists no output device has none to open.
    if (SDL_GetNumAudioDevices(0) == 0) {
        // The name is copied first, as SDL reports no current driver once the subsystem has quit.
        const std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw Error("Sound device: the " + driver + " driver finds no output device");
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    SDL_AudioSpec got{};
    // The callback left null in `want` selects queueing, and allowing no changes (the last 0)
    // makes SDL convert to the device's format, so `got` needs no check.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (m_device == 0) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw Error("Sound device: " + reason);
    }
    if (const char* driver = SDL_GetCurrentAudioDriver()) m_driver = driver;
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels);
    // By default 0.25 s is 11025 frames of 8 bytes, or 88200 bytes. A tiny latency still leaves
    // room for one device buffer of 1024 frames.
    m_maxQueuedBytes = std::max<std::size_t>(
        static_cast<std::size_t>(maxLatency * sampleRate) * frameBytes, frameBytes * want.samples);
    const std::vector<float> lead(
        static_cast<std::size_t>(kLeadSeconds * sampleRate) * static_cast<std::size_t>(channels),
        0.0f);
    SDL_QueueAudio(m_device, lead.data(), static_cast<Uint32>(lead.size() * sizeof(float)));
    SDL_PauseAudioDevice(m_device, 0);
}

DeviceOutput::~DeviceOutput() {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void DeviceOutput::Write(const float* interleaved, std::size_t frames) {
    if (frames == 0) return;
    const std::size_t bytes = frames * sizeof(float) * static_cast<std::size_t>(m_channels);
    // A block is dropped whole, never split: with 10000 frames queued and a limit of 11025, a
    // block of 1470 is lost entirely.
    if (SDL_GetQueuedAudioSize(m_device) + bytes > m_maxQueuedBytes) {
        m_dropped += static_cast<std::int64_t>(frames);
        return;
    }
    SDL_QueueAudio(m_device, interleaved, static_cast<Uint32>(bytes));
}

std::size_t DeviceOutput::QueuedFrames() const {
    return SDL_GetQueuedAudioSize(m_device) /
           (sizeof(float) * static_cast<std::size_t>(m_channels));
}

}  // namespace audio
