/*
 * Checks typed reads and writes through Util against a real settings file on disk. The fixture
 * opens a fresh store for each test and installs it as the process-wide current one, which is how
 * the static Util calls reach it without being passed a store. Expected misses are -1 for numbers
 * and nullopt for strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/engine/Settings.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

using Orvex::Util;
namespace fs = std::filesystem;

namespace {

class UtilStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps test runs that share a temp directory from opening each other's
        // database.
        dir = fs::temp_directory_path() /
              ("orvex-util-store-" + std::to_string(std::random_device{}()));
        store.Open(dir / "settings.db");
        engine::Settings::SetCurrent(&store);
    }
    void TearDown() override {
        // Detach before closing, so the global pointer never refers to a closed or destroyed
        // store; the directory goes last, once the database is closed.
        engine::Settings::SetCurrent(nullptr);
        store.Close();
        fs::remove_all(dir);
    }
    fs::path dir;
    engine::Settings store;
};

TEST_F(UtilStoreTest, AbsentKeysGiveTheirAbsentResults) {
    EXPECT_EQ(Util::GetInt("never"), -1);
    EXPECT_EQ(Util::GetFloat("never"), -1.0f);
    EXPECT_EQ(Util::GetString("never"), std::nullopt);
    // A key holding another type reads as absent too.
    Util::SetString("name", "x");
    EXPECT_EQ(Util::GetInt("name"), -1);
}

TEST_F(UtilStoreTest, ValuesRoundTripAndReplaceEachOther) {
    Util::SetInt("isMusicOpen", 0);
    Util::SetFloat("volume", 0.25f);
    Util::SetString("player", "\xE7\x8E\xA9\xE5\xAE\xB6");
    Util::SetString("empty", "");
    EXPECT_EQ(Util::GetInt("isMusicOpen"), 0);
    EXPECT_EQ(Util::GetFloat("volume"), 0.25f);
    EXPECT_EQ(Util::GetString("player"), "\xE7\x8E\xA9\xE5\xAE\xB6");
    EXPECT_EQ(Util::GetString("empty"), "");  // an empty text is not an absent one
    Util::SetInt("isMusicOpen", -1);          // cannot be told from absent, by design
    EXPECT_EQ(Util::GetInt("isMusicOpen"), -1);
}

TEST_F(UtilStoreTest, WithoutAStoreReadsAreAbsentAndWritesRaise) {
    // Only the global pointer is cleared; the fixture's store stays open, and TearDown can safely
    // clear the pointer again.
    engine::Settings::SetCurrent(nullptr);
    EXPECT_EQ(Util::GetInt("k"), -1);
    EXPECT_EQ(Util::GetString("k"), std::nullopt);
    EXPECT_THROW(Util::SetInt("k", 1), Orvex::Error);
    EXPECT_THROW(Util::SetString("k", "v"), Orvex::Error);
}

}  // namespace
