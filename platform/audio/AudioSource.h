#pragma once
// A behaviour component that plays audio clips from its scene object. What it plays is rendered
// by the mixer (audio::Mixer) as the frame loop advances, so its playing state follows the
// engine's clock: a clip of 0.5 s played in one frame has finished once 0.5 s of unscaled frame
// time has passed after that frame.
//
// Voices: Play starts (or restarts) the source's own clip; PlayOneShot adds a voice that plays
// a clip once, overlapping whatever already plays. Stop ends all of them. Volume, mute, pitch
// and the distance roll-off apply to every voice when it is mixed; a muted source keeps its
// time, a paused one holds it (its voices and any fade wait where they are until UnPause).
// A fade moves the volume to a level over seconds of mixed sound, in a straight line.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/bundle/AudioClip.h"

namespace audio {

class Mixer;

enum class RolloffMode {
    None,    // the same level at any distance (the default)
    Linear,  // full level up to MinDistance, falling in a straight line to silence at MaxDistance
};

class AudioSource : public engine::Behaviour {
public:
    AudioSource();
    ~AudioSource() override;

    using ClipPtr = std::shared_ptr<const engine::AudioClip>;

    const ClipPtr& Clip() const { return m_clip; }
    // Changing the clip stops what Play started (one-shot voices go on).
    void SetClip(ClipPtr clip);
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    float Volume() const { return m_volume; }
    // Clamped to [0, 1].
    void SetVolume(float volume);
    // The rate the clips play at: 2 an octave up (and twice as fast), 0.5 an octave down.
    // Clamped to [0.25, 4]; NaN counts as 1.
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch);
    // Moves the volume to `volume` (clamped to [0, 1]) over `seconds` of mixed sound, then
    // stops every voice when `stopAtEnd`; 0 seconds or less sets it at once. SetVolume or a new
    // fade ends a fade under way.
    void FadeTo(float volume, double seconds, bool stopAtEnd = false);
    bool IsFading() const { return m_fadeSeconds > 0; }
    bool Mute() const { return m_mute; }
    void SetMute(bool mute) { m_mute = mute; }
    // Play the clip when the source first starts and whenever it is enabled again (default on;
    // switching it off right after AddComponent is in time, since playing waits for Start).
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }

    RolloffMode Rolloff() const { return m_rolloff; }
    void SetRolloff(RolloffMode mode) { m_rolloff = mode; }
    float MinDistance() const { return m_minDistance; }
    float MaxDistance() const { return m_maxDistance; }
    // Throws audio::Error unless 0 <= min < max.
    void SetDistances(float minDistance, float maxDistance);
    // The level the roll-off gives at `distance` from the listener (1 without roll-off).
    float DistanceGain(float distance) const;

    // Plays the clip from its start (restarting it if it plays); nothing without a clip.
    void Play();
    // Plays `clip` once at `volumeScale` on top of what plays; nothing for a null clip.
    void PlayOneShot(ClipPtr clip, float volumeScale = 1.0f);
    // Ends every voice (and a fade under way; the source is no longer paused).
    void Stop();
    // Holds every voice where it is; UnPause goes on from there. Play and PlayOneShot while
    // paused start voices that wait with the others.
    void Pause() { m_paused = true; }
    void UnPause() { m_paused = false; }
    bool IsPaused() const { return m_paused; }
    // Whether any voice is still playing (or waits, paused).
    bool IsPlaying() const { return !m_voices.empty(); }
    // Seconds played of the clip Play started (0 when it does not play).
    double PlayTime() const;

    const char* TypeName() const override { return "AudioSource"; }

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Mixer;

    struct Voice {
        ClipPtr clip;
        double position = 0;  // in clip frames
        float volumeScale = 1;
        bool main = false;  // started by Play: loops with the source, stopped by SetClip
        long long startFrame = 0;
    };

    // Adds this source's voices into `out` (frames x channels at `rate`) and moves them on.
    // Voices started in `frame` wait for the next frame: their time starts after it.
    void Render(float* out, std::size_t frames, int channels, int rate, float distanceGain,
                long long frame);
    // Render's path for a voice at the output's rate on a whole frame; true when it finished.
    static bool RenderDirect(Voice& v, float* out, std::size_t frames, int channels, float gain,
                             bool loop);

    // The volume of each of the `frames` frames about to be mixed, moving a fade on; fills
    // m_gains when a fade is under way (and returns true), else returns false.
    bool FadeGains(std::size_t frames, int rate);

    ClipPtr m_clip;
    bool m_loop = false;
    float m_volume = 1;
    float m_pitch = 1;
    bool m_mute = false;
    bool m_paused = false;
    float m_fadeTarget = 1;
    double m_fadeSeconds = 0;  // left of the fade under way; 0: none
    bool m_fadeStops = false;
    std::vector<float> m_gains;
    bool m_playOnAwake = true;
    bool m_hasStarted = false;
    RolloffMode m_rolloff = RolloffMode::None;
    float m_minDistance = 1;
    float m_maxDistance = 500;
    std::vector<Voice> m_voices;
};

}  // namespace audio
