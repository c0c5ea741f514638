// The swap of an update on a real directory tree: a failure at any rename is undone in the same
// call, a swap whose undoing fails too is finished or undone by the next start, and conflicts
// between files and directories are either ordered away or refused before anything is written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/ThreadPool.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/UpdateStaging.h"
#include "src/util/Util.h"
#include "tests/Files.h"
#include "tests/launch/SmallTmpfs.h"

namespace fs = std::filesystem;
using namespace Orvex;

namespace {

using orvex_test::Slurp;
using orvex_test::Spit;

using Tree = std::map<std::string, std::string>;  // relative path -> content, files only

// The old version: a script that changes, one that goes, a file that becomes a directory and
// a directory that becomes a file.
const Tree kOld = {{"lua/a.lua", "a 1.0.2"},
                   {"lua/gone.lua", "gone"},
                   {"lua/game/x", "x was a file"},
                   {"data/d/y.txt", "d was a directory"},
                   {"files.dat", "manifest 1.0.2"}};
const Tree kStaged = {{"lua/a.lua", "a 1.0.3"},
                      {"lua/new.lua", "new 1.0.3"},
                      {"lua/game/x/y.lua", "x is a directory"},
                      {"data/d", "d is a file"},
                      {"files.dat", "manifest 1.0.3"}};
const UpdateJournal kJournal{"1.0.3",
                             {"lua/a.lua", "lua/new.lua", "lua/game/x/y.lua", "data/d"},
                             {"lua/gone.lua", "lua/game/x", "data/d/y.txt"}};

// A rename that fails from its `failAt`-th call on, for `count` calls (-1: for ever).
struct FailingRename {
    int failAt;
    int count;
    int calls = 0;
    int operator()(const char* from, const char* to) {
        ++calls;
        if (calls >= failAt && (count < 0 || calls < failAt + count)) {
            errno = EPERM;
            return -1;
        }
        return ::rename(from, to);
    }
};

class UpdateSwapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The cipher key comes from the current settings; the environment supplies it.
        ::setenv("ORVEX_CIPHER_KEY", "TestKey-0123456789-abcdefghijklm", 1);
        engine::AppSettings::SetCurrent(&Settings());
    }
    static void TearDownTestSuite() { engine::AppSettings::SetCurrent(nullptr); }
    static engine::AppSettings& Settings() {
        static engine::AppSettings environmentOnly;
        return environmentOnly;
    }

    void SetUp() override {
        sandbox =
            fs::temp_directory_path() / ("orvex-swap-" + std::to_string(std::random_device{}()));
        Populate();
    }
    void Populate() {
        for (const auto& [path, text] : kOld) Spit(sandbox / path, text);
        Spit(sandbox / "version.dat", Util::Encrypt("1.0.2"));
        for (const auto& [path, text] : kStaged) Spit(StagingDirectory(sandbox) / path, text);
    }
    void TearDown() override {
        SetSwapRename(nullptr);
        engine::ThreadPool::Shared().WaitIdle();  // the trash is emptied there
        fs::remove_all(sandbox);
    }

    // The installed files (the client's own directories left out) and the recorded version.
    Tree Installed() const {
        Tree tree;
        for (auto it = fs::recursive_directory_iterator(sandbox); it != fs::end(it); ++it) {
            const std::string rel = it->path().lexically_relative(sandbox).string();
            if (rel.rfind("update.", 0) == 0) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && rel != "version.dat") tree[rel] = Slurp(it->path());
        }
        return tree;
    }
    std::string Version() const { return Util::Decrypt(Slurp(sandbox / "version.dat")); }
    static Tree NewTree() { return kStaged; }
    bool JournalLeft() const { return fs::exists(StagingDirectory(sandbox) / "journal"); }

    fs::path sandbox;
};

