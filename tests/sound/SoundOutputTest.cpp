// What the sound manager plays, as the mixer renders it: to the captured output and to the WAV
// file that the runner's --audio-out writes.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>

#include "SoundTestSupport.h"
#include "platform/audio/WavFileOutput.h"
#include "platform/engine/Application.h"

namespace {

using sound_test::SoundFixture;
namespace fs = std::filesystem;

class SoundOutputTest : public SoundFixture {};

// Peak and RMS level of samples [from, to).
struct Level {
    double peak = 0, rms = 0;
};
Level Measure(const std::vector<float>& s, std::size_t from, std::size_t to) {
    Level l;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        l.peak = std::max(l.peak, std::fabs(static_cast<double>(s[i])));
        sum += static_cast<double>(s[i]) * s[i];
    }
    l.rms = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
    return l;
}

TEST_F(SoundOutputTest, MusicAndVoicePlayAtHalfVolumeAndAMutedSourceIsSilent) {
    auto& m = Make();
    m.PlayMusic("Other");  // 0.25
    m.PlayVoice("Click");  // 0.75 for 0.2 s
    Await({"Other", "Click"});
    capture->samples.clear();
    Play(0.4);
    m.isMusicOpen(false);
    Play(0.2);
    ASSERT_EQ(capture->samples.size(), 4800u);
    // Both sources at 0.5: the voice over the music for 0.2 s, then the music alone.
    Level both = Measure(capture->samples, 0, 1600);
    EXPECT_NEAR(both.peak, 0.5 * 0.25 + 0.5 * 0.75, 1e-3);
    EXPECT_NEAR(both.rms, 0.5, 1e-3);
    EXPECT_NEAR(Measure(capture->samples, 1700, 3200).rms, 0.125, 1e-3);
    EXPECT_EQ(Measure(capture->samples, 3200, 4800).peak, 0.0);
}

TEST_F(SoundOutputTest, PlayMusicRendersIntoTheWavFileWithItsLengthAndLevel) {
    const fs::path wav = dir / "played.wav";
    audio::Mixer::Current().SetOutput(
        std::make_unique<audio::WavFileOutput>(wav.string(), 44100, 2));
    capture = nullptr;
    auto& m = Make();
    m.PlayMusic("Theme");  // 1 s at 0.5, looping
    Await({"Theme"});
    Play(1.5);  // the loop wraps once
    m.isMusicOpen(false);
    Play(0.5);
    audio::Mixer::Current().SetOutput(nullptr);  // finishes the file

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(info.frames, 2 * 44100);
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    ASSERT_EQ(sf_readf_float(file, frames.data(), info.frames), info.frames);
    sf_close(file);

    const std::size_t music = 2 * 66150;  // 1.5 s of stereo samples
    Level played = Measure(frames, 0, music);
    EXPECT_NEAR(played.rms, 0.25, 1e-3);
    EXPECT_NEAR(played.peak, 0.25, 1e-3);
    EXPECT_EQ(Measure(frames, music, frames.size()).peak, 0.0);
}

// The samples of a mono WAV file at kRate.
std::vector<float> ReadWav(const fs::path& wav) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    return samples;
}

// The level at second `t` of the file.
float At(const std::vector<float>& s, double t) {
    const auto i = static_cast<std::size_t>(t * sound_test::kRate);
    return i < s.size() ? s[i] : NAN;
}

TEST_F(SoundOutputTest, VolumePauseAFadeAndTheBackgroundShowInTheWavFile) {
    const fs::path wav = dir / "steered.wav";
    audio::Mixer::Current().SetOutput(
        std::make_unique<audio::WavFileOutput>(wav.string(), sound_test::kRate, 1));
    capture = nullptr;
    auto& m = Make();
    m.musicVolume(1.0f);
    m.PlayMusic("Theme");  // 0.5, looping
    Await({"Theme"});      // no time passes while it loads
    Play(0.5);             // 0 .. 0.5: the music at full level
    m.PauseMusic();
    EXPECT_TRUE(m.isMusicPaused());
    Play(0.5);  // 0.5 .. 1: silence
    m.ResumeMusic();
    m.musicVolume(0.5f);
    Play(0.5);  // 1 .. 1.5: at half level
    m.FadeMusic(0.0f, 1.0, /*stopAtEnd=*/true);
    Play(1.5);  // 1.5 .. 2.5: down to nothing, then stopped
    EXPECT_FALSE(m.musicSource()->IsPlaying());
    m.FadeMusic(1.0f, 0);
    m.PlayMusic("Theme");
    Await({"Theme"});
    Play(0.5);  // 3 .. 3.5: back at the music level
    // A call takes the sound; it comes back with the application.
    engine::Application::RaiseLifeEvent(engine::LifeEvent::WillEnterBackground);
    engine::Application::RaiseLifeEvent(engine::LifeEvent::DidEnterBackground);
    Play(0.5);  // 3.5 .. 4: silence
    engine::Application::RaiseLifeEvent(engine::LifeEvent::WillEnterForeground);
    engine::Application::RaiseLifeEvent(engine::LifeEvent::DidEnterForeground);
    Play(0.5);  // 4 .. 4.5
    audio::Mixer::Current().SetOutput(nullptr);

    const auto s = ReadWav(wav);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(4.5 * sound_test::kRate));
    const float tolerance = 2.0f / 32768;
    EXPECT_NEAR(At(s, 0.25), 0.5f, tolerance);
    EXPECT_EQ(At(s, 0.75), 0.0f);
    EXPECT_NEAR(At(s, 1.25), 0.25f, tolerance);
    // The fade: 0.25 at its start, half of it half-way, nothing at its end and after.
    EXPECT_NEAR(At(s, 1.5), 0.25f, 1e-3);
    EXPECT_NEAR(At(s, 2.0), 0.125f, 1e-3);
    EXPECT_NEAR(At(s, 2.25), 0.0625f, 1e-3);
    EXPECT_EQ(At(s, 2.6), 0.0f);
    EXPECT_NEAR(At(s, 3.25), 0.25f, tolerance);
    EXPECT_EQ(At(s, 3.75), 0.0f);
    EXPECT_NEAR(At(s, 4.25), 0.25f, tolerance);
}

TEST_F(SoundOutputTest, ACrossFadeMovesFromOneMusicToTheOtherAndTheCountsFollow) {
    auto& m = Make();
    m.musicVolume(1.0f);
    m.PlayMusic("Theme");  // 0.5
    Await({"Theme"});
    m.CrossFadeMusic("Other", 1.0);  // 0.25
    Await({"Other"});
    capture->samples.clear();
    EXPECT_EQ(Count("Theme"), 0);
    EXPECT_EQ(Count("Other"), 1);
    EXPECT_EQ(m.lastMusicName(), "Other");
    Play(1.5);
    const auto& s = capture->samples;
    ASSERT_EQ(s.size(), 12000u);
    // Theme falls from 0.5 as Other rises to 0.25: the sum moves from 0.5 to 0.25.
    EXPECT_NEAR(s[0], 0.5f, 1e-3);
    EXPECT_NEAR(s[4000], 0.375f, 1e-3);
    EXPECT_NEAR(s[10000], 0.25f, 1e-3);
    EXPECT_TRUE(MusicIs(m, "Other"));
    // Stopping stops both sources; switching music off and on brings back the new one.
    m.isMusicOpen(false);
    m.isMusicOpen(true);
    Await({"Other"});
    EXPECT_TRUE(MusicIs(m, "Other"));
    EXPECT_EQ(Count("Other"), 1);
}

}  // namespace
