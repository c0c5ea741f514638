// What the sound manager plays, as the mixer renders it: to the captured output and to the WAV
// file that the runner's --audio-out writes.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstring>

#include "SoundTestSupport.h"
#include "platform/audio/WavFileOutput.h"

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

}  // namespace
