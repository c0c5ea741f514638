/*
 * Checks where a font asset puts its bytes on disk and which directories it refuses. The asset is
 * given a name and bytes but no directory, so each test sets the surroundings first, either a
 * World with a data path or TMPDIR, and then builds assets through PathOf. The path that comes
 * back is examined with plain file system calls. A fresh temporary directory per test keeps one
 * test's font files from being found by another.
 */
#include "platform/engine/bundle/FontAsset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "BundleTestSupport.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/BundleError.h"

namespace {

namespace fs = std::filesystem;
using bundle_test::ReadFile;
using bundle_test::TempDir;
using bundle_test::WriteFile;

// The length 4 is passed because the prefix starts with a NUL byte; without it the string would
// end before its first byte.
const std::string kFont = std::string("\0\1\0\0", 4) + "glyph tables of a small font";

class FontAssetTest : public ::testing::Test {
protected:
    // A path the asset writes to for kFont, taken from a first asset of the same bytes.
    std::string PathOf(const std::string& bytes) {
        // The asset is a temporary that is gone on return, so the tests rely on the file outliving
        // it.
        return engine::FontAsset("first.ttf", bytes).FilePath();
    }
    TempDir dir;
};

TEST_F(FontAssetTest, WritesUnderTheDataDirectoryInAPrivateDirectory) {
    engine::World world;
    world.GetApplication().persistentDataPath = (dir / "data").string();
    // The data path must be set before this call, since building the asset is what writes the
    // file.
    const fs::path path = PathOf(kFont);
    EXPECT_EQ(path.parent_path(), dir / "data" / "font-cache");
    EXPECT_EQ(ReadFile(path), kFont);
    struct stat st {};
    ASSERT_EQ(::stat(path.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The same bytes from another bundle share the file; other bytes get their own.
    EXPECT_EQ(engine::FontAsset("again.ttf", kFont).FilePath(), path.string());
    // One more byte of content is enough to need another file.
    EXPECT_NE(engine::FontAsset("other.ttf", kFont + "x").FilePath(), path.string());
}

TEST_F(FontAssetTest, APlantedFileOrLinkUnderTheNameIsReplacedNeverUsedOrWrittenThrough) {
    engine::World world;
    world.GetApplication().persistentDataPath = (dir / "data").string();
    const fs::path path = PathOf(kFont);
    const fs::path victim = dir / "user-file";
    // Same size as the font, other content: only a check of the content tells them apart.
    const std::string planted(kFont.size(), 'P');
    struct Case {
        const char* what;
        bool link;
    };
    for (const Case& c : {Case{"a file of the same size", false}, Case{"a link", true}}) {
        SCOPED_TRACE(c.what);
        WriteFile(victim, planted);
        // Clears the name for either kind of planting: the good file in the first round, the
        // replaced one in the second. Creating a link over an existing name would fail.
        fs::remove(path);
        if (c.link)
            fs::create_symlink(victim, path);
        else
            WriteFile(path, planted);
        EXPECT_EQ(engine::FontAsset("font.ttf", kFont).FilePath(), path.string());
        // Checked apart from the content, since reading the path would follow a link and could not
        // reveal it.
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(ReadFile(path), kFont);
        EXPECT_EQ(ReadFile(victim), planted);
    }
}

TEST_F(FontAssetTest, WithoutADataDirectoryATemporaryDirectoryOfTheUsersOwnIsUsedIfPrivate) {
    const char* before = std::getenv("TMPDIR");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TMPDIR", dir.Path().c_str(), 1);
    const fs::path privateDir = dir / ("orvex-fonts-" + std::to_string(::geteuid()));

    EXPECT_EQ(fs::path(PathOf(kFont)).parent_path(), privateDir);
    struct stat st {};
    // lstat does not follow links, so the mode is that of the entry itself.
    ASSERT_EQ(::lstat(privateDir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A directory others can write into, or a link to one, is refused with the asset's name.
    fs::remove_all(privateDir);
    fs::create_directory(privateDir);
    // Set explicitly, since the umask could narrow the mode given at creation.
    fs::permissions(privateDir, fs::perms::all);
    EXPECT_THROW(PathOf(kFont), engine::BundleError);
    fs::remove_all(privateDir);
    fs::create_directory(dir / "elsewhere");
    // The link's target is private to its owner, which leaves the link itself as the reason for
    // the refusal.
    fs::permissions(dir / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(dir / "elsewhere", privateDir);
    try {
        PathOf(kFont);
        ADD_FAILURE() << "a linked font directory was used";
    } catch (const engine::BundleError& e) {
        EXPECT_NE(std::string(e.what()).find("first.ttf"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));

    // The environment belongs to the whole process, and an unset variable is not the same as an
    // empty one.
    if (saved)
        ::setenv("TMPDIR", saved->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
