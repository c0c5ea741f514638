/*
 * Checks an Ed25519 signature over an update's version and manifest with OpenSSL. Key and
 * signature arrive as Base64 and pass through DecodeExactly, which accepts a text only if it
 * yields the required number of bytes. VerifyUpdateSignature rebuilds the signed text with
 * UpdateSignedMessage, so the signer must produce the same bytes.
 */
#include "src/launch/UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "src/core/Error.h"

namespace Orvex {

namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// Strict Base64 of exactly `length` bytes.
std::optional<std::string> DecodeExactly(std::string_view text, std::size_t length) {
    text = Trimmed(text);
    // The limit is 4 * 11 = 44 characters for 32 bytes and 4 * 22 = 88 for 64, which also keeps
    // the length well within the int passed to the decoder.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4 * ((length + 2) / 3))
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '+' || c == '/' ||
                        (c == '=' && i >= text.size() - 2);
        if (!ok) return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: 44 characters give 33, and one "=" brings that
    // to 32; 88 give 66, and two bring that to 64.
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    if (out.size() != length) return std::nullopt;
    return out;
}

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string UpdateSignedMessage(std::string_view version, std::string_view manifest) {
    std::string message = "orvex update set\n";
    message += version;
    message += '\n';
    message += manifest;
    return message;
}

bool IsUpdatePublicKey(std::string_view publicKeyBase64) {
    return DecodeExactly(publicKeyBase64, 32).has_value();
}

bool VerifyUpdateSignature(std::string_view publicKeyBase64, std::string_view version,
                           std::string_view manifest, std::string_view signatureBase64) {
    const auto key = DecodeExactly(publicKeyBase64, 32);
    const auto signature = DecodeExactly(signatureBase64, 64);
    if (!key || !signature) return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key->data()),
        key->size()));
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so the digest type stays null and the whole message goes into
    // a single EVP_DigestVerify call. A failure here says nothing about the signature, hence an
    // exception instead of false.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        throw Error("Ed25519 verification is unavailable");
    const std::string message = UpdateSignedMessage(version, manifest);
    // Compared with 1 because OpenSSL may also return a negative value on error, which would
    // convert to true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                            signature->size(),
                            reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

}  // namespace Orvex
