/*
 * Runs audio sources on a simulated clock and checks the samples the mixer hands to its output.
 * The fixture installs an output that keeps those samples in memory; tests then set up a source,
 * run frames of 0.1 s and read levels back by index. At 1000 samples per second the index is also
 * the time in milliseconds, so sample 350 is 0.35 s into the test. The mixer is reached through
 * one shared accessor, so its output and listener carry over between tests unless they are put
 * back. The last tests use a WAV file output instead, and one reads its file back with libsndfile.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/audio/AudioError.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/WavFileOutput.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

using audio::AudioSource;
using audio::Mixer;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 1000;  // a low rate keeps sample counts easy to reason about

// A clip holding one constant level, so the mix's level is readable sample by sample.
std::shared_ptr<const engine::AudioClip> Level(double seconds, float level, int channels = 1,
                                               int rate = kRate) {
    // Rounded rather than truncated, because a product such as seconds * rate can land just below
    // a whole number and lose a frame. 0.15 s at 1000 Hz gives 150 frames.
    const auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    return std::make_shared<engine::AudioClip>(
        "level", frames, channels, rate,
        std::vector<float>(static_cast<std::size_t>(frames * channels), level));
}

// Keeps what the mixer writes (mono).
class Capture final : public audio::Output {
public:
    int SampleRate() const override { return kRate; }
    int Channels() const override { return 1; }
    void Write(const float* s, std::size_t frames) override {
        // One float per frame holds only because Channels() returns 1; with more channels the
        // range would have to be frames times channels.
        samples.insert(samples.end(), s, s + frames);
    }
    std::vector<float> samples;
};

class Hook final : public engine::Behaviour {
public:
    // Runs inside the world's update pass, which lets a test act in the middle of a frame instead
    // of between frames.
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() {
        auto out = std::make_unique<Capture>();
        // The raw pointer is taken before ownership moves to the mixer, and is usable only while
        // the mixer keeps this output.
        capture = out.get();
        Mixer::Current().SetOutput(std::move(out));
        Mixer::Current().SetListenerPosition({0, 0, 0});
        source = &engine::SceneObject::Create("speaker").AddComponent<AudioSource>();
        // Off so that nothing sounds until a test calls Play; otherwise a source with a clip would
        // start by itself in the first frame.
        source->SetPlayOnAwake(false);
    }
    // The destructor body runs before the members are destroyed, so the output is removed while
    // the world still exists.
    ~AudioSourceTest() override { Mixer::Current().SetOutput(nullptr); }

    // Runs frames of 0.1 s (100 samples each).
    void Frames(int n) { world.RunFrames(n, 0.1); }
    // The captured level at sample `i`.
    float At(std::size_t i) const {
        // NAN compares unequal to everything, so reading past the captured samples fails the
        // expectation instead of reading out of bounds.
        return i < capture->samples.size() ? capture->samples[i] : NAN;
    }

    engine::World world;
    Capture* capture = nullptr;
    AudioSource* source = nullptr;
};

// The clip covers samples 0 to 499. The fifth frame uses it up exactly, and the sixth shows that
// the mixer goes on writing silence with nothing playing.
TEST_F(AudioSourceTest, PlayingStateFollowsTheClipLengthUnderTheClock) {
    source->SetClip(Level(0.5, 0.5f));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Frames(4);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->PlayTime(), 0.4, 1e-9);
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
    Frames(1);
    ASSERT_EQ(capture->samples.size(), 600u);
    EXPECT_EQ(At(0), 0.5f);
    EXPECT_EQ(At(499), 0.5f);
    EXPECT_EQ(At(500), 0.0f);
}

// Play is called during the frame that writes samples 100 to 199, which stay silent. The 0.2 s
// clip then fills samples 200 to 399.
TEST_F(AudioSourceTest, APlayDuringAFrameStartsItsTimeAfterThatFrame) {
    Frames(1);
    source->SetClip(Level(0.2, 1.0f));
    Hook& hook = engine::SceneObject::Create("hook").AddComponent<Hook>();
    hook.onUpdate = [&] {
        source->Play();
        hook.onUpdate = nullptr;
    };
    Frames(1);  // Play runs in this frame's updates: its time starts after it
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(At(150), 0.0f);
    Frames(2);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(At(200), 1.0f);
    EXPECT_EQ(At(399), 1.0f);
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndPlayRestartsFromTheStart) {
    // 150 samples are not a multiple of the 100 in a frame, so the loop wraps in mid-frame, for
    // example at samples 150 and 450.
    source->SetClip(Level(0.15, 0.25f));
    source->SetLoop(true);
    source->Play();
    Frames(5);
    EXPECT_TRUE(source->IsPlaying());
    for (std::size_t i = 0; i < 500; i += 37) EXPECT_EQ(At(i), 0.25f) << i;
    source->SetLoop(false);
    source->Play();  // restart: 0.15 s left from now
    Frames(1);
    EXPECT_NEAR(source->PlayTime(), 0.1, 1e-9);
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(At(649), 0.25f);
    EXPECT_EQ(At(650), 0.0f);
}

// The first voice covers samples 0 to 299 at 0.25 and the second starts at 100 with 0.25 * 2 =
// 0.5, so the overlap adds up to 0.75. Without Stop, the second would still sound at sample 350.
TEST_F(AudioSourceTest, OneShotsOverlapAndStopEndsEveryVoice) {
    auto clip = Level(0.3, 0.25f);
    source->PlayOneShot(clip);
    Frames(1);
    source->PlayOneShot(clip, 2.0f);  // louder, on top of the first
    Frames(2);
    EXPECT_EQ(At(50), 0.25f);
    EXPECT_EQ(At(150), 0.75f);  // both voices at once
    EXPECT_EQ(At(250), 0.75f);
    EXPECT_TRUE(source->IsPlaying());  // the second has 0.1 s left
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    Frames(1);
    EXPECT_EQ(At(350), 0.0f);
}

// The changes reach a voice that is already playing: 0.8 * 0.5 = 0.4 in the first frame, 0 while
// muted, then 0.8 * 1.
TEST_F(AudioSourceTest, MuteAndVolumeApplyToWhatIsWritten) {
    source->SetClip(Level(1.0, 0.8f));
    source->SetVolume(0.5f);
    source->Play();
    Frames(1);
    source->SetMute(true);
    Frames(1);
    source->SetMute(false);
    source->SetVolume(7.0f);  // clamped to 1
    Frames(1);
    EXPECT_EQ(source->Volume(), 1.0f);
    EXPECT_FLOAT_EQ(At(50), 0.4f);
    EXPECT_EQ(At(150), 0.0f);
    EXPECT_TRUE(source->IsPlaying());  // muted time still passes
    EXPECT_NEAR(source->PlayTime(), 0.3, 1e-9);
    EXPECT_FLOAT_EQ(At(250), 0.8f);
}

TEST_F(AudioSourceTest, PitchPlaysFasterAndPauseHoldsTheVoicesWhereTheyAre) {
    source->SetClip(Level(0.4, 0.5f));
    source->SetPitch(2.0f);  // 0.4 s of clip in 0.2 s
    source->Play();
    Frames(1);
    // PlayTime counts clip time, not clock time: 0.1 s at pitch 2 uses 0.2 s of the clip.
    EXPECT_NEAR(source->PlayTime(), 0.2, 1e-9);
    source->Pause();
    Frames(3);  // nothing is heard and the clip's time stands still
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->PlayTime(), 0.2, 1e-9);
    source->UnPause();
    Frames(2);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(At(50), 0.5f);
    for (std::size_t i = 100; i < 400; i += 50) EXPECT_EQ(At(i), 0.0f) << i;
    EXPECT_EQ(At(450), 0.5f);  // the rest after the pause
    EXPECT_EQ(At(550), 0.0f);
    source->SetPitch(100.0f);
    EXPECT_EQ(source->Pitch(), 4.0f);
    // NAN falls back to normal pitch, while a number that is too high is limited to 4.
    source->SetPitch(NAN);
    EXPECT_EQ(source->Pitch(), 1.0f);
}

TEST_F(AudioSourceTest, AFadeMovesTheLevelInAStraightLineAndMayStopAtItsEnd) {
    source->SetClip(Level(2.0, 1.0f));
    source->SetVolume(0.8f);
    source->Play();
    source->FadeTo(0.0f, 0.4, /*stopAtEnd=*/true);
    Frames(2);
    EXPECT_TRUE(source->IsFading());
    // The fade falls by 0.8 / 400 = 0.002 per sample, and sample 99 already carries 100 steps: 0.8
    // - 0.2 = 0.6. The tolerance is tighter than one step, so a fade shifted by a single sample
    // fails.
    EXPECT_NEAR(At(99), 0.6f, 1e-5);   // a quarter of the way down
    EXPECT_NEAR(At(199), 0.4f, 1e-5);  // half
    Frames(2);
    EXPECT_NEAR(At(299), 0.2f, 1e-5);
    EXPECT_FALSE(source->IsFading());
    EXPECT_FALSE(source->IsPlaying());  // stopped at the end
    EXPECT_EQ(source->Volume(), 0.0f);

    // Up again, and a SetVolume during a fade ends it where it says.
    source->Play();
    // The finished fade left the volume at 0, so this one climbs from silence by 0.001 per sample;
    // sample 499 is its hundredth, hence 0.1.
    source->FadeTo(1.0f, 1.0);
    Frames(1);
    EXPECT_NEAR(At(499), 0.1f, 1e-5);
    source->SetVolume(0.5f);
    Frames(1);
    EXPECT_FALSE(source->IsFading());
    EXPECT_EQ(At(550), 0.5f);
    source->FadeTo(0.25f, 0);  // at once
    Frames(1);
    EXPECT_EQ(At(650), 0.25f);
}

