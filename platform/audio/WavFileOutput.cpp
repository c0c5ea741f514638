/*
 * Writes the mix to a 16-bit WAV file through libsndfile. Failing to open the file throws from the
 * constructor, while a failed write sets a flag that turns later writes into no-ops, so the frame
 * loop goes on.
 */
#include "platform/audio/WavFileOutput.h"

#include <sndfile.h>

#include "platform/audio/AudioError.h"
#include "platform/engine/Log.h"

namespace audio {

WavFileOutput::WavFileOutput(const std::string& path, int sampleRate, int channels)
    : m_path(path), m_rate(sampleRate), m_channels(channels) {
    if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 8)
        throw Error("WAV output " + path + ": unsupported format " + std::to_string(sampleRate) +
                    " Hz, " + std::to_string(channels) + " channels");
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    m_file = sf_open(path.c_str(), SFM_WRITE, &info);
    // With no handle to ask, the null argument fetches the reason for the failed open.
    if (!m_file) throw Error("WAV output " + path + ": " + sf_strerror(nullptr));
    // Voices are summed without a limit, so peaks above 1 can occur.
    sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

WavFileOutput::~WavFileOutput() {
    if (m_file) sf_close(m_file);
}

void WavFileOutput::Write(const float* interleaved, std::size_t frames) {
    if (m_failed || frames == 0) return;
    const sf_count_t n = sf_writef_float(m_file, interleaved, static_cast<sf_count_t>(frames));
    // The count is in frames, not samples, and a short write counts as failure too.
    if (n != static_cast<sf_count_t>(frames)) {
        m_failed = true;
        engine::Log::Error("WAV output " + m_path + ": " + sf_strerror(m_file) +
                           "; nothing more is written");
    }
}

}  // namespace audio
