/*
 * Puts the settings store through real files in a temporary directory made anew for each test. The
 * usual path is to write in an inner scope, let its end destroy that store, then open a second
 * store on the same path, so that what it returns can only have come from disk. A read gives an
 * empty optional for an absent key or another type, while a store without a usable file throws
 * SettingsError. The pointer behind Settings::Current() is shared by the whole process.
 */
#include "platform/engine/Settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

using engine::Settings;
using engine::SettingsError;

namespace {

// The fixture does not create the "data" directory itself, so opening m_file also requires the
// store to create missing parent directories.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvex-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = m_dir / "data" / "settings.db";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::filesystem::path m_file;
};

TEST_F(SettingsTest, EveryTypeSurvivesClosingAndReopening) {
    {
        Settings store(m_file);
        store.SetInt("min", std::numeric_limits<std::int32_t>::min());
        store.SetInt("max", std::numeric_limits<std::int32_t>::max());
        store.SetInt("isMusicOpen", 0);
        // 0.1f has no exact binary form, yet the read below compares with ==: the stored float
        // must come back without further rounding.
        store.SetFloat("volume", 0.1f);
        store.SetFloat("far", std::numeric_limits<float>::infinity());
        store.SetFloat("nan", std::nanf(""));
        store.SetString("name", "player one");
        store.SetString("empty", "");
    }
    Settings store(m_file);
    EXPECT_EQ(store.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.GetInt("isMusicOpen"), 0);
    EXPECT_EQ(store.GetFloat("volume"), 0.1f);
    EXPECT_EQ(store.GetFloat("far"), std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so EXPECT_EQ cannot check it. The ASSERT keeps the
    // dereference below from running on an empty optional.
    ASSERT_TRUE(store.GetFloat("nan").has_value());
    EXPECT_TRUE(std::isnan(*store.GetFloat("nan")));
    EXPECT_EQ(store.GetString("name"), "player one");
    // An empty string is a stored value: an empty optional would not compare equal to "".
    EXPECT_EQ(store.GetString("empty"), "");
    EXPECT_TRUE(store.HasKey("empty"));
}

TEST_F(SettingsTest, AbsentKeysReadAsAbsent) {
    Settings store(m_file);
    // With one key present, the lookups below must miss by comparing keys, not because the store
    // is empty: "OTHER" and "other " show that case and trailing spaces count.
    store.SetInt("other", 5);
    for (const char* key : {"never", "", "OTHER", "other "}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.HasKey(key));
        EXPECT_EQ(store.GetInt(key), std::nullopt);
        EXPECT_EQ(store.GetFloat(key), std::nullopt);
        EXPECT_EQ(store.GetString(key), std::nullopt);
    }
}

// Writing another type replaces the value; reading as any type but the latest is absent, also
// after a reopen. A stored "12" is text, never the number 12.
TEST_F(SettingsTest, WritingAnotherTypeReplacesTheValue) {
    {
        Settings store(m_file);
        store.SetInt("a", 7);
        store.SetString("a", "12");
        store.SetString("b", "x");
        store.SetFloat("b", 2.5f);
        // 1.0f and 1 are numerically equal, so only the type kept with the value can make
        // GetFloat("c") absent below.
        store.SetFloat("c", 1.0f);
        store.SetInt("c", 1);
    }
    Settings store(m_file);
    EXPECT_EQ(store.GetString("a"), "12");
    EXPECT_EQ(store.GetInt("a"), std::nullopt);
    EXPECT_EQ(store.GetFloat("a"), std::nullopt);
    EXPECT_EQ(store.GetFloat("b"), 2.5f);
    EXPECT_EQ(store.GetString("b"), std::nullopt);
    EXPECT_EQ(store.GetInt("b"), std::nullopt);
    EXPECT_EQ(store.GetInt("c"), 1);
    EXPECT_EQ(store.GetFloat("c"), std::nullopt);
}

