/*
 * Wraps one inotify instance that holds a watch for each directory of the tree, because inotify
 * does not descend by itself. AddTree registers the directories and records which path each watch
 * descriptor stands for; Poll drains the queued events, turns descriptor and name back into a
 * path, and calls AddTree again for directories that appear later.
 */
#include "apps/tools/DirectoryWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tools {

namespace {
// IN_CREATE is needed for new subdirectories; Poll drops it for plain files. Removals are not
// asked for.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
}

DirectoryWatch::DirectoryWatch(std::filesystem::path root) : m_root(std::move(root)) {
    if (!std::filesystem::is_directory(m_root))
        throw std::runtime_error("cannot watch " + m_root.string() + ": not a directory");
    // Non-blocking, so that read fails on an empty queue and ends Poll's loop instead of stopping
    // the frame.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        throw std::runtime_error("cannot watch " + m_root.string() + ": " +
                                 std::generic_category().message(errno));
    AddTree(m_root);
}

DirectoryWatch::~DirectoryWatch() {
    if (m_fd >= 0) ::close(m_fd);
}

void DirectoryWatch::AddTree(const std::filesystem::path& dir) {
    const int wd = inotify_add_watch(m_fd, dir.c_str(), kFileEvents);
    if (wd < 0)
        throw std::runtime_error("cannot watch " + dir.string() + ": " +
                                 std::generic_category().message(errno));
    // A directory renamed within the tree keeps its descriptor, so adding it again replaces the
    // old path here.
    m_dirs[wd] = dir;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_directory(ec)) AddTree(entry.path());
}

std::vector<std::string> DirectoryWatch::Poll() {
    std::vector<std::string> changed;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length, as the name follows the header. Stepping on first lets each
            // continue below reach the next record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto dir = m_dirs.find(event->wd);
            // Events without a name concern the watched directory itself, not a file in it.
            if (dir == m_dirs.end() || event->len == 0) continue;
            const std::filesystem::path path = dir->second / event->name;
            if (event->mask & IN_ISDIR) {
                // A new directory: watch it, and report what it already holds (a tree copied in).
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    // Watch first, list second: a file written in between is then seen by the
                    // event, the listing or both, and the duplicate is removed below. The other
                    // order could miss it.
                    AddTree(path);
                    std::error_code ec;
                    for (const auto& entry :
                         std::filesystem::recursive_directory_iterator(path, ec))
                        if (entry.is_regular_file(ec))
                            changed.push_back(entry.path().lexically_relative(m_root).string());
                }
                continue;
            }
            // A created file is reported when its write is closed; a moved-in one at once.
            if (event->mask & IN_CREATE) continue;
            changed.push_back(path.lexically_relative(m_root).string());
        }
    }
    // Each path once, at its first change.
    std::vector<std::string> unique;
    for (auto& p : changed)
        if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
    return unique;
}

}  // namespace tools
