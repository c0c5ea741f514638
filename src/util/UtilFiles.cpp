/*
 * Stores small files for scripts, encrypted on disk, and computes sizes and MD5 digests of files
 * they may read. Two path gates split the work. Writing, reading back, deleting and existence
 * checks go through a textual check that accepts only relative paths under the sandbox directory.
 * Sizes and digests go through a resolving check that also accepts absolute paths below a few
 * known roots. Both build on the directory getters, whose results end in a slash, apart from one
 * empty case in the development data path.
 */
#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "platform/engine/Application.h"
#include "platform/engine/WholeFile.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace fs = std::filesystem;

namespace Orvex {

namespace {

// An empty directory becomes "/", a result ReadableFile has to skip as a root.
std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// A path relative to SandBoxPath that stays below it.
fs::path SandboxFile(const std::string& path) {
    fs::path rel(path);
    if (path.empty() || rel.is_absolute()) throw Error("\"" + path + "\" is not a relative path");
    // Judged on the text alone: "a/../b" is refused although it would end up inside.
    for (const fs::path& part : rel)
        if (part == "..") throw Error("\"" + path + "\" leaves the data directory");
    return fs::path(Util::SandBoxPath()) / rel;
}

// Compares whole path components, so root "/a/b/" accepts "/a/b/c" but not "/a/bc", which a string
// prefix test would let through. Both paths must already be canonical. The root itself counts as
// below.
bool IsBelow(const fs::path& file, const fs::path& root) {
    auto f = file.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        if (r->empty()) continue;  // the trailing "/" of a directory
        if (f == file.end() || *f != *r) return false;
    }
    return true;
}

// The file a script may read for a digest or a size: a path in the data directory, the
// packaged assets or DataPath (which scripts build their paths from), symbolic links resolved,
// so that no script reads other files of the machine. A relative path is taken in the data
// directory. Throws the reason (without the operation's prefix) for anything else.
fs::path ReadableFile(const std::string& path) {
    if (path.empty()) throw std::runtime_error("no file given");
    fs::path file(path);
    if (file.is_relative()) file = fs::path(Util::SandBoxPath()) / file;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec) throw std::runtime_error(path + ": " + ec.message());
    for (const std::string& root : {Util::SandBoxPath(), Util::AppContentPath(), Util::DataPath(),
                                    WithSlash(engine::Application::persistentDataPath())}) {
        // Either one would match too much: "/" is the start of every absolute path, and an empty
        // root has no components to compare, so IsBelow would return true for any file.
        if (root == "/" || root.empty()) continue;
        const fs::path canonicalRoot = fs::weakly_canonical(root, ec);
        // A root that cannot be resolved is passed over, and the next one is tried.
        if (!ec && IsBelow(resolved, canonicalRoot)) return resolved;
    }
    throw std::runtime_error(path + " is outside the data directory and the packaged assets");
}