TEST_F(SettingsTest, DeleteKeyAndDeleteAllPersist) {
    {
        Settings store(m_file);
        store.SetInt("keep", 1);
        store.SetString("drop", "x");
        store.DeleteKey("drop");
        store.DeleteKey("never stored");
        EXPECT_FALSE(store.HasKey("drop"));
        EXPECT_EQ(store.GetInt("keep"), 1);
    }
    {
        Settings store(m_file);
        EXPECT_FALSE(store.HasKey("drop"));
        EXPECT_TRUE(store.HasKey("keep"));
        store.SetFloat("f", 1.5f);
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("keep"));
        EXPECT_FALSE(store.HasKey("f"));
        store.SetInt("after", 3);  // the store still works after emptying it
    }
    Settings store(m_file);
    EXPECT_FALSE(store.HasKey("keep"));
    EXPECT_EQ(store.GetInt("after"), 3);
}

// Keys and values are bound, never spliced into SQL: quotes and SQL text are plain data.
TEST_F(SettingsTest, KeysAndValuesAreStoredByteForByte) {
    const std::string longText(100000, 'z');
    const std::pair<std::string, std::string> cases[] = {
        {"it's", "don't"},
        {"\"quoted\"", "say \"hi\""},
        {"k'); DROP TABLE settings; --", "v'); DELETE FROM settings; --"},
        {"音乐开关", "关闭"},
        {"玩家名字", "张三 🐉 ü"},
        {"multi\nline", "a\r\nb\tc"},
        {"long", longText},
    };
    {
        Settings store(m_file);
        for (const auto& [key, value] : cases) store.SetString(key, value);
        store.Save();
    }
    Settings store(m_file);
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.GetString(key), value);
    }
}

// Each write is durable when the call returns: a child killed right after the write loses
// nothing, without Close or Save.
TEST_F(SettingsTest, WriteSurvivesKillRightAfterTheCall) {
    // The fork comes before this test opens a store, so parent and child share no open database:
    // each opens its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Settings store(m_file);
        // SIGKILL cannot be caught, so neither this store's destructor nor an exit handler gets a
        // chance to flush these writes.
        for (int i = 0; i < 20; ++i) store.SetInt("n" + std::to_string(i), i);
        store.SetString("last", "written just before the kill");
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WTERMSIG has a meaning only for a child ended by a signal. Checking for SIGKILL also rules
    // out a child that crashed before finishing its writes.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    Settings store(m_file);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(store.GetInt("n" + std::to_string(i)), i);
    EXPECT_EQ(store.GetString("last"), "written just before the kill");
}

TEST_F(SettingsTest, UnusableStoresThrow) {
    // A store without a file throws on reads too, so a caller can tell it from an absent key,
    // which gives std::nullopt.
    Settings closed;
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_THROW(closed.SetInt("a", 1), SettingsError);
    EXPECT_THROW((void)closed.GetString("a"), SettingsError);
    EXPECT_THROW(closed.DeleteAll(), SettingsError);

    std::filesystem::create_directories(m_file.parent_path());
    std::ofstream(m_file) << "this is not a database, just some text of sufficient length...";
    try {
        Settings broken(m_file);
        FAIL() << "opening a non-database file succeeded";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find(m_file.string()), std::string::npos) << e.what();
    }

    // The directory cannot be created where a file stands.
    std::ofstream(m_dir / "blocker") << "x";
    // Starts from a working store to show that a failed Open leaves it closed rather than still
    // attached to ok.db.
    Settings reopened(m_dir / "ok.db");
    EXPECT_THROW(reopened.Open(m_dir / "blocker" / "x.db"), SettingsError);
    EXPECT_FALSE(reopened.IsOpen());
}

TEST_F(SettingsTest, CurrentIsSetByTheRunnerAndClearedWithTheStore) {
    ASSERT_EQ(Settings::Current(), nullptr);
    {
        Settings store(m_file);
        // The pointer is borrowed, not owned: the store stays a local here, and its destruction
        // must reset Current() so that it does not dangle.
        Settings::SetCurrent(&store);
        EXPECT_EQ(Settings::Current(), &store);
        Settings::Current()->SetInt("x", 1);
        EXPECT_EQ(store.GetInt("x"), 1);
    }
    EXPECT_EQ(Settings::Current(), nullptr);
}

}  // namespace