TEST_F(UpdateSwapTest, RemovesGoFirstSoFilesAndDirectoriesTradePlaces) {
    CommitUpdate(sandbox, kJournal);
    EXPECT_EQ(Installed(), NewTree());
    EXPECT_EQ(Version(), "1.0.3");
    EXPECT_FALSE(fs::exists(StagingDirectory(sandbox)));
    EXPECT_FALSE(fs::exists(sandbox / kUpdateBackupDirectory));
}

TEST_F(UpdateSwapTest, ARenameThatFailsAtAnyStepLeavesTheOldVersionWhole) {
    // Counts the renames of a whole swap first, then fails each one in turn.
    FailingRename counting{1 << 30, 0};
    SetSwapRename(std::ref(counting));
    CommitUpdate(sandbox, kJournal);
    const int steps = counting.calls;
    ASSERT_GT(steps, 8);
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE("rename " + std::to_string(k) + " of " + std::to_string(steps) + " fails");
        TearDown();
        SetUp();
        FailingRename failing{k, 1};
        SetSwapRename(std::ref(failing));
        EXPECT_THROW(CommitUpdate(sandbox, kJournal), ExtractError);
        EXPECT_EQ(Installed(), kOld);
        EXPECT_EQ(Version(), "1.0.2");
        EXPECT_FALSE(JournalLeft());
        // The staged files are back, verified, for the next try, which succeeds.
        SetSwapRename(nullptr);
        CommitUpdate(sandbox, kJournal);
        EXPECT_EQ(Installed(), NewTree());
        EXPECT_EQ(Version(), "1.0.3");
    }
}

TEST_F(UpdateSwapTest, ASwapThatCannotBeUndoneIsFinishedOrUndoneByTheNextStart) {
    FailingRename counting{1 << 30, 0};
    SetSwapRename(std::ref(counting));
    CommitUpdate(sandbox, kJournal);
    const int steps = counting.calls;
    int unfinished = 0;
    for (bool nextStartFails : {false, true}) {
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE("rename " + std::to_string(k) +
                         (nextStartFails ? ", next start fails" : ""));
            TearDown();
            SetUp();
            // From rename k on nothing moves: neither the swap nor its undoing goes on.
            FailingRename stuck{k, -1};
            SetSwapRename(std::ref(stuck));
            try {
                CommitUpdate(sandbox, kJournal);
                ADD_FAILURE() << "committed";
            } catch (const UnfinishedUpdateError&) {
                EXPECT_TRUE(JournalLeft());
                ++unfinished;
            } catch (const ExtractError&) {
                // Nothing had moved yet, so nothing needed undoing.
                EXPECT_EQ(Installed(), kOld);
                EXPECT_FALSE(JournalLeft());
                continue;
            }
            // The next start: the swap goes on, or, when a step fails again, is undone.
            FailingRename again{nextStartFails ? 1 : 1 << 30, 1};
            SetSwapRename(std::ref(again));
            const std::optional<std::string> installed = RecoverUpdate(sandbox);
            EXPECT_FALSE(JournalLeft());
            if (nextStartFails) {
                EXPECT_EQ(installed, std::nullopt);
                EXPECT_EQ(Installed(), kOld);
                EXPECT_EQ(Version(), "1.0.2");
            } else {
                EXPECT_EQ(installed, "1.0.3");
                EXPECT_EQ(Installed(), NewTree());
                EXPECT_EQ(Version(), "1.0.3");
            }
        }
    }
    EXPECT_GT(unfinished, steps);  // all but the first step or so, in both rounds
}