std::string Hex(const unsigned char* bytes, unsigned n) {
    static const char* digits = "0123456789abcdef";
    std::string out(std::size_t{n} * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // High half first: byte 0x3c gives '3', then 'c'.
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

struct MdContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The digest is shared for the life of the process, so callers must not free it.
const EVP_MD* Md5() {
    // Fetched once: the implicit lookup per call costs as much as a small digest.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

}  // namespace

std::string Util::SandBoxPath() {
    return WithSlash(engine::Application::isMobilePlatform()
                         ? engine::Application::persistentDataPath()
                         : engine::Application::streamingAssetsPath());
}

std::string Util::AppContentPath() {
    return WithSlash(engine::Application::streamingAssetsPath());
}

std::string Util::DataPath() {
    if (engine::Application::platform() == engine::Platform::DesktopDevelopment) {
        // Keeps everything up to the last slash: "/work/game/data" gives "/work/game/", and a path
        // with no slash gives an empty string.
        const std::string& data = engine::Application::dataPath();
        std::size_t slash = data.rfind('/');
        return slash == std::string::npos ? std::string() : data.substr(0, slash + 1);
    }
    return WithSlash(engine::Application::streamingAssetsPath());
}

void Util::WriteFile(const std::string& path, const std::string& value) {
    fs::path target = SandboxFile(path);
    std::error_code ec;
    fs::create_directories(SandBoxPath(), ec);
    // Encrypted before the temporary file is opened, so an exception here leaves nothing behind to
    // remove.
    const std::string text = Encrypt(value);
    // Written beside the target and renamed over it: a crash in between leaves the old file.
    fs::path temp = target;
    // Same directory as the target, so the rename stays on one filesystem. The process id keeps
    // two processes apart; writes to one path within a process share the name and must not
    // overlap.
    temp += ".tmp" + std::to_string(::getpid());
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            throw Error("WriteFile: cannot write " + target.string() + ": " +
                        std::generic_category().message(errno));
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes buffered bytes out now, so a full disk shows in the check below; the destructor
        // would swallow the failure.
        out.flush();
        if (!out) {
            fs::remove(temp, ec);
            throw Error("WriteFile: cannot write " + target.string() + ": " +
                        std::generic_category().message(errno));
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp);
        throw Error("WriteFile: cannot write " + target.string() + ": " + ec.message());
    }
}

std::string Util::ReadFile(const std::string& path) {
    // Outside the try: a path that breaks the sandbox rule throws, unlike a missing file.
    fs::path file = SandboxFile(path);
    std::string text;
    try {
        text = engine::ReadWholeFile(file);
    } catch (const engine::FileReadError&) {
        return {};  // an absent or unreadable file reads as empty
    }
    // An empty file never reaches Decrypt.
    if (text.empty()) return {};
    return Decrypt(text);
}

void Util::DeleteFile(const std::string& path) {
    std::error_code ec;
    // A missing file is no error, but a path outside the sandbox rule still throws.
    fs::remove(SandboxFile(path), ec);
}

bool Util::IsFileExists(const std::string& path) {
    // No name names no file (the sandbox directory itself is not a file).
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(SandboxFile(path), ec);
}

std::int64_t Util::FileSize(const std::string& file) {
    fs::path readable;
    try {
        readable = ReadableFile(file);
    } catch (const std::runtime_error& e) {
        throw Error(std::string("FileSize: ") + e.what());
    }
    std::error_code ec;
    auto size = fs::file_size(readable, ec);
    if (ec) throw Error("FileSize: " + file + ": " + ec.message());
    return static_cast<std::int64_t>(size);
}

std::string Util::md5file(const std::string& file) {
    try {
        return Md5OfFile(ReadableFile(file).string());
    } catch (const std::runtime_error& e) {
        throw Error(std::string("md5file() fail, error:") + e.what());
    }
}

// Opens the path as given, without the check md5file makes first. Reading in blocks keeps memory
// use constant whatever the file's size.
std::string Util::Md5OfFile(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) throw Error(std::generic_category().message(errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
    std::unique_ptr<EVP_MD_CTX, MdContextFree> ctx(EVP_MD_CTX_new());
    if (!ctx || !EVP_DigestInit_ex(ctx.get(), Md5(), nullptr)) throw Error("digest unavailable");
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) EVP_DigestUpdate(ctx.get(), buf, n);
    // fread returns 0 at the end and on an error alike; without this test a failed read would
    // yield the digest of only part of the file.
    if (std::ferror(f)) throw Error(std::generic_category().message(errno));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &len);
    // The buffer fits the largest digest; MD5 fills 16 bytes, so the result has 32 characters.
    return Hex(digest, len);
}

std::string Util::md5(std::string_view source) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!EVP_Digest(source.data(), source.size(), digest, &len, Md5(), nullptr))
        throw Error("md5: digest unavailable");
    return Hex(digest, len);
}

}  // namespace Orvex