TEST_F(AudioSourceTest, LinearRolloffFallsOffBetweenMinAndMaxDistance) {
    source->SetClip(Level(1.0, 1.0f));
    source->SetLoop(true);
    source->SetRolloff(audio::RolloffMode::Linear);
    source->SetDistances(1, 11);
    struct Case {
        float distance, gain;
    };
    // Between the two distances the gain is (11 - distance) / 10, so 8.5 gives 0.25. It is held at
    // 1 below the minimum and at 0 beyond the maximum.
    const Case cases[] = {{0, 1}, {1, 1}, {6, 0.5f}, {8.5f, 0.25f}, {11, 0}, {50, 0}};
    source->Play();
    for (const auto& c : cases) {
        source->GetTransform().SetPosition({0, c.distance, 0});
        EXPECT_FLOAT_EQ(source->DistanceGain(c.distance), c.gain);
        // Samples pile up over the whole test, so each case looks just past the point where its
        // own frame begins.
        const std::size_t before = capture->samples.size();
        Frames(1);
        EXPECT_FLOAT_EQ(At(before + 10), c.gain) << c.distance;
    }
    // The listener can follow a transform.
    engine::SceneObject& ear = engine::SceneObject::Create("ear");
    // The source is still at 50 from the last case, so an ear at 44 is 6 away.
    ear.GetTransform().SetPosition({0, 44, 0});
    Mixer::Current().SetListener(&ear.GetTransform());
    const std::size_t before = capture->samples.size();
    Frames(1);
    EXPECT_FLOAT_EQ(At(before + 10), 0.5f);  // 6 away
    // The transform belongs to this test's world and the mixer is shared, so the link is dropped
    // before the test ends.
    Mixer::Current().SetListener(nullptr);
    source->SetRolloff(audio::RolloffMode::None);
    EXPECT_EQ(source->DistanceGain(1000), 1.0f);
    // Equal distances leave no span for the gain to fall across.
    EXPECT_THROW(source->SetDistances(5, 5), audio::Error);
}

