#pragma once
// Tells which files under a directory tree were written, created or moved in since the last
// poll (Linux inotify; subdirectories created later are watched too). Polling never blocks, so
// the frame loop asks once per frame. The kernel queues an event when the write is closed, so a
// file written and closed before Poll() is reported by it. Main thread.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools {

class DirectoryWatch {
public:
    // Throws std::runtime_error when `root` is not a directory or cannot be watched.
    explicit DirectoryWatch(std::filesystem::path root);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    // Paths relative to the root ("/"-separated) of the files changed since the last call, each
    // once, in the order of their first change.
    std::vector<std::string> Poll();

private:
    void AddTree(const std::filesystem::path& dir);

    std::filesystem::path m_root;
    int m_fd = -1;
    std::map<int, std::filesystem::path> m_dirs;  // watch descriptor -> directory
};

}  // namespace tools
