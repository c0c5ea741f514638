/*
 * Keeps a list of playing voices and adds their samples into a buffer supplied by the mixer. Play
 * and PlayOneShot only append a voice; Render later reads samples, advances positions and erases
 * voices that have ended. It asks FadeGains for per-frame volumes first, then sends each voice
 * either through the plain sum in RenderDirect or through its own interpolating loop. Both add to
 * the buffer and never clear it, so sources can be mixed one after another. Volume, fade and pause
 * state belong to the source and are shared by its voices.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioError.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Time.h"

namespace audio {

namespace {

// The clip sample heard on output channel `c`: mono spreads to every channel, a multi-channel
// clip on a mono output is averaged, otherwise channels map in order (wrapping).
float ChannelSample(const float* frameSamples, int clipChannels, int c, int outChannels) {
    if (clipChannels == 1) return frameSamples[0];
    if (outChannels == 1) {
        float sum = 0;
        for (int k = 0; k < clipChannels; ++k) sum += frameSamples[k];
        return sum / static_cast<float>(clipChannels);
    }
    // A stereo clip on four outputs gives channels 0, 1, 0, 1.
    return frameSamples[c % clipChannels];
}

}  // namespace

AudioSource::AudioSource() {
    Mixer::Current().Register(*this);
}

AudioSource::~AudioSource() {
    Mixer::Current().Unregister(*this);
}

// Each voice holds its own clip pointer, so one-shots still playing the old clip keep its samples
// alive after the swap.
void AudioSource::SetClip(ClipPtr clip) {
    std::erase_if(m_voices, [](const Voice& v) { return v.main; });
    m_clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    // NaN is handled first because clamp would let it through.
    m_volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    m_fadeSeconds = 0;
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, 0.25f, 4.0f);
}

void AudioSource::FadeTo(float volume, double seconds, bool stopAtEnd) {
    const float target = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    // The negated test also sends NaN seconds down the immediate path.
    if (!(seconds > 0)) {
        m_volume = target;
        m_fadeSeconds = 0;
        if (stopAtEnd) Stop();
        return;
    }
    m_fadeTarget = target;
    m_fadeSeconds = seconds;
    m_fadeStops = stopAtEnd;
}

// Each block starts again from the volume reached so far and the time left, which still gives one
// straight line. Going from 0 to 1 over 1 s in quarter-second blocks, the first ends at 0.25; the
// second covers a third of the remaining 0.75 and ends at 0.5.
bool AudioSource::FadeGains(std::size_t frames, int rate) {
    if (m_fadeSeconds <= 0 || frames == 0) return false;
    m_gains.resize(frames);
    const double left = m_fadeSeconds * rate;  // frames
    const float from = m_volume;
    for (std::size_t i = 0; i < frames; ++i) {
        // Using i + 1 makes the block's last frame carry its end value, which becomes the next
        // start. The cap holds the target when the fade ends inside the block.
        const double t = std::min(1.0, static_cast<double>(i + 1) / left);
        m_gains[i] = from + static_cast<float>(t) * (m_fadeTarget - from);
    }
    m_volume = m_gains.back();
    m_fadeSeconds -= static_cast<double>(frames) / rate;
    // Less than half a frame left is the end (the seconds do not add up exactly).
    if (m_fadeSeconds * rate < 0.5) {
        m_fadeSeconds = 0;
        m_volume = m_fadeTarget;
    }
    return true;
}

void AudioSource::SetDistances(float minDistance, float maxDistance) {
    // Written as a negation so that NaN is rejected too. The strict min < max keeps the divisor in
    // DistanceGain above zero.
    if (!(minDistance >= 0 && minDistance < maxDistance))
        throw Error("AudioSource distances must satisfy 0 <= min < max");
    m_minDistance = minDistance;
    m_maxDistance = maxDistance;
}

float AudioSource::DistanceGain(float distance) const {
    if (m_rolloff == RolloffMode::None || distance <= m_minDistance) return 1;
    if (distance >= m_maxDistance) return 0;
    // With the default distances 1 and 500, a distance of 250.5 gives 249.5 / 499 = 0.5.
    return (m_maxDistance - distance) / (m_maxDistance - m_minDistance);
}

void AudioSource::Play() {
    std::erase_if(m_voices, [](const Voice& v) { return v.main; });
    if (!m_clip) return;
    m_voices.push_back({m_clip, 0, 1, true, engine::Time::frameCount()});
}

void AudioSource::PlayOneShot(ClipPtr clip, float volumeScale) {
    if (!clip) return;
    m_voices.push_back(
        {std::move(clip), 0, std::max(0.0f, volumeScale), false, engine::Time::frameCount()});
}

// The volume stays at whatever level an interrupted fade had reached.
void AudioSource::Stop() {
    m_voices.clear();
    m_fadeSeconds = 0;
    m_paused = false;
}

double AudioSource::PlayTime() const {
    for (const Voice& v : m_voices)
        if (v.main) return v.position / v.clip->SampleRate();
    return 0;
}

void AudioSource::Start() {
    m_hasStarted = true;
    if (m_playOnAwake) Play();
}

void AudioSource::OnEnable() {
    // The first enabling happens inside AddComponent, before the caller could configure the
    // source; playing waits for Start then.
    if (m_hasStarted && m_playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::Render(float* out, std::size_t frames, int channels, int rate, float distanceGain,
                         long long frame) {
    if (m_paused) return;
    // Read before FadeGains, which sets m_fadeSeconds to 0 in the block that completes the fade.
    const bool fadeEnds = m_fadeSeconds > 0 && m_fadeStops;
    const float volume = m_volume;
    const bool fading = FadeGains(frames, rate);
    // During a fade m_gains already contains the volume, so it is left out here. Muting zeroes the
    // gain but still lets the positions advance.
    const float sourceGain = m_mute ? 0.0f : (fading ? 1.0f : volume) * distanceGain;
    const float fadeGain = m_mute ? 0.0f : distanceGain;
    for (auto it = m_voices.begin(); it != m_voices.end();) {
        Voice& v = *it;
        if (v.startFrame == frame) {
            ++it;
            continue;
        }
        const engine::AudioClip& clip = *v.clip;
        const auto clipFrames = static_cast<double>(clip.Frames());
        const int clipChannels = clip.Channels();
        const float* samples = clip.Samples().data();
        const bool loop = v.main && m_loop;
        // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz output steps by 0.5, or by
        // 1.0 at pitch 2.
        const double step = static_cast<double>(clip.SampleRate()) / rate * m_pitch;
        const float gain = (fading ? fadeGain : sourceGain) * v.volumeScale;
        // The direct path takes one gain for the whole block and whole-frame positions, so fades
        // and fractional positions must use the loop below.
        if (!fading && step == 1.0 && v.position == std::floor(v.position) &&
            (clipChannels == channels || clipChannels == 1)) {
            const bool finished = RenderDirect(v, out, frames, channels, gain, loop);
            it = finished ? m_voices.erase(it) : it + 1;
            continue;
        }
        // An empty clip finishes at once, before fmod could divide by zero or a sample be read.
        bool finished = clipFrames <= 0;
        for (std::size_t i = 0; i < frames && !finished; ++i) {
            if (v.position >= clipFrames) {
                if (!loop) {
                    finished = true;
                    break;
                }
                // fmod keeps the fractional overshoot, so a loop stays in time across the seam.
                v.position = std::fmod(v.position, clipFrames);
            }
            const auto i0 = static_cast<std::int64_t>(v.position);
            const double frac = v.position - static_cast<double>(i0);
            std::int64_t i1 = i0 + 1;
            // The last frame blends towards the first when looping; otherwise it blends with
            // itself and holds its level.
            if (i1 >= clip.Frames()) i1 = loop ? 0 : i0;
            const float* f0 = samples + i0 * clipChannels;
            const float* f1 = samples + i1 * clipChannels;
            const float g = fading ? gain * m_gains[i] : gain;
            for (int c = 0; c < channels; ++c) {
                float s = ChannelSample(f0, clipChannels, c, channels);
                if (frac != 0)
                    s += static_cast<float>(frac) *
                         (ChannelSample(f1, clipChannels, c, channels) - s);
                out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] += g * s;
            }
            v.position += step;
        }
        // Ends the voice in the block that reaches the clip's end, so IsPlaying does not lag by a
        // block.
        if (!loop && v.position >= clipFrames) finished = true;
        it = finished ? m_voices.erase(it) : it + 1;
    }
    // Stop clears m_voices, so it has to wait until the iteration is over and the fade's last
    // block is mixed.
    if (fadeEnds && m_fadeSeconds <= 0) Stop();
}

bool AudioSource::RenderDirect(Voice& v, float* out, std::size_t frames, int channels, float gain,
                               bool loop) {
    // The clip plays at the output's rate from a whole frame: every output frame is one clip
    // frame, so the mix is a scaled sum in runs up to the clip's end, with no interpolation.
    const engine::AudioClip& clip = *v.clip;
    const std::int64_t clipFrames = clip.Frames();
    const int clipChannels = clip.Channels();
    const float* samples = clip.Samples().data();
    auto position = static_cast<std::int64_t>(v.position);
    const auto outChannels = static_cast<std::size_t>(channels);
    std::size_t done = 0;
    bool finished = clipFrames <= 0;
    while (done < frames && !finished) {
        if (position >= clipFrames) {
            if (!loop) {
                finished = true;
                break;
            }
            position %= clipFrames;
        }
        // Each run stops at the clip's end or the buffer's, whichever is nearer. A looping
        // 100-frame clip at position 90 fills 64 frames as 10 and then 54.
        const std::size_t n =
            std::min(frames - done, static_cast<std::size_t>(clipFrames - position));
        float* dst = out + done * outChannels;
        const float* src = samples + position * clipChannels;
        // Zero gain skips only the sums; the position still moves on below.
        if (gain != 0) {
            if (clipChannels == channels) {
                const std::size_t count = n * outChannels;
                for (std::size_t k = 0; k < count; ++k) dst[k] += gain * src[k];
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    for (std::size_t c = 0; c < outChannels; ++c)
                        dst[k * outChannels + c] += gain * src[k];
            }
        }
        done += n;
        position += static_cast<std::int64_t>(n);
    }
    // Stored as a whole number, so the next block can qualify for this path again.
    v.position = static_cast<double>(position);
    return finished || (!loop && position >= clipFrames);
}

}  // namespace audio
