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
// committed journal never names a file that did not reach it.
//
// Main thread (FlushStaging on a pool thread); no locks (one update at a time).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {

inline constexpr std::string_view kUpdateStagingDirectory = "update.staging";
// Where a finished staging directory goes to be deleted in the background.
inline constexpr std::string_view kUpdateTrashDirectory = "update.trash";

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

// Writes the journal into the staging directory (the commit point), then applies it. The staged
// "files.dat" must be in the staging directory. Throws ExtractError (the storage screen text)
// when a step fails; the journal then stays for the next start.
void CommitUpdate(const std::filesystem::path& sandbox, const UpdateJournal& journal);

// Finishes an update whose journal was committed: moves the staged files in, removes the
// others, then writes "files.dat" and "version.dat", and drops the staging directory (moved
// into "update.trash/", which a pool thread empties, now and at every start). Returns
// the version installed, or none when there was no committed journal (a staging directory
// without one holds downloads to resume and is left alone). A damaged journal is logged and
// the staging directory dropped. Throws ExtractError when a step fails.
std::optional<std::string> RecoverUpdate(const std::filesystem::path& sandbox);

}  // namespace Orvex
