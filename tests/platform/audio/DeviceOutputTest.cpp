// The sound device path through SDL's "disk" driver, which writes what a device would play to a
// file at the pace a device would play it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/audio/AudioError.h"
#include "platform/audio/DeviceOutput.h"
#include "tests/Eventually.h"

namespace {

namespace fs = std::filesystem;

using orvex_test::Eventually;

class DeviceOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = fs::temp_directory_path() / ("orvex-disk-audio-" + std::to_string(::getpid()));
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("SDL_AUDIODRIVER");
        fs::remove(file);
    }
    std::vector<float> Played() {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return samples;
    }
    fs::path file;
};

TEST_F(DeviceOutputTest, TheDevicePlaysWhatWasWrittenInOrderAfterALeadOfSilence) {
    std::vector<float> written;
    {
        audio::DeviceOutput out(8000, 2);
        EXPECT_EQ(out.Driver(), "disk");
        // A ramp of three frame-sized blocks, left and right apart, queued in one write: written
        // block by block, a main thread descheduled between the blocks would let the device run
        // dry in the middle of the ramp and play silence there.
        for (int block = 0; block < 3; ++block) {
            for (int i = 0; i < 400; ++i) {
                const float v = static_cast<float>(block * 400 + i + 1) / 2000.0f;
                written.push_back(v);
                written.push_back(-v);
            }
        }
        out.Write(written.data(), 1200);
        // The device's thread takes the queue at its own pace, and the driver may hold what it
        // took in a buffer of its own before writing it: wait until the file holds the lead,
        // the ramp and a margin of the silence the device goes on playing.
        ASSERT_TRUE(Eventually([&] { return out.QueuedFrames() == 0; }))
            << "the device never took the queue: " << out.QueuedFrames() << " frames left";
        const auto needed = (written.size() + 2 * 400 + 2 * 4096) * sizeof(float);
        std::error_code ec;
        ASSERT_TRUE(Eventually([&] { return fs::file_size(file, ec) >= needed && !ec; }))
            << "the device wrote " << fs::file_size(file, ec) << " of " << needed << " bytes";
        EXPECT_EQ(out.DroppedFrames(), 0);
    }
    const std::vector<float> played = Played();
    auto first = std::find_if(played.begin(), played.end(), [](float s) { return s != 0; });
    ASSERT_NE(first, played.end()) << "nothing was played";
    EXPECT_GE(first - played.begin(), 2 * 400) << "no lead of silence";
    ASSERT_GE(played.end() - first, static_cast<std::ptrdiff_t>(written.size()));
    EXPECT_TRUE(std::equal(written.begin(), written.end(), first));
}

TEST_F(DeviceOutputTest, WritesBeyondTheLatencyBoundAreDropped) {
    audio::DeviceOutput out(8000, 1, 0.25);
    const std::vector<float> block(8000, 0.5f);  // one second: four times the bound
    out.Write(block.data(), block.size());
    EXPECT_EQ(out.DroppedFrames(), 8000);
    EXPECT_LE(out.QueuedFrames(), 2000u);
}

TEST(DeviceOutputErrors, NoDeviceAndBadFormatsAreErrorsWithAReason) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    try {
        audio::DeviceOutput out;
        ADD_FAILURE() << "opened a device without a driver";
    } catch (const audio::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Sound device: ", 0), 0u) << e.what();
    }
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_THROW(audio::DeviceOutput(44100, 0), audio::Error);
    EXPECT_THROW(audio::DeviceOutput(1000, 2), audio::Error);
}

}  // namespace
