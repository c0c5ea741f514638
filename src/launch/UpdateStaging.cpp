#include "src/launch/UpdateStaging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/engine/ThreadPool.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/UpdateManifest.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

constexpr std::string_view kJournalHead = "orvex update journal 1";
constexpr std::string_view kJournalEnd = "end";
constexpr const char* kJournalFile = "journal";

std::mutex g_renameLock;
SwapRename g_rename;

int Rename(const fs::path& from, const fs::path& to) {
    {
        std::lock_guard<std::mutex> lock(g_renameLock);
        if (g_rename) return g_rename(from.c_str(), to.c_str());
    }
    return ::rename(from.c_str(), to.c_str());
}

[[noreturn]] void StepFailed(const std::string& what, const std::error_code& ec) {
    throw ExtractError("The update cannot " + what + ": " + ec.message(),
                       ExtractError::kWriteFailed);
}

[[noreturn]] void Refused(const std::string& why) {
    throw ExtractError("The update cannot be installed: " + why, ExtractError::kWriteFailed);
}

void Debug(const std::string& line) {
    engine::Log::Debug("update: " + line);
}

// What is at `path` itself (a link is not followed).
enum class Entry { None, File, Directory };
Entry EntryAt(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return Entry::None;
    return S_ISDIR(st.st_mode) ? Entry::Directory : Entry::File;
}

// One rename; the parent of `to` is created when it is missing.
void Move(const fs::path& from, const fs::path& to) {
    if (Rename(from, to) == 0) return;
    std::error_code ec(errno, std::generic_category());
    if (ec == std::errc::no_such_file_or_directory && EntryAt(from) != Entry::None) {
        fs::create_directories(to.parent_path(), ec);
        if (ec) StepFailed("create " + to.parent_path().string(), ec);
        if (Rename(from, to) == 0) return;
        ec.assign(errno, std::generic_category());
    }
    StepFailed("move " + from.string() + " to " + to.string(), ec);
}

// A directory that stands where a file goes back or in: it may hold directories only (its
// files were moved aside first).
void ClearDirectory(const fs::path& dir) {
    if (EntryAt(dir) != Entry::Directory) return;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (EntryAt(it->path()) != Entry::Directory)
            StepFailed("replace the directory " + dir.string(),
                       std::make_error_code(std::errc::directory_not_empty));
    if (!ec) fs::remove_all(dir, ec);
    if (ec) StepFailed("remove the directory " + dir.string(), ec);
}

// Deleting files can wait for the disk (a file system that discards freed blocks at once), and
// nothing reads the trash: it is emptied on a pool thread.
void EmptyTrash(const fs::path& sandbox) {
    fs::path trash = sandbox / kUpdateTrashDirectory;
    std::error_code ec;
    if (!fs::exists(trash, ec)) return;
    // The task owns its copy of the path, since it may run after this function has returned.
    engine::ThreadPool::Shared().Post([trash = std::move(trash)] {
        std::error_code ignored;
        fs::remove_all(trash, ignored);  // what a race leaves goes at the next start
    });
}

// Moves `dir` into the trash in one rename (or deletes it where that fails).
void Discard(const fs::path& sandbox, const fs::path& dir) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    if (!fs::exists(dir, ec)) return;
    const fs::path trash = sandbox / kUpdateTrashDirectory;
    const fs::path target =
        trash / (std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    fs::create_directory(trash, ec);
    if (::rename(dir.c_str(), target.c_str()) != 0) {
        fs::remove_all(dir, ec);
        if (ec) StepFailed("remove " + dir.string(), ec);
        return;
    }
    EmptyTrash(sandbox);
}

// The three places of one file of the swap.
struct Places {
    fs::path staged, installed, aside;
};

struct Swap {
    fs::path sandbox, staging, backup;
    Places Of(const std::string& path) const {
        return {staging / path, sandbox / path, backup / path};
    }
};

// Each step looks at the tree to see whether it is done, so that a swap interrupted at any
// point can be finished, or undone, by doing every step again. A file set aside is in the
// backup directory exactly when its step has run.
void RemoveStep(const Places& p) {
    if (EntryAt(p.aside) == Entry::File) return;
    // A directory where the manifest listed a file is left alone: the plan made sure that no
    // new file needs its place.
    if (EntryAt(p.installed) != Entry::File) return;
    Move(p.installed, p.aside);
}

void UndoRemove(const Places& p) {
    if (EntryAt(p.aside) != Entry::File) return;
    ClearDirectory(p.installed);
    Move(p.aside, p.installed);
}

