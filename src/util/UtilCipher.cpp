#include <openssl/evp.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

constexpr std::size_t kKeyLength = 32;

const EVP_CIPHER* Aes256Ecb() {
    // Fetched once and shared: OpenSSL 3's implicit lookup per call doubles the cost of a
    // small encryption.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    return cipher;
}

// The key, read from the application settings once: at start-up (CheckCipherKey), or at the
// first use after the current settings were replaced. `version` counts the reads, so that each
// thread's contexts notice a new key.
struct KeyStore {
    std::mutex lock;
    std::array<unsigned char, kKeyLength> key{};
    std::uint64_t settingsGeneration = ~std::uint64_t{0};
    std::atomic<std::uint64_t> version{0};
};

KeyStore& Store() {
    static KeyStore store;
    return store;
}

// Reads the key from the current settings when they changed since the last read. Throws
// naming the setting when it is missing or not 32 characters long. Called under the lock.
void LoadKey(KeyStore& store, std::uint64_t generation) {
    if (store.settingsGeneration == generation) return;
    const engine::AppSettings* settings = engine::AppSettings::Current();
    std::optional<std::string> key;
    if (settings) key = settings->Get(engine::AppSettings::kCipherKey);
    if (!key) throw Error("The setting \"cipher_key\" is not set: the file cipher has no key");
    if (key->size() != kKeyLength)
        throw Error("The setting \"cipher_key\" must be 32 characters long, not " +
                    std::to_string(key->size()));
    // The key is its 32 bytes: a key of fewer, wider UTF-8 characters stays accepted, since the
    // version files stored with it must still decipher, but it is not the documented form.
    if (std::any_of(key->begin(), key->end(), [](char c) { return (c & 0x80) != 0; }))
        engine::Log::Warning(
            "The setting \"cipher_key\" is not 32 ASCII characters: it is used as its 32 bytes "
            "of UTF-8");
    std::copy(key->begin(), key->end(), store.key.begin());
    store.settingsGeneration = generation;
    store.version.fetch_add(1, std::memory_order_release);
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using ContextPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// One enciphering and one deciphering context per thread, keyed once: a call only resets the
// context, so the cipher stays safe on any thread without a key schedule per call.
struct ThreadCipher {
    std::uint64_t version = ~std::uint64_t{0};
    std::uint64_t settingsGeneration = ~std::uint64_t{0};
    ContextPtr encrypt;
    ContextPtr decrypt;

    EVP_CIPHER_CTX& For(bool enciphering) {
        const std::uint64_t generation = engine::AppSettings::Generation();
        KeyStore& store = Store();
        if (settingsGeneration != generation ||
            version != store.version.load(std::memory_order_acquire))
            Rekey(store, generation);
        return enciphering ? *encrypt : *decrypt;
    }

private:
    void Rekey(KeyStore& store, std::uint64_t generation) {
        std::array<unsigned char, kKeyLength> key;
        {
            std::lock_guard<std::mutex> guard(store.lock);
            LoadKey(store, generation);
            key = store.key;
            version = store.version.load(std::memory_order_relaxed);
        }
        if (!encrypt) encrypt.reset(EVP_CIPHER_CTX_new());
        if (!decrypt) decrypt.reset(EVP_CIPHER_CTX_new());
        if (!encrypt || !decrypt ||
            !EVP_CipherInit_ex2(encrypt.get(), Aes256Ecb(), key.data(), nullptr, 1, nullptr) ||
            !EVP_CipherInit_ex2(decrypt.get(), Aes256Ecb(), key.data(), nullptr, 0, nullptr)) {
            version = ~std::uint64_t{0};
            throw Error("The file cipher is unavailable");
        }
        OPENSSL_cleanse(key.data(), key.size());
        settingsGeneration = generation;
    }
};

std::string Crypt(std::string_view input, bool encrypt) {
    thread_local ThreadCipher cipher;
    EVP_CIPHER_CTX& ctx = cipher.For(encrypt);
    // A null cipher and key start a new operation with the key already set up.
    if (!EVP_CipherInit_ex2(&ctx, nullptr, nullptr, nullptr, encrypt ? 1 : 0, nullptr))
        throw Error("The file cipher is unavailable");
    std::string out(input.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (!EVP_CipherUpdate(&ctx, o, &n1, reinterpret_cast<const unsigned char*>(input.data()),
                          static_cast<int>(input.size())) ||
        !EVP_CipherFinal_ex(&ctx, o + n1, &n2))
        throw Error(encrypt ? "Encrypt failed"
                            : "Decrypt: the text does not decipher (wrong key or padding)");
    out.resize(static_cast<std::size_t>(n1) + static_cast<std::size_t>(n2));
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
    KeyStore& store = Store();
    std::lock_guard<std::mutex> guard(store.lock);
    LoadKey(store, engine::AppSettings::Generation());
}

std::string Util::Encrypt(std::string_view rawString) {
    return Base64Encode(Crypt(rawString, true));
}

std::string Util::Decrypt(std::string_view encString) {
    return Crypt(Base64Decode(encString), false);
}

}  // namespace Orvex