TEST_F(AudioSourceTest, PlayOnCreationWaitsForStartAndDisablingStops) {
    AudioSource& autoPlay = engine::SceneObject::Create("auto").AddComponent<AudioSource>();
    autoPlay.SetClip(Level(1.0, 0.5f));
    EXPECT_FALSE(autoPlay.IsPlaying());
    source->SetClip(Level(1.0, 0.5f));  // play-on-creation off: stays silent
    Frames(1);
    EXPECT_TRUE(autoPlay.IsPlaying());
    EXPECT_FALSE(source->IsPlaying());
    autoPlay.SetEnabled(false);
    EXPECT_FALSE(autoPlay.IsPlaying());
    autoPlay.SetEnabled(true);  // enabled again: plays again
    EXPECT_TRUE(autoPlay.IsPlaying());
    // Play-on-creation is still on here, yet setting a clip does not start it.
    autoPlay.SetClip(Level(1.0, 0.5f));  // a new clip stops the old one
    EXPECT_FALSE(autoPlay.IsPlaying());
}

TEST_F(AudioSourceTest, ClipsAtAnotherRateOrChannelCountAreConverted) {
    // A stereo clip at twice the output rate: averaged to mono, two clip frames per sample.
    std::vector<float> samples;
    // Samples are interleaved, left then right, so 800 floats make the 400 frames passed to the
    // clip.
    for (int i = 0; i < 400; ++i) samples.insert(samples.end(), {0.2f, 0.6f});
    source->SetClip(std::make_shared<engine::AudioClip>("st", 400, 2, 2 * kRate, samples));
    source->Play();
    Frames(3);
    EXPECT_FLOAT_EQ(At(10), 0.4f);
    EXPECT_FLOAT_EQ(At(199), 0.4f);
    EXPECT_EQ(At(200), 0.0f);  // 400 frames at 2 kHz last 0.2 s
}

