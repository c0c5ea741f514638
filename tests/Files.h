#pragma once
// Whole files for test fixtures: written with their directories, read back as bytes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orvex_test {

// Writes `text` to `p`, making its directories first.
inline void Spit(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The bytes of `p`; empty when it cannot be read.
inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace orvex_test