TEST_F(UpdateSwapTest, AConflictThatRemovesCannotClearIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::string extra;  // a file outside the manifests, in the way
        UpdateJournal journal;
        const char* why;
    } cases[] = {
        {"a kept file where a directory goes", "lua/keep",
         UpdateJournal{"1.0.3", {"lua/keep/z.lua"}, {}}, "is a file where"},
        {"a directory holding a kept file where a file goes", "lua/dir/kept.txt",
         UpdateJournal{"1.0.3", {"lua/dir"}, {}}, "is a directory holding"},
        {"a path that is not plain", "", UpdateJournal{"1.0.3", {"lua/./a.lua"}, {}},
         "no plain relative path"},
        {"a staged file that is missing", "", UpdateJournal{"1.0.3", {"lua/none.lua"}, {}},
         "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.extra.empty()) Spit(sandbox / c.extra, "kept");
        Spit(StagingDirectory(sandbox) / "lua/keep/z.lua", "z");
        Spit(StagingDirectory(sandbox) / "lua/dir", "dir as a file");
        const Tree before = Installed();
        try {
            CommitUpdate(sandbox, c.journal);
            ADD_FAILURE() << "committed";
        } catch (const ExtractError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        EXPECT_EQ(Installed(), before);
        EXPECT_FALSE(JournalLeft());
    }
    // A link on the way could lead out of the data directory.
    TearDown();
    SetUp();
    const fs::path outside = sandbox.string() + "-outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, sandbox / "lua/linked");
    Spit(StagingDirectory(sandbox) / "lua/linked/evil.lua", "evil");
    EXPECT_THROW(CommitUpdate(sandbox, UpdateJournal{"1.0.3", {"lua/linked/evil.lua"}, {}}),
                 ExtractError);
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove_all(outside);
}

TEST_F(UpdateSwapTest, AFullDiskAtTheCommitLeavesTheOldVersionWhole) {
    // The data directory on a small file system of its own, in a mount namespace of this
    // thread, filled up but for `pages` pages: none (the journal cannot be written) or one
    // (the journal is, the new version file is not).
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace here";
    for (int pages : {0, 1}) {
        SCOPED_TRACE(std::to_string(pages) + " pages free");
        TearDown();
        fs::create_directories(sandbox);
        ASSERT_EQ(::mount("orvex-test", sandbox.c_str(), "tmpfs", 0, "size=1m"), 0);
        Populate();
        ASSERT_TRUE(OnSmallTmpfs(sandbox)) << sandbox << " is not on a small tmpfs";
        const fs::path filler = sandbox / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'f');
        for (std::size_t size : {chunk.size(), std::size_t{1}})
            while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
            }
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(fs::file_size(filler)) - 4096 * pages), 0);
        ::close(fd);
        const Tree before = Installed();
        engine::LogCapture log;
        try {
            CommitUpdate(sandbox, kJournal);
            ADD_FAILURE() << "committed on a full disk";
        } catch (const UnfinishedUpdateError& e) {
            ADD_FAILURE() << e.what();
        } catch (const ExtractError& e) {
            EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(Installed(), before);
        EXPECT_EQ(Version(), "1.0.2");
        EXPECT_FALSE(JournalLeft());
        // With one page the journal was written and the swap ran up to the version file.
        bool undone = false;
        for (const std::string& line : log.Texts())
            undone = undone || line.find("the update to 1.0.3 is undone") != std::string::npos;
        EXPECT_EQ(undone, pages == 1);
        EXPECT_EQ(RecoverUpdate(sandbox), std::nullopt);  // the next start
        EXPECT_EQ(Installed(), before);
        // With room again the same staged files go in.
        fs::remove(filler);
        CommitUpdate(sandbox, kJournal);
        EXPECT_EQ(Version(), "1.0.3");
        engine::ThreadPool::Shared().WaitIdle();
        ASSERT_EQ(::umount2(sandbox.c_str(), MNT_DETACH), 0);
    }
}

TEST_F(UpdateSwapTest, PartialDownloadsAreRemovedAndWholeStagedFilesKept) {
    Spit(StagingDirectory(sandbox) / "lua/.big.lua.part", "half");
    Spit(StagingDirectory(sandbox) / "data/.d2.part", "half");
    RemovePartialDownloads(sandbox);
    EXPECT_FALSE(fs::exists(StagingDirectory(sandbox) / "lua/.big.lua.part"));
    EXPECT_FALSE(fs::exists(StagingDirectory(sandbox) / "data/.d2.part"));
    EXPECT_EQ(Slurp(StagingDirectory(sandbox) / "lua/a.lua"), "a 1.0.3");
}

}  // namespace
