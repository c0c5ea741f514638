#pragma once
// The package's file manifest "files.dat": one line per file, "md5|path|size\n", sorted by path.
// The client reads field 1 (the "/"-separated path); the digest and size let tools check files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvex_pack {

struct FileRecord {
    std::string path;  // relative to the package root, "/"-separated
    std::string md5;   // 32 lower-case hexadecimal digits
    std::uint64_t size = 0;
};

// The MD5 of a file's content in lower-case hexadecimal. Throws PackError naming the file.
std::string Md5OfFile(const std::filesystem::path& file);

// The records of a manifest file, in its order. Throws PackError naming the file and line.
std::vector<FileRecord> ReadFileManifest(const std::filesystem::path& file);

// The manifest text of the records, sorted by path (byte order).
std::string FormatFileManifest(std::vector<FileRecord> records);

}  // namespace orvex_pack
