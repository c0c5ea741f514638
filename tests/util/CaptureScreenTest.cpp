// Util.CaptureScreen: a path below the data directory handed to the display's capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace {

namespace fs = std::filesystem;

class CaptureScreenTest : public ::testing::Test {
protected:
    // The process id keeps parallel test processes out of each other's directories. The directory
    // is only named here, not created, so finding "shots" later shows that CaptureScreen made it.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-capture-" + std::to_string(::getpid()));
        world.GetApplication().persistentDataPath = dir.string();
    }
    // The capture function is static state and may hold references to a test's locals, so it is
    // taken out after each test.
    void TearDown() override {
        Orvex::Util::SetScreenCapture(nullptr);
        fs::remove_all(dir);
    }
    engine::World world;
    fs::path dir;
};

TEST_F(CaptureScreenTest, HandsTheFileBelowTheDataDirectoryToTheDisplay) {
    std::vector<std::string> asked;
    Orvex::Util::SetScreenCapture([&](const std::string& path) { asked.push_back(path); });
    EXPECT_TRUE(Orvex::Util::CaptureScreen("shots/a.png"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (dir / "shots" / "a.png").string());
    EXPECT_TRUE(fs::is_directory(dir / "shots"));

    // Empty, absolute, and two that climb out: "a/../../x.png" reduces to "../x.png". The count
    // staying at 1 shows that none of them reached the display.
    for (const std::string bad : {"", "/tmp/x.png", "../x.png", "a/../../x.png"})
        EXPECT_THROW(Orvex::Util::CaptureScreen(bad), Orvex::Error) << bad;
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(CaptureScreenTest, WithoutADisplayNothingIsCapturedAndAWarningSaysSo) {
    // Has to exist before the call, or the warning would be missed.
    engine::LogCapture log;
    EXPECT_FALSE(Orvex::Util::CaptureScreen("a.png"));
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{
                  "CaptureScreen: no display draws the client; nothing is captured"});
}

}  // namespace
