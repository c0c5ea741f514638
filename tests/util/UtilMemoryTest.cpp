/*
 * Checks the parts of Util that touch the surroundings of the program: the log, the unload hook
 * and the files a development setup needs. The log is read back through a capture and the hook
 * through a counter. The file check is walked from an empty disk to a complete layout, one piece
 * at a time, so each return code can be tied to the piece still absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "src/util/Util.h"

using Orvex::Util;
namespace fs = std::filesystem;

namespace {

TEST(UtilMemory, LogWritesAtTheThreeLevels) {
    engine::LogCapture capture;
    Util::Log("info \xE4\xB8\xAD");
    Util::LogWarning("careful");
    Util::LogError("broken");
    EXPECT_EQ(capture.Lines(),
              (std::vector<engine::LogCapture::Line>{{engine::LogLevel::Info, "info \xE4\xB8\xAD"},
                                                     {engine::LogLevel::Warning, "careful"},
                                                     {engine::LogLevel::Error, "broken"}}));
}

TEST(UtilMemory, ClearMemoryRunsTheAssetUnloadHook) {
    engine::World world;
    int unloads = 0;
    // The hook is static and refers to a local counter, so it is removed before the test ends. Of
    // three calls the last finds no hook, which leaves the count at 2.
    Util::SetUnloadUnusedAssetsHook([&] { ++unloads; });
    Util::ClearMemory();
    Util::ClearMemory();
    Util::SetUnloadUnusedAssetsHook(nullptr);
    Util::ClearMemory();
    EXPECT_EQ(unloads, 2);
    EXPECT_TRUE(Util::CheckEnvironment());
}

TEST(UtilMemory, CheckRuntimeFileLooksOnlyInTheDevelopmentEnvironment) {
    engine::World world;
    // The random suffix keeps runs apart, and nothing is created yet, so the first development
    // check meets a missing directory.
    const fs::path dir =
        fs::temp_directory_path() / ("orvex-util-env-" + std::to_string(std::random_device{}()));
    const fs::path package = dir / "package", bind = dir / "src" / "script" / "bind";
    auto& app = world.GetApplication();
    app.streamingAssetsPath = package.string();
    app.dataPath = dir.string();

    app.platform = engine::Platform::Android;
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);  // nothing to check on a device
    app.platform = engine::Platform::DesktopDevelopment;
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no package directory
    fs::create_directories(package);
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // empty
    // A directory that is not empty is still not enough; files.dat itself has to be there.
    std::ofstream(package / "other.txt") << "x";
    EXPECT_EQ(Util::CheckRuntimeFile(), -1);  // no files.dat
    // With the package complete the answer moves from -1 to -2, which shows that the package is
    // checked before the binding sources.
    std::ofstream(package / "files.dat") << "x|lua/Main.lua|0\n";
    EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // no binding sources
    fs::create_directories(bind);
    EXPECT_EQ(Util::CheckRuntimeFile(), -2);  // empty
    std::ofstream(bind / "UtilWrap.cpp") << "// binding\n";
    EXPECT_EQ(Util::CheckRuntimeFile(), 0);
    fs::remove_all(dir);
}

}  // namespace
