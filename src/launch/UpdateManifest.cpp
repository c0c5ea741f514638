/*
 * Turns manifest text into an update plan in two passes that differ in strictness. The installed
 * manifest is read leniently into a map of raw lines, while the remote one is checked line by line
 * and the first bad line throws, so a plan is only computed from a fully valid set. The plan then
 * compares both by path and digest, and sorts installed paths that are no longer listed into
 * removable and ignored ones. The functions keep no state between calls, and the path predicates
 * are shared by the parser and the planner.
 */
#include "src/launch/UpdateManifest.h"

#include <set>

#include "src/launch/LaunchFiles.h"
#include "src/launch/UpdateStaging.h"

namespace Orvex {

namespace {

constexpr std::string_view kAppSettingsFile = "orvex.settings";

std::string_view TrimView(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Keeps empty fields: "a||b" gives three and an empty line gives one empty field, so front() on
// the result is valid for every input. The views point into `line`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) return fields;
        start = bar + 1;
    }
}

[[noreturn]] void BadRemoteLine(int number, const char* why) {
    throw ExtractError("remote files.dat line " + std::to_string(number) + " " + why,
                       ExtractError::kBadManifest);
}

// Upper-case digits are refused because PlanUpdate compares digests as text; the same digest in
// another case would count as a changed file.
bool IsMd5(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::map<std::string, std::string> ReadManifestMap(std::string_view text) {
    std::map<std::string, std::string> map;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A line of blanks or a lone carriage return gets past this test, but trims to a single
        // empty field and is dropped by the field count below.
        if (line.empty()) continue;
        const std::vector<std::string_view> fields = Fields(TrimView(line));
        if (fields.size() < 2) continue;
        // The last line wins when a path occurs twice.
        map[std::string(fields[1])] = std::string(line);
    }
    return map;
}

bool IsReservedUpdatePath(std::string_view path) {
    static constexpr std::string_view kReserved[] = {"files.dat",   "original.dat", "version.dat",
                                                     "version.txt", "files.sig",    "journal"};
    // Whole paths are compared, so "files.dat" is reserved but "lua/files.dat" is not.
    for (std::string_view name : kReserved)
        if (path == name) return true;
    for (const std::string_view directory :
         {kUpdateStagingDirectory, kUpdateTrashDirectory, kUpdateBackupDirectory})
        if (path.substr(0, directory.size()) == directory &&
            (path.size() == directory.size() || path[directory.size()] == '/'))
            return true;
    return false;
}

bool IsPlainUpdatePath(std::string_view path) {
    try {
        // The leading "|" puts the path in field 1, where a manifest line has it. The number 0
        // would only appear in the error text, which is dropped here.
        ManifestPath("|" + std::string(path), 0);
    } catch (const ExtractError&) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        // A leading, trailing or doubled "/" shows up as an empty segment, and so does an empty
        // path.
        if (segment.empty() || segment == "." || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::vector<UpdateEntry> ParseUpdateManifest(std::string_view text) {
    std::vector<UpdateEntry> entries;
    std::set<std::string, std::less<>> seen;
    const std::vector<std::string> lines = ManifestLines(text);
    if (lines.empty()) BadRemoteLine(0, "is missing: the manifest is empty");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        UpdateEntry entry;
        entry.path = ManifestPath(lines[i], number);  // the extraction's own path checks
        if (!IsPlainUpdatePath(entry.path)) BadRemoteLine(number, "has a path that is not plain");
        const std::vector<std::string_view> fields = Fields(lines[i]);
        if (IsReservedUpdatePath(entry.path)) BadRemoteLine(number, "names a file of the client");
        if (!seen.insert(entry.path).second) BadRemoteLine(number, "lists a path twice");
        if (fields.size() < 3 || !IsMd5(fields[0]))
            BadRemoteLine(number, "has no MD5 digest in field 0");
        const std::string_view size = fields[2];
        // Eighteen digits stay below 10^18, so the sum built in the loop cannot overflow 64 bits.
        if (size.empty() || size.size() > 18) BadRemoteLine(number, "has no size in field 2");
        for (char c : size) {
            if (c < '0' || c > '9') BadRemoteLine(number, "has no size in field 2");
            entry.size = entry.size * 10 + static_cast<std::uint64_t>(c - '0');
        }
        entry.md5 = std::string(fields[0]);
        entries.push_back(std::move(entry));
    }
    // In path order a directory's files follow right after its own name and "/", so the next
    // path alone tells whether a file is also used as a directory.
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        // The search starts at the name plus "/" rather than at the next element, since
        // "lua/x.lua" sorts between "lua/x" and "lua/x/y.lua" and would hide the clash.
        const auto below = seen.lower_bound(*it + "/");
        if (below != seen.end() && below->rfind(*it + "/", 0) == 0) {
            // Each line has added exactly one entry by now, so the index of the entry plus one is
            // its line number.
            std::size_t number = 0;
            while (entries[number].path != *it) ++number;
            BadRemoteLine(static_cast<int>(number) + 1,
                          "lists a file that other lines use as a directory");
        }
    }
    return entries;
}

UpdatePlan PlanUpdate(const std::map<std::string, std::string>& installed,
                      const std::vector<UpdateEntry>& remote) {
    UpdatePlan plan;
    std::set<std::string, std::less<>> listed;
    for (const UpdateEntry& entry : remote) {
        // Recorded before the digest is compared, so that an unchanged file is not taken for one
        // to remove.
        listed.insert(entry.path);
        // The settings supplied with the application (which hold the key that checks update
        // sets) are the application's, never an update's.
        if (entry.path == kAppSettingsFile) continue;
        auto it = installed.find(entry.path);
        // The stored line is untrimmed, hence the trim before its field 0 is read. The size plays
        // no part in the comparison.
        const bool same =
            it != installed.end() && Fields(TrimView(it->second)).front() == entry.md5;
        if (same) continue;
        plan.fetch.push_back(entry);
        plan.downTotal += entry.size;
    }
    for (const auto& [path, line] : installed) {
        // Tested first, so a path that is not plain can never reach the removal list.
        if (!IsPlainUpdatePath(path))
            plan.ignored.push_back(path);
        else if (!listed.count(path) && !IsReservedUpdatePath(path) && path != kAppSettingsFile)
            plan.remove.push_back(path);
    }
    return plan;
}

}  // namespace Orvex
