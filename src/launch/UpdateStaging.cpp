/*
 * Swaps a staged update into place through a journal, so that an interrupted swap can be finished
 * later. CommitUpdate writes the journal into the staging directory and runs Apply; RecoverUpdate
 * parses that text back and runs the same Apply. Both end in DropStaging, which takes the journal
 * away together with the directory. The progress of a swap lives in the file system alone: a
 * staged file that is gone counts as moved. FlushStaging is not called from here, so the caller
 * must run it before CommitUpdate.
 */
#include "src/launch/UpdateStaging.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/engine/ThreadPool.h"
#include "src/launch/LaunchFiles.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

constexpr std::string_view kJournalHead = "orvex update journal 1";
constexpr std::string_view kJournalEnd = "end";
constexpr const char* kJournalFile = "journal";

// The leading bar puts the path into field 1 of a manifest line, so that ManifestPath applies the
// same checks to journal paths as to manifest paths.
bool IsSafePath(const std::string& path) {
    try {
        ManifestPath("|" + path, 0);
        return true;
    } catch (const ExtractError&) {
        return false;
    }
}

[[noreturn]] void StepFailed(const std::string& what, const std::error_code& ec) {
    throw ExtractError("The update cannot " + what + ": " + ec.message(),
                       ExtractError::kWriteFailed);
}

void Debug(const std::string& line) {
    engine::Log::Debug("update: " + line);
}

// One rename in the common case: the checks run only when it fails.
void MoveIn(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    // errno is saved at once, before another call can overwrite it.
    std::error_code ec(errno, std::generic_category());
    // This error has two causes: the source is gone, or the target's parent directory does not
    // exist yet. The steps below tell them apart, and the second is cured by creating the
    // directory and renaming again.
    if (ec != std::errc::no_such_file_or_directory)
        StepFailed("move " + from.string() + " to " + to.string(), ec);
    if (!fs::exists(from, ec)) return;  // moved before an interruption
    fs::create_directories(to.parent_path(), ec);
    if (ec) StepFailed("create " + to.parent_path().string(), ec);
    fs::rename(from, to, ec);
    if (ec) StepFailed("move " + from.string() + " to " + to.string(), ec);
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

void Apply(const fs::path& sandbox, const UpdateJournal& journal) {
    const fs::path staging = StagingDirectory(sandbox);
    for (const std::string& path : journal.put) {
        MoveIn(staging / path, sandbox / path);
        Debug("moved " + path);
    }
    for (const std::string& path : journal.remove) {
        std::error_code ec;
        // A file that is already missing is not an error for fs::remove, so a repeated run passes
        // over earlier removals.
        fs::remove(sandbox / path, ec);
        if (ec) StepFailed("remove " + (sandbox / path).string(), ec);
        Debug("removed " + path);
    }
    MoveIn(staging / "files.dat", sandbox / "files.dat");
    Debug("files.dat written");
    // Written whole under a temporary name: a torn version file would read as "no version"
    // and extract the package again over the update.
    WriteFileReplacing(sandbox / "version.dat", Util::Encrypt(journal.version));
    Debug("version.dat written");
    // Comes last because the journal goes with the directory. Dropped any earlier, an interruption
    // would leave nothing to tell the next start which steps remain.
    DropStaging(sandbox);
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
    // Three lines are the minimum: head, version and end. Requiring the end line rejects a text
    // that was cut off after a complete "put" line.
    if (lines.size() < 3 || lines.front() != kJournalHead || lines.back() != kJournalEnd)
        return std::nullopt;
    UpdateJournal journal;
    if (lines[1].rfind("version ", 0) != 0) return std::nullopt;
    journal.version = lines[1].substr(8);
    // Starts after the version line and stops before the end line. One unknown or unsafe line
    // rejects the whole journal, so no part of it is applied.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("put ", 0) == 0 && IsSafePath(line.substr(4)))
            journal.put.push_back(line.substr(4));
        else if (line.rfind("remove ", 0) == 0 && IsSafePath(line.substr(7)))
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
    static std::atomic<unsigned> counter{0};
    const fs::path staging = StagingDirectory(sandbox);
    const fs::path trash = sandbox / kUpdateTrashDirectory;
    // Process id and counter give names such as "4021-0" and "4021-1". A rename onto a directory
    // that still has content fails, so successive drops need different targets.
    const fs::path target =
        trash / (std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    fs::create_directory(trash, ec);
    if (::rename(staging.c_str(), target.c_str()) != 0) {
        // The fallback deletes in place. It also covers a staging directory that does not exist,
        // which remove_all does not treat as an error.
        fs::remove_all(staging, ec);
        if (ec) StepFailed("remove " + staging.string(), ec);
        return;
    }
    EmptyTrash(sandbox);
}

void CommitUpdate(const fs::path& sandbox, const UpdateJournal& journal) {
    WriteFileReplacing(StagingDirectory(sandbox) / kJournalFile, FormatUpdateJournal(journal));
    Debug("journal committed");
    Apply(sandbox, journal);
}

std::optional<std::string> RecoverUpdate(const fs::path& sandbox) {
    const fs::path staging = StagingDirectory(sandbox);
    const fs::path file = staging / kJournalFile;
    // Done before looking for a journal, so leftovers of an earlier run are cleared on every path
    // through this function.
    EmptyTrash(sandbox);
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    const std::optional<UpdateJournal> journal = ParseUpdateJournal(ReadWholeFile(file));
    if (!journal) {
        engine::Log::Error("The update journal " + file.string() +
                           " is damaged: the staged update is dropped");
        // Takes the damaged journal along, so the next start does not meet it again.
        DropStaging(sandbox);
        return std::nullopt;
    }
    engine::Log::Info("Finishing the interrupted update to " + journal->version);
    Apply(sandbox, *journal);
    return journal->version;
}

}  // namespace Orvex
