#pragma once
// The signature of an update set: Ed25519 over the signed message below, made by
// `orvex-pack --sign` and checked by the client with the setting "update_public_key" (the raw
// 32-byte public key in Base64). The signature file "files.sig" holds the 64-byte signature in
// Base64. Signing the version together with the manifest keeps a signed old set from being
// replayed under a newer version text. Pure; any thread.

#include <string>
#include <string_view>

namespace Orvex {

// "orvex update set\n" + version + "\n" + the manifest's bytes.
std::string UpdateSignedMessage(std::string_view version, std::string_view manifest);

// Whether `signatureBase64` is a valid signature of the set by `publicKeyBase64`. False for a
// key or signature that does not decode to the right length. Throws Orvex::Error only when
// the crypto library itself fails.
bool VerifyUpdateSignature(std::string_view publicKeyBase64, std::string_view version,
                           std::string_view manifest, std::string_view signatureBase64);

// Whether `publicKeyBase64` decodes to an Ed25519 public key (32 bytes).
bool IsUpdatePublicKey(std::string_view publicKeyBase64);

}  // namespace Orvex
