/*
 * Writes data to a dot-named file beside the target and renames it over the target on commit. One
 * of the two open calls must succeed before anything is written; they differ in whether the file
 * is new and unique or a fixed-name one carried on from earlier. The descriptor, the temporary
 * path and the resumable flag together decide what cleanup closes and deletes.
 */
#include "platform/http/PartialFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace http::detail {
namespace {

std::string Describe(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " " + path.string() + ": " + std::generic_category().message(error);
}

}  // namespace

bool PartialFile::Open(const std::filesystem::path& target, std::string& error) {
    Remove();
    static std::atomic<unsigned> counter{0};
    m_target = target;
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    // O_EXCL with a name unique to this process and call never touches someone else's file.
    int failure = EEXIST;
    // The counter moves on with each attempt, so a name already taken, such as
    // ".a.bin.1234.7.part", is followed by one with a new number. Any error other than EEXIST ends
    // the loop at once, as another name would not cure it.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Built by appending: GCC 12 at -O3 warns falsely about `"." + string`.
        std::string name = ".";
        name += target.filename().string();
        name += '.';
        name += std::to_string(::getpid());
        name += '.';
        name += std::to_string(counter.fetch_add(1));
        name += ".part";
        m_temporary = directory / name;
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) return true;
        failure = errno;
        if (failure != EEXIST) break;
    }
    error = Describe("cannot create", m_temporary, failure);
    // Forgetting the path keeps a later Discard() from unlinking a file this object did not
    // create.
    m_temporary.clear();
    return false;
}

bool PartialFile::OpenResumable(const std::filesystem::path& target, std::string& error) {
    Remove();
    m_target = target;
    m_resumable = true;
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = ".";
    name += target.filename().string();
    name += ".part";
    m_temporary = directory / name;
    // No O_EXCL here, since finding an earlier file is the point; O_APPEND puts each write at its
    // end.
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        error = Describe("cannot open", m_temporary, errno);
        m_temporary.clear();
        return false;
    }
    const off_t end = ::lseek(m_fd, 0, SEEK_END);
    m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    return true;
}

bool PartialFile::Restart(std::string& error) {
    // Because the file was opened with O_APPEND, the next write lands at offset 0 after the
    // truncation, with no seek needed.
    if (::ftruncate(m_fd, 0) != 0) {
        error = Describe("cannot empty", m_temporary, errno);
        return false;
    }
    m_size = 0;
    return true;
}

void PartialFile::Remove() {
    // Must precede Discard(), which would otherwise keep a resumable file on disk.
    m_resumable = false;
    Discard();
}

PartialFile::~PartialFile() {
    Discard();
}

bool PartialFile::Write(const void* data, std::size_t size, std::string& error) {
    const char* bytes = static_cast<const char*>(data);
    // write() may take fewer bytes than asked: of 100 bytes, 60 accepted leaves 40 for the next
    // pass. m_size grows per pass, so it also counts what was stored before a failure.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error = Describe("cannot write", m_temporary, errno);
            return false;
        }
        bytes += written;
        m_size += static_cast<std::uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PartialFile::Commit(std::string& error, bool flush) {
    // Without the flush a crash right after the rename could leave an empty file in place.
    if (flush && ::fsync(m_fd) != 0) {
        error = Describe("cannot flush", m_temporary, errno);
        Discard();
        return false;
    }
    const int closed = ::close(m_fd);
    // Cleared before the result is checked, so that Discard() on the failure path does not close
    // the same descriptor number twice.
    m_fd = -1;
    if (closed != 0) {
        error = Describe("cannot close", m_temporary, errno);
        Discard();
        return false;
    }
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = Describe("cannot move into place", m_target, errno);
        Discard();
        return false;
    }
    // The temporary name no longer exists after the rename; clearing it leaves the destructor
    // nothing to unlink.
    m_temporary.clear();
    return true;
}

void PartialFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // A resumable file keeps what it holds for the next transfer of the same target.
    if (!m_temporary.empty() && !m_resumable) ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

}  // namespace http::detail
