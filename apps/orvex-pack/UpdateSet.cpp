/*
 * Turns a finished package directory into an update set by adding a version text and a detached
 * Ed25519 signature, and derives the public key text with which a client can check that signature.
 * Signing reads files.dat back from the output directory, so it has to run after the packing step
 * that writes it. The key file goes through one shared check before it is used, and failures of
 * OpenSSL or of file access leave as PackError.
 */
#include "apps/orvex-pack/UpdateSet.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/WholeFile.h"

namespace orvex_pack {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> ReadKey(const std::filesystem::path& keyFile) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(keyFile.c_str(), "rb"));
    if (!file) throw PackError(keyFile.string() + ": cannot read the signing key");
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    // PEM parsing alone would also accept RSA or EC keys. The fixed 64-byte signature and 32-byte
    // public key buffers below rely on this test.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw PackError(keyFile.string() + ": not a PEM Ed25519 private key");
    return key;
}

std::string Base64(const unsigned char* bytes, std::size_t size) {
    // Four characters for every three bytes begun: a 64-byte signature takes 4 * 22 = 88, a
    // 32-byte key 4 * 11 = 44. EVP_EncodeBlock also writes a NUL after them, which lands on the
    // string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes,
                                  static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string ReadAll(const std::filesystem::path& file) {
    try {
        return engine::ReadWholeFile(file);
    } catch (const engine::FileReadError& e) {
        throw PackError(e.what());
    }
}

void WriteAll(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Stream errors stick, so this one test after the flush also catches a file that could not be
    // opened.
    if (!out.flush()) throw PackError(file.string() + ": cannot write");
}

}  // namespace

void CheckVersionText(const std::string& version) {
    // True while the current component has at least one digit. "1..2" fails at the second dot,
    // while "1." and an empty text reach the end with it false.
    bool digit = false;
    for (char c : version) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && digit) {
            digit = false;
        } else {
            throw PackError("--version: \"" + version +
                            "\" is not a version (decimal numbers separated by \".\")");
        }
    }
    if (!digit) throw PackError("--version: \"" + version + "\" is not a version");
}

void WriteVersionText(const std::filesystem::path& output, const std::string& version) {
    CheckVersionText(version);
    WriteAll(output / "version.txt", version + "\n");
}

void SignUpdateSet(const std::filesystem::path& output, const std::string& version,
                   const std::filesystem::path& keyFile) {
    auto key = ReadKey(keyFile);
    // The client's UpdateSignedMessage: the two must stay the same.
    const std::string message =
        "orvex update set\n" + version + "\n" + ReadAll(output / "files.dat");
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    // Ed25519 does its own hashing, so no digest is named and the whole message goes through the
    // one-shot call. `length` enters as the buffer's size and leaves as the signature's.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw PackError(keyFile.string() + ": signing failed");
    WriteAll(output / "files.sig", Base64(signature, length) + "\n");
}

std::string PublicKeyOf(const std::filesystem::path& keyFile) {
    auto key = ReadKey(keyFile);
    unsigned char raw[32];
    std::size_t length = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1)
        throw PackError(keyFile.string() + ": no public key");
    return Base64(raw, length);
}

}  // namespace orvex_pack
