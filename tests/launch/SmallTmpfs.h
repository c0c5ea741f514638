#pragma once

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdint>
#include <filesystem>

// Whether `dir` lies on a tmpfs of at most `maxBytes`. The full-disk tests fill their file system
// to the last byte; they check this first, so that a mount that did not take (another thread's
// namespace, a failed mount call) can never fill the machine's own disk.
inline bool OnSmallTmpfs(const std::filesystem::path& dir, std::uint64_t maxBytes = 64u << 20) {
    struct statfs s {};
    return ::statfs(dir.c_str(), &s) == 0 && s.f_type == TMPFS_MAGIC &&
           static_cast<std::uint64_t>(s.f_blocks) * static_cast<std::uint64_t>(s.f_bsize) <=
               maxBytes;
}
