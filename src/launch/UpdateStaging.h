#pragma once
// The staging directory of an update and the journal that swaps it into place.
//
// Downloads go to SandBoxPath + "update.staging/" + their relative path, beside the files they
// replace and on the same file system, so that moving them into place is a rename. Nothing
// outside the staging directory changes until every file is verified. Then the journal (the
// list of files to move in and to remove, and the new version) is written in one rename: that
// is the commit point. Applying a journal is idempotent: each step checks whether it is still
// to do, so a client killed at any point finishes the same swap at its next start, before it
// reads any resource. "files.dat" and "version.dat" are written last. Before the commit point
// the installed version is untouched; after it the new version is completed: a start never
// sees a mix. That holds for a client that is killed, whose writes the page cache keeps, and
// after a power cut: the staged files are flushed to the disk once, before the journal, so a
// committed journal never names a file that did not reach it. The files the swap replaces or
// removes are moved aside, not deleted, until the new version is recorded: a swap that fails
// half way (a file that cannot be moved, a full disk) is undone in the same run, and a start
// that cannot finish an interrupted swap undoes it.
//
// Main thread (FlushStaging on a pool thread); no locks (one update at a time).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/launch/LaunchFiles.h"

namespace Orvex {

inline constexpr std::string_view kUpdateStagingDirectory = "update.staging";
// Where a finished staging directory goes to be deleted in the background.
inline constexpr std::string_view kUpdateTrashDirectory = "update.trash";
// Where the swap puts the installed files it replaces or removes, so that a swap that fails
// can put them back.
inline constexpr std::string_view kUpdateBackupDirectory = "update.backup";

struct UpdateJournal {
    std::string version;
    std::vector<std::string> put;     // staged relative paths to move into place
    std::vector<std::string> remove;  // installed relative paths to delete
    bool operator==(const UpdateJournal&) const = default;
};

// The journal's text, and back; none when the text is not a whole journal or names an unsafe
// path (a journal is written in one rename, so a partial one means someone else wrote it).
std::string FormatUpdateJournal(const UpdateJournal& journal);
std::optional<UpdateJournal> ParseUpdateJournal(std::string_view text);

// `sandbox` + "update.staging/".
std::filesystem::path StagingDirectory(const std::filesystem::path& sandbox);

// Flushes the file system that holds the staging directory to the disk, once for all the
// staged files (one flush per file costs more than its download). Blocks on the disk: run it
// on a pool thread. Before CommitUpdate.
void FlushStaging(const std::filesystem::path& sandbox);

// Moves the staging directory into "update.trash/" in one rename; a pool thread deletes it.
void DropStaging(const std::filesystem::path& sandbox);

// A swap that could neither be finished nor undone: the tree is neither version, so nothing
// may run on it; the journal stays for the next start to try again.
class UnfinishedUpdateError : public ExtractError {
public:
    using ExtractError::ExtractError;
};

// Checks a swap against the tree before anything is written. Every path must be plain and
// relative (no empty, "." or ".." segment) and lead through real directories of the data
// directory (no link); each staged file must be there. A file or directory in the way of a
// new file is accepted only when the swap removes it (removes go first): an installed file
// where a new file needs a directory, or a directory holding only files that the swap removes
// where a new file goes. Throws ExtractError naming the first conflict.
void CheckUpdatePlan(const std::filesystem::path& sandbox, const UpdateJournal& journal);

// Checks the plan, writes the journal into the staging directory (the commit point) and
// applies it: removes first (the old files go into "update.backup/"), then the new files, then
// "files.dat" and last "version.dat". A step that fails undoes the steps before it, so the
// installed version is whole again, and throws ExtractError (the staged files stay, verified,
// for the next try). Throws UnfinishedUpdateError when the undoing fails too.
void CommitUpdate(const std::filesystem::path& sandbox, const UpdateJournal& journal);

// Finishes an update whose journal was committed: moves the staged files in, removes the
// others, then writes "files.dat" and "version.dat", and drops the staging directory (moved
// into "update.trash/", which a pool thread empties, now and at every start). When a step
// fails the swap is undone instead and the installed version stays. Returns the version
// installed, or none when there was no committed journal or the swap was undone (a staging
// directory without one holds downloads to resume and is left alone). A damaged journal is
// logged and the staging directory dropped. Throws UnfinishedUpdateError when neither way
// works.
std::optional<std::string> RecoverUpdate(const std::filesystem::path& sandbox);

// Removes the partial downloads (".<name>.part") below the staging directory. A pool thread
// may not write them meanwhile: cancel the transfers first.
void RemovePartialDownloads(const std::filesystem::path& sandbox);

// The rename of every step of a swap. Replaceable (tests make a chosen step fail); an empty
// function restores ::rename. Returns 0 or -1 with errno set, as ::rename does.
using SwapRename = std::function<int(const char* from, const char* to)>;
void SetSwapRename(SwapRename rename);

}  // namespace Orvex