void PutStep(const Places& p) {
    if (EntryAt(p.staged) == Entry::None) return;  // moved in before an interruption
    if (EntryAt(p.aside) != Entry::File) {
        if (EntryAt(p.installed) == Entry::Directory)
            ClearDirectory(p.installed);  // the removes emptied it
        else if (EntryAt(p.installed) == Entry::File)
            Move(p.installed, p.aside);
    }
    Move(p.staged, p.installed);
}

void UndoPut(const Places& p) {
    // Back into the staging directory, verified, for the next try.
    if (EntryAt(p.staged) == Entry::None && EntryAt(p.installed) == Entry::File)
        Move(p.installed, p.staged);
    if (EntryAt(p.aside) == Entry::File) {
        ClearDirectory(p.installed);
        Move(p.aside, p.installed);
    }
}

void Forward(const Swap& swap, const UpdateJournal& journal) {
    // Removes first: an installed file may stand where a new directory goes.
    for (const std::string& path : journal.remove) {
        RemoveStep(swap.Of(path));
        Debug("removed " + path);
    }
    for (const std::string& path : journal.put) {
        PutStep(swap.Of(path));
        Debug("moved " + path);
    }
    PutStep(swap.Of("files.dat"));
    Debug("files.dat written");
    // Written whole under a temporary name, the old one set aside first: a torn version file
    // would read as "no version" and extract the package again over the update.
    const Places version = swap.Of("version.dat");
    if (EntryAt(version.aside) != Entry::File && EntryAt(version.installed) == Entry::File)
        Move(version.installed, version.aside);
    WriteFileReplacing(version.installed, Util::Encrypt(journal.version));
    Debug("version.dat written");
}

void Backward(const Swap& swap, const UpdateJournal& journal) {
    const Places version = swap.Of("version.dat");
    if (EntryAt(version.aside) == Entry::File) Move(version.aside, version.installed);
    UndoPut(swap.Of("files.dat"));
    for (auto it = journal.put.rbegin(); it != journal.put.rend(); ++it) UndoPut(swap.Of(*it));
    for (auto it = journal.remove.rbegin(); it != journal.remove.rend(); ++it)
        UndoRemove(swap.Of(*it));
    // Undone: without the journal the next start sees staged downloads, not a swap.
    std::error_code ec;
    fs::remove(swap.staging / kJournalFile, ec);
    if (ec) StepFailed("remove the journal", ec);
    // Empty directories at most are left there; a later start drops them.
    try {
        Discard(swap.sandbox, swap.backup);
    } catch (const ExtractError& e) {
        engine::Log::Warning(std::string("update: ") + e.what());
    }
}

// After the version file the update is in: what is left is tidying, which a later start does
// again when it fails here (the journal goes with the staging directory, in one rename).
void Tidy(const Swap& swap) {
    try {
        Discard(swap.sandbox, swap.staging);
        Discard(swap.sandbox, swap.backup);
    } catch (const ExtractError& e) {
        engine::Log::Warning(std::string("update: ") + e.what());
    }
}

// Applies the journal, or undoes it when a step fails. Returns whether the new version is in;
// throws UnfinishedUpdateError when neither is possible.
bool ApplyOrUndo(const Swap& swap, const UpdateJournal& journal, std::string& failure) {
    try {
        Forward(swap, journal);
    } catch (const std::exception& e) {
        failure = e.what();
        engine::Log::Error(failure + ": the update to " + journal.version + " is undone");
        try {
            Backward(swap, journal);
        } catch (const std::exception& undo) {
            throw UnfinishedUpdateError(failure + "; undoing it failed too: " + undo.what(),
                                        ExtractError::kWriteFailed);
        }
        Debug("undone");
        return false;
    }
    Tidy(swap);
    return true;
}

Swap SwapOf(const fs::path& sandbox) {
    return {sandbox, StagingDirectory(sandbox), sandbox / kUpdateBackupDirectory};
}

}  // namespace

fs::path StagingDirectory(const fs::path& sandbox) {
    return sandbox / kUpdateStagingDirectory;
}

// Version 1.2 with one file a/b to move in gives four lines: the head, "version 1.2", "put a/b"
// and "end". ParseUpdateJournal depends on this order.
std::string FormatUpdateJournal(const UpdateJournal& journal) {
    std::string text(kJournalHead);
    text += "\nversion " + journal.version + "\n";
    for (const std::string& path : journal.put) text += "put " + path + "\n";
    for (const std::string& path : journal.remove) text += "remove " + path + "\n";
    text += std::string(kJournalEnd) + "\n";
    return text;
}

std::optional<UpdateJournal> ParseUpdateJournal(std::string_view text) {
    const std::vector<std::string> lines = ManifestLines(text);
    if (lines.size() < 3 || lines.front() != kJournalHead || lines.back() != kJournalEnd)
        return std::nullopt;
    UpdateJournal journal;
    if (lines[1].rfind("version ", 0) != 0) return std::nullopt;
    journal.version = lines[1].substr(8);
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("put ", 0) == 0 && IsPlainUpdatePath(line.substr(4)))
            journal.put.push_back(line.substr(4));
        else if (line.rfind("remove ", 0) == 0 && IsPlainUpdatePath(line.substr(7)))
            journal.remove.push_back(line.substr(7));
        else
            return std::nullopt;
    }
    return journal;
}