// The output a person hears: a short clip rendered into a WAV file through the mixer.
TEST(AudioWavOutput, RendersAClipWithTheRightLengthAndLevel) {
    // The random part keeps test runs at the same time from sharing a file.
    const fs::path file = fs::temp_directory_path() /
                          ("orvex-audio-" + std::to_string(std::random_device{}()) + ".wav");
    {
        engine::World world;
        Mixer::Current().SetOutput(std::make_unique<audio::WavFileOutput>(file.string(), 44100, 2));
        AudioSource& s = engine::SceneObject::Create("music").AddComponent<AudioSource>();
        s.SetPlayOnAwake(false);
        s.SetClip(Level(0.25, 0.5f, 1, 44100));
        s.SetVolume(0.5f);
        s.Play();
        // Ten frames of 0.05 s are 0.5 s, or 22050 output frames; the 0.25 s clip fills the first
        // 11025 and silence the rest.
        world.RunFrames(10, 0.05);
        EXPECT_EQ(Mixer::Current().FramesWritten(), 22050);
        Mixer::Current().SetOutput(nullptr);  // finishes the file
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    ASSERT_EQ(info.frames, 22050);
    std::vector<float> data(static_cast<std::size_t>(info.frames * info.channels));
    ASSERT_EQ(sf_readf_float(f, data.data(), info.frames), info.frames);
    sf_close(f);
    fs::remove(file);
    double sumSq = 0;
    // The root mean square of a constant level is that level, so 0.5 * 0.5 must come out as 0.25
    // over both channels.
    for (std::size_t i = 0; i < 11025 * 2; ++i) sumSq += data[i] * data[i];
    EXPECT_NEAR(std::sqrt(sumSq / (11025 * 2)), 0.25, 1e-4);  // 0.5 at half volume, both channels
    // ASSERT stops at the first wrong sample instead of reporting thousands.
    for (std::size_t i = 11025 * 2; i < data.size(); ++i) ASSERT_EQ(data[i], 0.0f) << i;
}

TEST(AudioWavOutput, AnUnwritablePathIsAClearError) {
    EXPECT_THROW(audio::WavFileOutput("/nonexistent-dir/x.wav"), audio::Error);
    // Here the rate of 10 is what must be refused, not the path.
    EXPECT_THROW(audio::WavFileOutput("/tmp/x.wav", 10, 2), audio::Error);
}

}  // namespace
