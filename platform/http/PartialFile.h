#pragma once
// A file written under a temporary name beside its final path and moved into place only when
// complete, so that readers of the final path never see a torn file. Not thread-safe: one
// writer owns it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace http::detail {

class PartialFile {
public:
    // Creates a new, empty temporary file in the directory of `target` (which must exist).
    // Returns false with `error` set when it cannot be created.
    bool Open(const std::filesystem::path& target, std::string& error);
    // Opens (or creates) the resumable partial file of `target` ("." + name + ".part" beside
    // it) for appending; Size() is then what an earlier transfer left. Such a file survives
    // Discard() and the destructor, so that a later transfer can go on from where this one
    // stopped; Restart() empties it and Remove() deletes it.
    bool OpenResumable(const std::filesystem::path& target, std::string& error);
    std::uint64_t Size() const { return m_size; }
    bool Restart(std::string& error);
    void Remove();
    // Removes the temporary file unless Commit succeeded.
    ~PartialFile();

    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    // Appends all `size` bytes; returns false with `error` set on failure.
    bool Write(const void* data, std::size_t size, std::string& error);
    // Flushes the data to the disk (unless `flush` is false: the caller then flushes a whole
    // set of files at once) and renames the file onto the target, replacing any file there.
    // Returns false with `error` set on failure (the temporary file is then removed).
    bool Commit(std::string& error, bool flush = true);
    // Closes and removes the temporary file. Idempotent.
    void Discard();

    const std::filesystem::path& TemporaryPath() const { return m_temporary; }

private:
    std::filesystem::path m_target;
    std::uint64_t m_size = 0;
    bool m_resumable = false;
    std::filesystem::path m_temporary;
    int m_fd = -1;
};

}  // namespace http::detail
