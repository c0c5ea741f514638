#pragma once
// What turns a package into an update set: its version text ("version.txt") and, optionally,
// its signature ("files.sig"): Ed25519 over "orvex update set\n" + version + "\n" + files.dat,
// in Base64, made with a PEM private key (openssl genpkey -algorithm ed25519).

#include <filesystem>
#include <string>

namespace orvex_pack {

// Throws PackError unless `version` is decimal components separated by "." ("1.0.3").
void CheckVersionText(const std::string& version);

// Writes OUT/version.txt. Throws PackError.
void WriteVersionText(const std::filesystem::path& output, const std::string& version);

// Signs OUT/files.dat with the version and writes OUT/files.sig. Throws PackError naming the
// key file when it cannot be read or is not an Ed25519 private key.
void SignUpdateSet(const std::filesystem::path& output, const std::string& version,
                   const std::filesystem::path& keyFile);

// The Base64 of the raw public key of an Ed25519 private key file: the value of the client's
// setting "update_public_key". Throws PackError.
std::string PublicKeyOf(const std::filesystem::path& keyFile);

}  // namespace orvex_pack
