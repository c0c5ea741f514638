/*
 * Decodes small PNG and WAV files made in memory by the test helpers and compares the results with
 * the values that went in. Damaged or foreign bytes must end in a BundleError whose message starts
 * with the source name, the last argument of each decode call.
 */
#include <gtest/gtest.h>

#include "BundleTestSupport.h"
#include "platform/engine/bundle/AudioClip.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/Texture.h"

namespace engine {
namespace {

using bundle_test::MakePng;
using bundle_test::MakeWav;
using bundle_test::TempDir;

TEST(Texture, DecodesPngToRgbaRowsTopToBottom) {
    // Two by three pixels of four bytes each. The blue pixel with alpha 0 would lose its colour if
    // the decoder multiplied colour by alpha.
    std::vector<std::uint8_t> pixels = {255, 0,  0,  255, 0, 255, 0, 128, 0, 0, 255, 0,
                                        10,  20, 30, 40,  1, 2,   3, 4,   5, 6, 7,   8};
    auto texture = Texture::DecodePng("Atlas", MakePng(2, 3, pixels), "atlas.png");
    EXPECT_EQ(texture->Name(), "Atlas");
    EXPECT_EQ(texture->Type(), AssetType::Texture);
    EXPECT_EQ(texture->Width(), 2u);
    EXPECT_EQ(texture->Height(), 3u);
    EXPECT_EQ(texture->Pixels(), pixels);
}

TEST(Texture, DamagedOrForeignDataIsAnErrorNamingTheSource) {
    std::string png = MakePng(4, 4, std::vector<std::uint8_t>(64, 7));
    // Nothing, foreign text, a PNG that stops inside its header chunk, and one whose tail is
    // missing although its header is whole.
    const std::string cases[] = {"", "not a png", png.substr(0, 20),
                                 png.substr(0, png.size() - 20)};
    for (const auto& bytes : cases) {
        try {
            Texture::DecodePng("T", bytes, "bad.png");
            ADD_FAILURE() << "decoded " << bytes.size() << " bytes";
        } catch (const BundleError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.png: ", 0), 0u) << e.what();
        }
    }
}

TEST(AudioClip, DecodesWavFramesChannelsRateAndSamples) {
    TempDir dir;
    // Interleaved left and right, so six samples make three frames.
    std::vector<short> samples = {0, 16384, -16384, 32767, 8192, -8192};  // 3 stereo frames
    auto clip = AudioClip::Decode("Click", MakeWav(2, 8000, samples, dir / "c.wav"), "click.wav");
    EXPECT_EQ(clip->Type(), AssetType::AudioClip);
    EXPECT_EQ(clip->Frames(), 3);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), 8000);
    ASSERT_EQ(clip->Samples().size(), 6u);
    // Samples are scaled by 32768: 16384 becomes 0.5.
    EXPECT_FLOAT_EQ(clip->Samples()[1], 0.5f);
    EXPECT_FLOAT_EQ(clip->Samples()[2], -0.5f);
    // Length counts frames, not samples; six samples over the rate would give twice the time.
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 3.0 / 8000);
}

TEST(AudioClip, LengthOfALongerMonoClip) {
    TempDir dir;
    std::vector<short> samples(22050, 100);
    auto clip = AudioClip::Decode("Bgm", MakeWav(1, 44100, samples, dir / "b.wav"), "bgm.wav");
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 0.5);
}

TEST(AudioClip, ForeignDataIsAnErrorNamingTheSource) {
    // The second text has a RIFF/WAVE start but no usable chunk after it; its length of 16 is
    // given because it contains NUL bytes.
    for (const std::string& bytes :
         {std::string(), std::string("RIFF\x10\0\0\0WAVEjunk", 16), std::string(100, 'x')}) {
        try {
            AudioClip::Decode("A", bytes, "bad.wav");
            ADD_FAILURE() << "decoded " << bytes.size() << " bytes";
        } catch (const BundleError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("bad.wav: ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace engine
