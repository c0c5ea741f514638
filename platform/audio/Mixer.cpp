/*
 * Turns elapsed time into whole sample frames and has every registered source add its voices to
 * each block before it goes to the output. Constructing an AudioSource registers it and makes sure
 * a MixerDriver exists in the current world; that driver's LateUpdate then calls Advance once per
 * frame.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace audio {

namespace {

// Renders in blocks of this many frames, so a long frame hitch needs no large buffer.
constexpr std::size_t kBlockFrames = 4096;

// Advances the mixer after all per-frame updates, so sources started in this frame's updates
// are known before their time starts.
class MixerDriver final : public engine::Behaviour {
public:
    const char* TypeName() const override { return "AudioMixer"; }

protected:
    void LateUpdate() override {
        Mixer::Current().Advance(engine::Time::unscaledDeltaTime(), engine::Time::frameCount());
    }
};

}  // namespace

Mixer& Mixer::Current() {
    static Mixer mixer;
    return mixer;
}

Mixer::Mixer() : m_output(std::make_unique<NullOutput>()) {}

Mixer::~Mixer() = default;

void Mixer::SetOutput(std::unique_ptr<Output> output) {
    m_output = output ? std::move(output) : std::make_unique<NullOutput>();
    // The carry is a fraction of a frame at the old output's rate and means nothing at the new
    // one.
    m_carry = 0;
    m_framesWritten = 0;
}

engine::Vector3 Mixer::ListenerPosition() const {
    if (engine::Transform* t = m_listener.Get()) return t->Position();
    return m_listenerPosition;
}

void Mixer::Advance(double seconds, long long frame) {
    // The negated test turns away NaN as well as zero and negative times.
    if (!(seconds > 0)) return;
    const int rate = m_output->SampleRate();
    const int channels = m_output->Channels();
    const double exact = seconds * rate + m_carry;
    // A tiny epsilon keeps 0.1 s at 44100 Hz from coming out one frame short by rounding.
    auto total = static_cast<std::int64_t>(std::floor(exact + 1e-9));
    // At 22050 Hz, 0.01 s is 220.5 frames: 220 are rendered now and 221 next time. The max covers
    // the case where the epsilon rounded up and the remainder would be slightly negative.
    m_carry = std::max(0.0, exact - static_cast<double>(total));
    const engine::Vector3 listener = ListenerPosition();
    m_buffer.resize(kBlockFrames * static_cast<std::size_t>(channels));
    while (total > 0) {
        // A hitch of 10000 frames goes out as 4096, 4096 and 1808; voices keep their positions
        // between blocks.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(total, kBlockFrames));
        std::fill(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n * channels),
                  0.0f);
        for (AudioSource* source : m_sources) {
            if (source->m_voices.empty()) continue;
            const float distance =
                engine::Vector3::Distance(source->GetTransform().Position(), listener);
            source->Render(m_buffer.data(), n, channels, rate, source->DistanceGain(distance),
                           frame);
        }
        m_output->Write(m_buffer.data(), n);
        // Counts what was handed over, even if the output drops it.
        m_framesWritten += static_cast<std::int64_t>(n);
        total -= static_cast<std::int64_t>(n);
    }
}

void Mixer::Register(AudioSource& source) {
    m_sources.push_back(&source);
    EnsureDriver();
}

void Mixer::Unregister(AudioSource& source) {
    std::erase(m_sources, &source);
}

void Mixer::EnsureDriver() {
    // A driver living in another world does not count, as the current world would then have
    // nothing to advance the mixer.
    if (m_driver && &m_driver->GetSceneObject().GetWorld() == engine::World::CurrentOrNull())
        return;
    engine::SceneObject& host = engine::SceneObject::Create("AudioMixer");
    host.GetWorld().DontDestroyOnLoad(host);
    m_driver = &host.AddComponent<MixerDriver>();
}

}  // namespace audio
