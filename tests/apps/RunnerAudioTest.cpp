// The runner's --audio-out: the mixer's output written to a WAV file, finished at exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ProcessRun.h"

namespace {

namespace fs = std::filesystem;

// Samples of all channels are interleaved, so a stereo file has two entries for each audio frame.
// The number fields stay 0 when no "fmt " chunk was read.
struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Reads a little-endian number by starting at its highest byte: 44 AC 00 00 in hex becomes 0xAC44,
// which is 44100. The caller must make sure that four bytes exist at that offset.
std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Reads a PCM WAV file by walking its chunks; nothing when the file is not one (or its data
// chunk's length was never written).
std::optional<Wav> ReadWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    Wav w;
    bool data = false;
    // The first chunk follows the 12-byte RIFF/WAVE header. Each chunk starts with a 4-byte id and
    // a 4-byte length, so fewer than 8 remaining bytes end the walk.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = U32(b, at + 4);
        // A chunk that claims more bytes than the file has means a truncated or unfinished file;
        // stopping here also keeps the copy below inside the buffer.
        if (at + 8 + size > b.size()) return std::nullopt;
        if (id == "fmt ") {
            // Offsets count from the chunk's id, so its body begins at 8. The 16-bit fields are
            // low byte first: 01 00 gives 1.
            w.format = static_cast<unsigned char>(b[at + 8]) | static_cast<unsigned char>(b[at + 9])
                                                                   << 8;
            w.channels = static_cast<unsigned char>(b[at + 10]) |
                         static_cast<unsigned char>(b[at + 11]) << 8;
            w.rate = static_cast<int>(U32(b, at + 12));
            w.bits = static_cast<unsigned char>(b[at + 22]) | static_cast<unsigned char>(b[at + 23])
                                                                  << 8;
        } else if (id == "data") {
            w.samples.resize(size / 2);
            // The bytes are copied as they stand, which gives the right values on a little-endian
            // host. An odd last byte is dropped by the halving above.
            std::memcpy(w.samples.data(), b.data() + at + 8, w.samples.size() * 2);
            data = true;
        }
        // RIFF pads chunks to an even length without counting the pad byte: a chunk of size 5
        // takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    if (!data) return std::nullopt;
    return w;
}

class RunnerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's
        // directories; clearing it first removes what an earlier process with the same id left.
        dir = fs::temp_directory_path() / ("orvex-runner-audio-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    ProcessResult Orvex(std::vector<std::string> args) {
        // The data directory goes in right after the subcommand, so args must not be empty: "run
        // --fast" becomes "run --data <dir>/data --fast".
        args.insert(args.begin() + 1, {"--data", (dir / "data").string()});
        return RunProgram("orvex", args, "env -u ORVEX_CRASH_APP_ID");
    }
    fs::path dir;
};

TEST_F(RunnerAudioTest, TheWavFileCoversTheFramesRunAndIsFinishedAtExit) {
    const fs::path wav = dir / "out.wav";
    auto r = Orvex({"run", "--fast", "--frames", "60", "--audio-out", wav.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[info] orvex: writing the sound to " + wav.string()), std::string::npos)
        << r.err;
    auto w = ReadWav(wav);
    // This has to be an ASSERT, since the lines below dereference w.
    ASSERT_TRUE(w) << "not a finished WAV file";
    EXPECT_EQ(w->format, 1);  // PCM
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->rate, 44100);
    EXPECT_EQ(w->bits, 16);
    // 735 frames per 1/60 s, from the frame in which start-up made the first audio source.
    const std::size_t frames = w->samples.size() / 2;
    // Sixty frames would give 44100 audio frames; the lower bound of 42630 allows two frames to
    // pass before the first audio source exists.
    EXPECT_GE(frames, 58u * 735u);
    EXPECT_LE(frames, 60u * 735u);
    // Nothing plays until a script asks for music.
    for (std::int16_t s : w->samples) ASSERT_EQ(s, 0);
}

TEST_F(RunnerAudioTest, AFileThatCannotBeCreatedIsAStartUpErrorAndTheOptionNeedsAValue) {
    const fs::path wav = dir / "no-such-dir" / "out.wav";
    auto r = Orvex({"run", "--fast", "--frames", "5", "--audio-out", wav.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[error] "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(wav.string()), std::string::npos) << r.err;
    // The runner must not create the missing parent directory to make the path work.
    EXPECT_FALSE(fs::exists(wav));

    // The option comes last, leaving nothing to take as its value. Status 2 marks a usage error,
    // as opposed to 1 for the failed start above.
    auto missing = RunProgram("orvex", {"run", "--audio-out"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("orvex: --audio-out needs a value"), std::string::npos)
        << missing.err;
    auto help = RunProgram("orvex", {"--help"});
    EXPECT_NE(help.out.find("--audio-out FILE"), std::string::npos);
}

TEST_F(RunnerAudioTest, AudioChoosesTheDeviceNothingOrAFile) {
    // The device, through SDL's disk driver: what a device would play lands in a file.
    const fs::path played = dir / "device.raw";
    // Called without the Orvex helper, because the SDL variables have to be set in the
    // environment. That text goes into the shell command unquoted, so the path is quoted here.
    auto device = RunProgram("orvex",
                             {"run", "--data", (dir / "data").string(), "--frames", "10", "--audio",
                              "device", "--display", "none"},
                             "env -u ORVEX_CRASH_APP_ID SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" +
                                 ShellQuote(played.string()));
    ASSERT_EQ(device.status, 0) << device.err;
    EXPECT_NE(device.err.find("[info] orvex: playing the sound through the sound device (disk)"),
              std::string::npos)
        << device.err;
    EXPECT_TRUE(fs::exists(played));

    // By default a missing device is one info line, not an error; asked for, it is an error.
    const std::string noDevice = "env -u ORVEX_CRASH_APP_ID SDL_AUDIODRIVER=no-such-driver";
    // No --audio is passed, so this run exercises the default choice.
    auto fallback = RunProgram(
        "orvex", {"run", "--data", (dir / "data").string(), "--fast", "--frames", "2"}, noDevice);
    EXPECT_EQ(fallback.status, 0) << fallback.err;
    EXPECT_NE(fallback.err.find("[info] orvex: no sound device; the sound goes nowhere ("),
              std::string::npos)
        << fallback.err;
    auto required = RunProgram(
        "orvex",
        {"run", "--data", (dir / "data").string(), "--fast", "--frames", "2", "--audio", "device"},
        noDevice);
    EXPECT_EQ(required.status, 1);
    EXPECT_NE(required.err.find("[error] Sound device: "), std::string::npos) << required.err;

    auto none = Orvex({"run", "--fast", "--frames", "2", "--audio", "none"});
    EXPECT_EQ(none.status, 0);
    // With "none" the runner must not mention sound at all, neither a device nor the lack of one.
    EXPECT_EQ(none.err.find("sound"), std::string::npos) << none.err;

    const fs::path wav = dir / "a.wav";
    // A value other than "device" or "none" is taken as the file to write.
    auto file = Orvex({"run", "--fast", "--frames", "30", "--audio", wav.string()});
    EXPECT_EQ(file.status, 0) << file.err;
    auto w = ReadWav(wav);
    ASSERT_TRUE(w);
    // Again two frames of leeway for start-up: at least 20580 of the 22050 audio frames that 30
    // frames would give.
    EXPECT_GE(w->samples.size() / 2, 28u * 735u);
}

}  // namespace
