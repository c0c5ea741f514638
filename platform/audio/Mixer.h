#pragma once
// The mixer: once per frame, after the per-frame updates, it renders the frame's unscaled time
// of every audio source's voices into one buffer and hands it to the output. The output is a
// NullOutput until one is set (the runner sets a WavFileOutput for "--audio-out FILE").
//
// It is advanced by a hidden behaviour on the scene object "AudioMixer", made (and kept across
// scene loads) when the first audio source of a world wakes. Sample time is carried across
// frames, so the frames written add up to the time elapsed. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/Output.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Transform.h"

namespace audio {

class AudioSource;

class Mixer {
public:
    // The process's mixer.
    static Mixer& Current();

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Replaces the output (null: a NullOutput); the previous one is destroyed, which finishes a
    // WAV file. Sample time starts again at the new output's rate.
    void SetOutput(std::unique_ptr<Output> output);
    Output& GetOutput() { return *m_output; }

    // Distances for the roll-off are measured from the listener: the transform given here while
    // it lives, else the fixed position (the origin by default).
    void SetListener(engine::Transform* listener) { m_listener = listener; }
    void SetListenerPosition(const engine::Vector3& position) { m_listenerPosition = position; }
    engine::Vector3 ListenerPosition() const;

    // Renders `seconds` of sound (the frame's unscaled delta) for frame number `frame` and sends
    // it to the output. Called by the frame loop's hidden behaviour; tests may call it too.
    void Advance(double seconds, long long frame);
    // Frames sent to the current output so far.
    std::int64_t FramesWritten() const { return m_framesWritten; }

private:
    friend class AudioSource;
    void Register(AudioSource& source);
    void Unregister(AudioSource& source);
    // Makes sure the current world has the behaviour that advances the mixer.
    void EnsureDriver();

    std::unique_ptr<Output> m_output;
    std::vector<AudioSource*> m_sources;
    engine::Handle<engine::Transform> m_listener;
    engine::Vector3 m_listenerPosition;
    engine::Handle<engine::Behaviour> m_driver;
    double m_carry = 0;  // fraction of a sample frame not yet rendered
    std::int64_t m_framesWritten = 0;
    std::vector<float> m_buffer;
};

}  // namespace audio
