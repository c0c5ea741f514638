#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/engine/Clipboard.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A stand-in for xclip on a PATH of its own: records its arguments and its standard input.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-clip-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "xclip")
            << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$@\" > \""
            << (dir / "args").string() << "\"\ncat > \"" << (dir / "in.tmp").string() << "\"\nmv \""
            << (dir / "in.tmp").string() << "\" \"" << (dir / "in").string() << "\"\n";
        fs::permissions(dir / "bin" / "xclip", fs::perms::owner_all);
        const char* old = std::getenv("PATH");
        oldPath = old ? old : "";
        ::setenv("PATH", (dir / "bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        engine::Clipboard::SetDesktopClipboardEnabled(false);
        fs::remove_all(dir);
    }
    bool WaitFor(const fs::path& p) {
        for (int i = 0; i < 1000 && !fs::exists(p); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(p);
    }
    fs::path dir;
    std::string oldPath;
};

TEST_F(ClipboardTest, KeepsTheTextAndLeavesTheDesktopAloneByDefault) {
    engine::Clipboard::SetText("one");
    EXPECT_EQ(engine::Clipboard::Text(), "one");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir / "args"));
}

TEST_F(ClipboardTest, HandsTheTextToTheDesktopToolVerbatimWithoutAShell) {
    EXPECT_EQ(engine::Clipboard::FindDesktopTool(), (dir / "bin" / "xclip").string());
    engine::Clipboard::SetDesktopClipboardEnabled(true);
    const std::string text =
        "$(touch " + (dir / "pwned").string() + "); 'q' \"d\" `x` \xE4\xB8\xAD";
    engine::Clipboard::SetText(text);
    EXPECT_EQ(engine::Clipboard::Text(), text);
    ASSERT_TRUE(WaitFor(dir / "in"));
    EXPECT_EQ(Slurp(dir / "in"), text);
    EXPECT_EQ(Slurp(dir / "args"), "-selection\nclipboard\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

}  // namespace