void FlushStaging(const fs::path& sandbox) {
    const int dir = ::open(StagingDirectory(sandbox).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::syncfs(dir);
    ::close(dir);
}

void DropStaging(const fs::path& sandbox) {
    Discard(sandbox, StagingDirectory(sandbox));
}

void SetSwapRename(SwapRename rename) {
    std::lock_guard<std::mutex> lock(g_renameLock);
    g_rename = std::move(rename);
}

void CheckUpdatePlan(const fs::path& sandbox, const UpdateJournal& journal) {
    const std::set<std::string> removed(journal.remove.begin(), journal.remove.end());
    std::set<std::string> seen;
    const auto checkPath = [&](const std::string& path, bool put) {
        if (!IsPlainUpdatePath(path)) Refused("\"" + path + "\" is no plain relative path");
        // Every directory on the way must be a real one: a link could lead out of the data
        // directory, a file would stop the new one.
        for (std::size_t slash = path.find('/'); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            const std::string above = path.substr(0, slash);
            if (!seen.insert(above).second) continue;
            const fs::path at = sandbox / above;
            struct stat st {};
            if (::lstat(at.c_str(), &st) != 0) break;
            if (S_ISDIR(st.st_mode)) continue;
            if (S_ISLNK(st.st_mode)) Refused(at.string() + " is a link");
            if (put && !removed.count(above))
                Refused(at.string() + " is a file where " + path + " needs a directory");
        }
    };
    for (const std::string& path : journal.remove) checkPath(path, false);
    for (const std::string& path : journal.put) {
        checkPath(path, true);
        if (EntryAt(StagingDirectory(sandbox) / path) != Entry::File)
            Refused("the staged " + path + " is missing");
        const fs::path installed = sandbox / path;
        if (EntryAt(installed) != Entry::Directory) continue;
        // A directory where a new file goes: it must hold nothing the swap keeps.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(installed, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (EntryAt(it->path()) == Entry::Directory) continue;
            const std::string inner =
                path + "/" + it->path().lexically_relative(installed).string();
            if (!removed.count(inner))
                Refused(installed.string() + " is a directory holding " + inner +
                        ", where the file " + path + " goes");
        }
        if (ec) Refused("cannot read " + installed.string() + ": " + ec.message());
    }
    if (EntryAt(StagingDirectory(sandbox) / "files.dat") != Entry::File)
        Refused("the staged files.dat is missing");
}

void CommitUpdate(const fs::path& sandbox, const UpdateJournal& journal) {
    CheckUpdatePlan(sandbox, journal);
    const Swap swap = SwapOf(sandbox);
    // What an earlier swap set aside belongs to a version that is now whole either way.
    Discard(sandbox, swap.backup);
    WriteFileReplacing(swap.staging / kJournalFile, FormatUpdateJournal(journal));
    Debug("journal committed");
    std::string failure;
    if (!ApplyOrUndo(swap, journal, failure))
        throw ExtractError(failure, ExtractError::kWriteFailed);
}

std::optional<std::string> RecoverUpdate(const fs::path& sandbox) {
    const Swap swap = SwapOf(sandbox);
    const fs::path file = swap.staging / kJournalFile;
    EmptyTrash(sandbox);
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        // Set aside by a swap that was finished or undone before it could tidy up.
        Discard(sandbox, swap.backup);
        return std::nullopt;
    }
    const std::optional<UpdateJournal> journal = ParseUpdateJournal(ReadWholeFile(file));
    if (!journal) {
        engine::Log::Error("The update journal " + file.string() +
                           " is damaged: the staged update is dropped");
        DropStaging(sandbox);
        return std::nullopt;
    }
    engine::Log::Info("Finishing the interrupted update to " + journal->version);
    std::string failure;
    if (!ApplyOrUndo(swap, *journal, failure)) return std::nullopt;
    return journal->version;
}

void RemovePartialDownloads(const fs::path& sandbox) {
    const fs::path staging = StagingDirectory(sandbox);
    std::error_code ec;
    std::vector<fs::path> partial;
    for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 6 && name.front() == '.' && name.ends_with(".part") &&
            EntryAt(it->path()) == Entry::File)
            partial.push_back(it->path());
    }
    for (const fs::path& path : partial) {
        fs::remove(path, ec);
        Debug("removed the partial " + path.lexically_relative(staging).string());
    }
}

}  // namespace Orvex
