#pragma once
// The manifests of an update: the installed one read into a map by path, the remote one checked
// line by line, and the plan that compares them. Pure functions; any thread.
//
// A remote line is "md5|path|size" (as the packer writes it): the update needs the digest and
// the size to verify every file it fetches, so a line without them is a damaged manifest.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {

struct UpdateEntry {
    std::string md5;  // 32 lower-case hexadecimal digits
    std::string path;
    std::uint64_t size = 0;
    bool operator==(const UpdateEntry&) const = default;
};

// A manifest read into a map: the text split at line feeds, empty lines skipped, each other line
// trimmed and split at "|", and stored under its field 1 with the whole untrimmed line as value.
// Lines without a field 1 are skipped here (the extraction has already refused them).
std::map<std::string, std::string> ReadManifestMap(std::string_view text);

// Every line of a remote manifest, in file order. Throws ExtractError (the damaged-manifest
// screen text) naming the first bad line: a path that is not plain (IsPlainUpdatePath), one of
// the client's own bookkeeping files, a path listed twice, a path listed as a file and as a
// directory ("lua/x" and "lua/x/y.lua"), a digest that is not 32 hexadecimal digits, or a size
// that is not a decimal number. One bad line rejects the whole set.
std::vector<UpdateEntry> ParseUpdateManifest(std::string_view text);

// Whether `path` names a file the client keeps for itself ("files.dat", "original.dat",
// "version.dat", "version.txt", "files.sig", "journal" (the staging directory's own) or
// anything below the staging, backup or trash directory).
bool IsReservedUpdatePath(std::string_view path);

// Whether `path` passes the extraction's checks and is plain: no empty, "." or ".." segment.
// "a/./b" or "a//b" would name the file "a/b" under another text, so that no comparison by
// text could see two lines meet.
bool IsPlainUpdatePath(std::string_view path);

struct UpdatePlan {
    std::vector<UpdateEntry> fetch;   // in remote manifest order
    std::vector<std::string> remove;  // installed paths the remote manifest no longer lists
    std::uint64_t downTotal = 0;      // the sum of the sizes to fetch
    // Installed lines whose path is not plain (an absolute path, a ".." segment: a damaged
    // installed manifest): they name no file of the data directory, so nothing touches them.
    std::vector<std::string> ignored;
};

// A remote entry is fetched when the installed manifest has no line for its path or a line
// whose field 0 (the digest) differs.
UpdatePlan PlanUpdate(const std::map<std::string, std::string>& installed,
                      const std::vector<UpdateEntry>& remote);

}  // namespace Orvex
