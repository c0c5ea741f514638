#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/World.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

using Orvex::Util;
namespace fs = std::filesystem;

namespace {

class UtilFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("orvex-util-files-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "package");
        world.GetApplication().streamingAssetsPath = (dir / "package").string();
        world.GetApplication().persistentDataPath = (dir / "data").string();
        world.GetApplication().platform = engine::Platform::Android;
        settings =
            engine::AppSettings::Parse("cipher_key = 0123456789abcdef0123456789ABCDEF\n", "test");
        engine::AppSettings::SetCurrent(&settings);
    }
    void TearDown() override {
        engine::AppSettings::SetCurrent(nullptr);
        fs::remove_all(dir);
    }
    std::string Slurp(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    engine::World world;
    engine::AppSettings settings;
};

TEST_F(UtilFilesTest, LocationsFollowThePlatform) {
    EXPECT_EQ(Util::SandBoxPath(), (dir / "data").string() + "/");
    EXPECT_EQ(Util::AppContentPath(), (dir / "package").string() + "/");
    EXPECT_EQ(Util::DataPath(), (dir / "package").string() + "/");
    world.GetApplication().platform = engine::Platform::DesktopPlayer;
    EXPECT_EQ(Util::SandBoxPath(), (dir / "package").string() + "/");
    world.GetApplication().platform = engine::Platform::DesktopDevelopment;
    world.GetApplication().dataPath = "/games/demo/Data";
    EXPECT_EQ(Util::DataPath(), "/games/demo/");
}

TEST_F(UtilFilesTest, VersionFileRoundTripsAsOneBase64Block) {
    Util::WriteFile("version.dat", "1.0.2");
    const std::string onDisk = Slurp(dir / "data" / "version.dat");
    EXPECT_EQ(onDisk.size(), 24u);
    EXPECT_EQ(onDisk, Util::Encrypt("1.0.2"));
    EXPECT_EQ(Util::ReadFile("version.dat"), "1.0.2");
    Util::WriteFile("version.dat", "2.0.0");  // replaced whole, no temporary left behind
    EXPECT_EQ(Util::ReadFile("version.dat"), "2.0.0");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator{}), 1);
}

TEST_F(UtilFilesTest, MissingOrEmptyFilesReadAsNoText) {
    EXPECT_EQ(Util::ReadFile("absent.dat"), "");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "empty.dat").close();
    EXPECT_EQ(Util::ReadFile("empty.dat"), "");
    EXPECT_TRUE(Util::IsFileExists("empty.dat"));
    Util::DeleteFile("empty.dat");
    Util::DeleteFile("empty.dat");
    EXPECT_FALSE(Util::IsFileExists("empty.dat"));
}

TEST_F(UtilFilesTest, PathsOutsideTheDataDirectoryAreRefused) {
    for (const char* bad : {"../escape.dat", "/etc/passwd", "a/../../b", ""}) {
        EXPECT_THROW(Util::WriteFile(bad, "x"), Orvex::Error) << bad;
        EXPECT_THROW(Util::ReadFile(bad), Orvex::Error) << bad;
    }
    EXPECT_FALSE(fs::exists(dir / "escape.dat"));
}

TEST_F(UtilFilesTest, CipherRoundTripsAndRejectsBadText) {
    EXPECT_EQ(Util::Encrypt("").size(), 24u);
    for (std::string s :
         {std::string(""), std::string("a"), std::string(15, 'x'), std::string(16, 'y'),
          std::string("版本 1.0.2"), std::string("nul\0byte", 8)})
        EXPECT_EQ(Util::Decrypt(Util::Encrypt(s)), s);
    for (const char* bad : {"not base64!", "abc", "AAAAAAAAAAAAAAAAAAAAAA==", "=AAA"})
        EXPECT_THROW(Util::Decrypt(bad), Orvex::Error) << bad;
}

TEST_F(UtilFilesTest, TheKeyIsASettingOfExactlyThirtyTwoCharacters) {
    auto shortKey = engine::AppSettings::Parse("cipher_key = short\n", "test");
    engine::AppSettings::SetCurrent(&shortKey);
    EXPECT_THROW(Util::CheckCipherKey(), Orvex::Error);
    EXPECT_THROW(Util::Encrypt("1.0.2"), Orvex::Error);
    auto other =
        engine::AppSettings::Parse("cipher_key = ffffffffffffffffffffffffffffffff\n", "test");
    engine::AppSettings::SetCurrent(&other);
    std::string withOther = Util::Encrypt("1.0.2");
    engine::AppSettings::SetCurrent(&settings);
    EXPECT_NE(withOther, Util::Encrypt("1.0.2"));
    EXPECT_THROW(Util::Decrypt(withOther), Orvex::Error);
}

