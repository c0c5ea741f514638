/*
 * Checks that engine::ReadWholeFile returns a file's bytes unchanged within a byte limit and
 * throws FileReadError otherwise. The fixture gives each test its own temporary directory, which
 * Write fills and TearDown removes. Successful reads are compared byte for byte, and failures by
 * kind, path, reason and full message.
 */
#include "platform/engine/WholeFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

class WholeFile : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes that run side by side out of each
        // other's directory.
        dir = fs::temp_directory_path() /
              ("orvex-wholefile-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(WholeFile, ReadsEveryByteUpToTheLimit) {
    // The explicit length 6 keeps the NUL and what follows it; without it the string would end
    // after "a".
    const std::string binary("a\0b\r\n\xff", 6);
    const std::string big(200000, 'x');  // several reads of the chunk size
    struct Case {
        std::string bytes;
        // A limit equal to the size is still allowed, down to an empty file with limit 0.
        std::uint64_t limit;
    } const cases[] = {{binary, 6}, {"", 0}, {big, big.size()}, {big + binary, UINT64_MAX}};
    for (const Case& c : cases) {
        const fs::path file = Write("f", c.bytes);
        EXPECT_EQ(engine::ReadWholeFile(file, c.limit), c.bytes) << c.bytes.size();
    }
}

TEST_F(WholeFile, FilesThatReportNoSizeAreReadToTheirEnd) {
    // /proc files say they are empty; their contents come only from reading.
    const std::string text = engine::ReadWholeFile("/proc/self/status");
    EXPECT_NE(text.find("Pid:"), std::string::npos);
    try {
        // The reported size of 0 would pass the limit, so the limit must also hold while reading.
        engine::ReadWholeFile("/proc/self/status", 10);
        ADD_FAILURE() << "a limit of 10 bytes was not applied";
    } catch (const engine::FileReadError& e) {
        EXPECT_EQ(e.kind(), engine::FileReadError::Kind::TooLarge);
        EXPECT_STREQ(e.what(), "/proc/self/status: more than the limit of 10 bytes");
    }
}

TEST_F(WholeFile, FailuresNameThePathTheKindAndTheCause) {
    Write("seven", "1234567");
    fs::create_directories(dir / "sub");
    using Kind = engine::FileReadError::Kind;
    struct Case {
        std::string name;
        std::uint64_t limit;
        Kind kind;
        std::string reason;
    } const cases[] = {
        {"absent", UINT64_MAX, Kind::Missing, "no such file"},
        {"absent-dir/file", UINT64_MAX, Kind::Missing, "no such file"},
        {"sub", UINT64_MAX, Kind::Unreadable, "is a directory"},
        {"seven", 6, Kind::TooLarge, "7 bytes, more than the limit of 6"},
    };
    for (const Case& c : cases) {
        std::optional<engine::FileReadError> error;
        try {
            engine::ReadWholeFile(dir / c.name, c.limit);
        } catch (const engine::FileReadError& e) {
            error = e;
        }
        // Stops the test here when nothing was thrown, because the lines below dereference the
        // optional.
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), c.kind) << c.name;
        EXPECT_EQ(error->path(), dir / c.name);
        EXPECT_EQ(error->reason(), c.reason) << c.name;
        EXPECT_EQ(std::string(error->what()), (dir / c.name).string() + ": " + c.reason);
    }
}

}  // namespace
