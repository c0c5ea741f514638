#include "platform/engine/bundle/FontAsset.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/engine/World.h"
#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xf];
    }
    return hex;
}

// A directory only this user can write into: created 0700 if missing; one that is a link, not
// ours or open to others is refused, since whoever can write there could swap the font file.
void EnsurePrivateDirectory(const fs::path& dir, const std::string& asset) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw BundleError(asset + ": cannot create the font directory " + dir.string() + ": " +
                          std::strerror(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        throw BundleError(asset + ": the font directory " + dir.string() +
                          " is not a private directory of this user");
}

fs::path FontDirectory(const std::string& asset) {
    World* world = World::CurrentOrNull();
    const std::string data = world ? world->GetApplication().persistentDataPath : std::string();
    if (!data.empty()) {
        std::error_code ec;
        fs::create_directories(data, ec);
        const fs::path dir = fs::path(data) / "font-cache";
        EnsurePrivateDirectory(dir, asset);
        return dir;
    }
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    // Per user: another user's directory of the same name is refused, never shared.
    const fs::path dir = tmp / ("orvex-fonts-" + std::to_string(::geteuid()));
    EnsurePrivateDirectory(dir, asset);
    return dir;
}

// Reads the whole of `file` into `out`; false when it is missing, unreadable or not a regular
// file (a link is not followed).
bool ReadRegularFile(const fs::path& file, std::string& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ok = got == out.size();
    }
    ::close(fd);
    return ok;
}

// Writes `bytes` to a new file beside `file` (exclusive creation, no link followed) and renames
// it over `file`; a link planted at `file` is replaced, never written through.
void WriteExclusive(const fs::path& file, std::string_view bytes, const std::string& asset) {
    static std::atomic<unsigned> counter{0};
    const auto fail = [&](const char* what) {
        return BundleError(asset + ": cannot write the font file " + file.string() + " (" + what +
                           ": " + std::strerror(errno) + ")");
    };
    const fs::path partial = file.string() + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1)) + ".part";
    const int fd =
        ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw fail("create");
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += static_cast<std::size_t>(n);
    }
    const bool written = put == bytes.size();
    if (!written || ::close(fd) != 0) {
        const BundleError error = fail("write");
        if (!written) ::close(fd);
        ::unlink(partial.c_str());
        throw error;
    }
    if (::rename(partial.c_str(), file.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(partial.c_str());
        errno = renameErrno;
        throw fail("rename");
    }
}

}  // namespace

const std::string& FontAsset::FilePath() const {
    if (!m_path.empty()) return m_path;
    const std::string digest = Sha256Hex(m_bytes);
    if (digest.empty()) throw BundleError(Name() + ": cannot take the digest of the font");
    const fs::path file =
        FontDirectory(Name()) / (digest + (m_bytes.rfind("OTTO", 0) == 0 ? ".otf" : ".ttf"));
    // A file already there is used only when its content has this very digest: a file planted
    // or damaged under the name is written again.
    std::string existing;
    if (!ReadRegularFile(file, existing) || Sha256Hex(existing) != digest)
        WriteExclusive(file, m_bytes, Name());
    m_path = file.string();
    return m_path;
}

}  // namespace engine