TEST_F(UtilFilesTest, AKeyOfThirtyTwoBytesThatAreNotAllAsciiWorksWithAWarning) {
    // 16 two-byte characters: 32 bytes of UTF-8, as keys of stored version files may be.
    std::string wide;
    for (int i = 0; i < 16; ++i) wide += "\xC3\xA9";
    const struct {
        std::string key;
        bool warned;
    } cases[] = {{wide, true}, {std::string(32, 'k'), false}};
    for (const auto& c : cases) {
        auto keyed = engine::AppSettings::Parse("cipher_key = " + c.key + "\n", "test");
        engine::AppSettings::SetCurrent(&keyed);
        engine::LogCapture log;
        EXPECT_NO_THROW(Util::CheckCipherKey());
        EXPECT_EQ(Util::Decrypt(Util::Encrypt("1.0.2")), "1.0.2");
        const auto warnings = log.Texts(engine::LogLevel::Warning);
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
        for (const std::string& w : warnings) {
            EXPECT_NE(w.find("\"cipher_key\" is not 32 ASCII characters"), std::string::npos) << w;
            EXPECT_EQ(w.find(c.key), std::string::npos) << "the key was logged";
        }
    }
    engine::AppSettings::SetCurrent(&settings);
}

TEST_F(UtilFilesTest, TheCipherGivesTheSameTextOnEveryThread) {
    // Each thread keeps its own contexts: concurrent calls neither mix their state nor differ.
    const std::string expected = Util::Encrypt("1.0.2");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const std::string text = "v" + std::to_string(i);
                if (Util::Encrypt("1.0.2") != expected ||
                    Util::Decrypt(Util::Encrypt(text)) != text)
                    ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(UtilFilesTest, DigestsAreLowerCaseHex) {
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::md5("1.0.2"), Util::md5(std::string("1.0.2")));
    EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    fs::path f = dir / "package" / "f.bin";
    std::ofstream(f, std::ios::binary) << "abc";
    EXPECT_EQ(Util::md5file(f.string()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::FileSize(f.string()), 3);
    try {
        Util::md5file((dir / "data" / "missing").string());
        FAIL() << "no error";
    } catch (const Orvex::Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
    }
}

TEST_F(UtilFilesTest, DigestsAndSizesReadOnlyTheDataDirectoryAndThePackage) {
    fs::create_directories(dir / "data/sub");
    std::ofstream(dir / "data/sub/s.bin", std::ios::binary) << "abcd";
    std::ofstream(dir / "package/p.bin", std::ios::binary) << "ab";
    std::ofstream(dir / "outside.bin", std::ios::binary) << "secret";
    fs::create_symlink(dir / "outside.bin", dir / "data/link.bin");
    struct Case {
        std::string path;
        std::int64_t size;  // -1: refused
    };
    const Case cases[] = {
        {Util::SandBoxPath() + "sub/s.bin", 4},
        {Util::DataPath() + "p.bin", 2},
        {Util::AppContentPath() + "p.bin", 2},
        {"sub/s.bin", 4},  // relative: in the data directory
        {Util::SandBoxPath() + "sub/../sub/s.bin", 4},
        {(dir / "outside.bin").string(), -1},
        {Util::SandBoxPath() + "../outside.bin", -1},
        {Util::SandBoxPath() + "link.bin", -1},  // a link that leads out
        {"/etc/passwd", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.size >= 0) {
            EXPECT_EQ(Util::FileSize(c.path), c.size);
            EXPECT_EQ(Util::md5file(c.path).size(), 32u);
            continue;
        }
        try {
            Util::md5file(c.path);
            ADD_FAILURE() << "hashed";
        } catch (const Orvex::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
        }
        try {
            Util::FileSize(c.path);
            ADD_FAILURE() << "measured";
        } catch (const Orvex::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("FileSize: ", 0), 0u) << e.what();
        }
    }
    EXPECT_FALSE(Util::IsFileExists(""));
}

}  // namespace
