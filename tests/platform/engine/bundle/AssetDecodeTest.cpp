/*
 * Checks that PNG and WAV bytes decode to the right pixels and samples, and that bad bytes raise a
 * BundleError that starts with the source name. Valid input is built in memory by MakePng and
 * MakeWav, then cut short or given a false header for the failure cases.
 */
#include <gtest/gtest.h>
#include <zlib.h>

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
    // Two pixels by three rows at 4 bytes each make 24 bytes. The third pixel has alpha 0 yet must
    // keep its blue 255, so colours may not be multiplied by alpha.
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
    // Twenty bytes end right after the header's width field; the last case loses the 12-byte end
    // chunk and the 8 bytes before it.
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

// Sets the width and height that a PNG's header declares and mends the header's checksum.
std::string Declare(std::string png, std::uint32_t width, std::uint32_t height) {
    auto put = [&](std::size_t at, std::uint32_t v) {
        // PNG stores numbers with the high byte first: 16384 is 0x4000 and becomes 00 00 40 00.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, width);  // signature 8, chunk length 4, "IHDR" 4
    put(20, height);
    const auto* ihdr = reinterpret_cast<const Bytef*>(png.data() + 12);
    // The checksum covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is
    // stored right behind them at 29. It has to be computed after both sizes are written, or the
    // decoder would reject the header for its checksum instead of its sizes.
    put(29, static_cast<std::uint32_t>(crc32(0, ihdr, 17)));
    return png;
}

TEST(Texture, DeclaredSizesAreCheckedAgainstTheDataAndTheLimitBeforeDecoding) {
    const std::string small = MakePng(4, 4, std::vector<std::uint8_t>(64, 7));
    struct Case {
        std::string png;
        std::uint32_t maxSide;
        const char* error;  // empty: decodes
    };
    const Case cases[] = {
        {small, 16384, ""},
        {Declare(small, 16384, 16384), 16384, "PNG declares 16384x16384 pixels but holds only"},
        // A lie that its bytes could hold is found by the decoder.
        {Declare(small, 4000, 1), 16384, "PNG data is damaged"},
        {small, 3, "PNG size 4x4 is outside 1..3"},
    };
    for (const Case& c : cases) {
        try {
            auto texture = Texture::DecodePng("T", c.png, "big.png", c.maxSide);
            EXPECT_STREQ(c.error, "") << "decoded";
        } catch (const BundleError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // Searching for an empty text succeeds at once, so this second check is what fails
            // when the case that should decode throws.
            EXPECT_NE(std::string(c.error), "") << e.what();
        }
    }
}

TEST(AudioClip, DecodesWavFramesChannelsRateAndSamples) {
    TempDir dir;
    std::vector<short> samples = {0, 16384, -16384, 32767, 8192, -8192};  // 3 stereo frames
    auto clip = AudioClip::Decode("Click", MakeWav(2, 8000, samples, dir / "c.wav"), "click.wav");
    EXPECT_EQ(clip->Type(), AssetType::AudioClip);
    EXPECT_EQ(clip->Frames(), 3);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), 8000);
    ASSERT_EQ(clip->Samples().size(), 6u);
    // Samples are scaled by 32768: 16384 / 32768 = 0.5. They stay interleaved, so index 1 is the
    // right channel of the first frame.
    EXPECT_FLOAT_EQ(clip->Samples()[1], 0.5f);
    EXPECT_FLOAT_EQ(clip->Samples()[2], -0.5f);
    // Length counts frames, not samples: 6 samples in 2 channels are 3 frames.
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 3.0 / 8000);
}

TEST(AudioClip, LengthOfALongerMonoClip) {
    TempDir dir;
    std::vector<short> samples(22050, 100);
    auto clip = AudioClip::Decode("Bgm", MakeWav(1, 44100, samples, dir / "b.wav"), "bgm.wav");
    EXPECT_DOUBLE_EQ(clip->LengthSeconds(), 0.5);
}

TEST(AudioClip, ForeignDataIsAnErrorNamingTheSource) {
    // The second case is a RIFF header of type WAVE with no format or sample data behind it.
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
