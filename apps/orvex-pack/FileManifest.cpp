/*
 * Writes and reads the line-based file manifest and computes the MD5 digests that go into it.
 * Md5OfFile streams a file through OpenSSL, FormatFileManifest turns records into sorted text, and
 * ReadFileManifest parses such text back, refusing a line it cannot split fully. Failures are
 * reported as PackError with the file's path.
 */
#include "apps/orvex-pack/FileManifest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <memory>

#include "apps/orvex-pack/Packer.h"

namespace orvex_pack {

namespace {

// Deleters that let unique_ptr release the OpenSSL objects, also when a PackError is thrown
// midway.
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

}  // namespace

std::string Md5OfFile(const std::filesystem::path& file) {
    // Fetched once: the implicit per-call lookup costs as much as hashing a small file.
    static const std::unique_ptr<EVP_MD, MdFree> md5(EVP_MD_fetch(nullptr, "MD5", nullptr));
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError(file.string() + ": cannot open for hashing");
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!md5 || !ctx || EVP_DigestInit_ex(ctx.get(), md5.get(), nullptr) != 1) {
        throw PackError(file.string() + ": MD5 is not available");
    }
    std::vector<char> buffer(1 << 16);
    // The last read usually comes up short and sets the fail state, yet gcount still tells how
    // many bytes arrived, so they are hashed before the loop ends. An empty file yields the digest
    // of no data.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(),
                                                static_cast<std::size_t>(in.gcount())) != 1) {
            throw PackError(file.string() + ": hashing failed");
        }
    }
    // Reaching the end of the file also stops the loop; only bad() marks a real read error.
    if (in.bad()) throw PackError(file.string() + ": read error while hashing");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        throw PackError(file.string() + ": hashing failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xA3 becomes "a3".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string FormatFileManifest(std::vector<FileRecord> records) {
    std::sort(records.begin(), records.end(),
              [](const FileRecord& a, const FileRecord& b) { return a.path < b.path; });
    std::string text;
    for (const auto& r : records) {
        text += r.md5 + "|" + r.path + "|" + std::to_string(r.size) + "\n";
    }
    return text;
}

std::vector<FileRecord> ReadFileManifest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw PackError(file.string() + ": cannot read");
    std::vector<FileRecord> records;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t a = line.find('|');
        // Without a first bar the second search is skipped, because npos + 1 wraps to 0 and would
        // search from the start.
        const std::size_t b = a == std::string::npos ? a : line.find('|', a + 1);
        FileRecord r;
        if (b != std::string::npos) {
            // For "ab|lua/x.lua|12" the bars are at 2 and 12, which gives "ab", "lua/x.lua" and
            // "12".
            r.md5 = line.substr(0, a);
            r.path = line.substr(a + 1, b - a - 1);
            const std::string size = line.substr(b + 1);
            auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), r.size);
            // The number must fill the rest of the line, so "12x", a third bar or a trailing '\r'
            // is refused, as are an empty path and an empty line. The digest text is taken as it
            // stands.
            if (ec == std::errc() && end == size.data() + size.size() && !r.path.empty()) {
                records.push_back(std::move(r));
                continue;
            }
        }
        throw PackError(file.string() + ":" + std::to_string(number) +
                        ": not a line \"md5|path|size\"");
    }
    return records;
}

}  // namespace orvex_pack
