#include <openssl/evp.h>

#include <memory>

#include "platform/engine/AppSettings.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

constexpr std::size_t kKeyLength = 32;

const EVP_CIPHER* Aes256Ecb() {
    // Fetched once and shared: OpenSSL 3's implicit lookup per call doubles the cost of a
    // small encryption. Each call still builds its own context, so any thread may use it.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return cipher;
}

std::string Key() {
    const engine::AppSettings* settings = engine::AppSettings::Current();
    std::optional<std::string> key;
    if (settings) key = settings->Get(engine::AppSettings::kCipherKey);
    if (!key) throw Error("The setting \"cipher_key\" is not set: the file cipher has no key");
    if (key->size() != kKeyLength)
        throw Error("The setting \"cipher_key\" must be 32 characters long, not " +
                    std::to_string(key->size()));
    return *key;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::string Crypt(std::string_view input, bool encrypt) {
    const std::string key = Key();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !EVP_CipherInit_ex2(ctx.get(), Aes256Ecb(),
                                    reinterpret_cast<const unsigned char*>(key.data()), nullptr,
                                    encrypt ? 1 : 0, nullptr))
        throw Error("The file cipher is unavailable");
    std::string out(input.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (!EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(input.data()),
                          static_cast<int>(input.size())) ||
        !EVP_CipherFinal_ex(ctx.get(), o + n1, &n2))
        throw Error(encrypt ? "Encrypt failed"
                            : "Decrypt: the text does not decipher (wrong key or padding)");
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw Error("Decrypt: the text is not Base64");
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || (c == '=' && i >= text.size() - 2);
        if (!ok) throw Error("Decrypt: the text is not Base64");
    }
    if (text.size() >= 2 && text[text.size() - 2] == '=' && text.back() != '=')
        throw Error("Decrypt: the text is not Base64");
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0) throw Error("Decrypt: the text is not Base64");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace

void Util::CheckCipherKey() {
    (void)Key();
}

std::string Util::Encrypt(std::string_view rawString) {
    return Base64Encode(Crypt(rawString, true));
}

std::string Util::Decrypt(std::string_view encString) {
    return Crypt(Base64Decode(encString), false);
}

}  // namespace Orvex
