#pragma once
// Fixtures for the bundle tests: a temporary directory, small source trees, and tiny PNG and
// WAV files written with the real libraries.

#include <png.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace bundle_test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = fs::temp_directory_path() /
                 ("orvex-bundle-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& relative) const { return m_path / relative; }

private:
    fs::path m_path;
};

inline void WriteFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

inline std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A PNG of the given RGBA pixels (rows top to bottom).
// Overwrites the uncompressed size that the local header and the central directory record of
// the zip entry `entry` declare (little-endian, at offsets 22 and 24 of the two headers).
inline void DeclareSize(std::string& zipBytes, const std::string& entry, std::uint32_t size) {
    const auto put = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i) zipBytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    };
    const std::size_t central = zipBytes.rfind(entry);
    const std::size_t local = zipBytes.rfind(entry, central - 1);
    if (central == std::string::npos || local == std::string::npos)
        throw std::runtime_error("no entry " + entry);
    put(local - 30 + 22);
    put(central - 46 + 24);
}

inline std::string MakePng(std::uint32_t width, std::uint32_t height,
                           const std::vector<std::uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error("png size");
    }
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error("png write");
    }
    bytes.resize(size);
    return bytes;
}

// A 16-bit PCM WAV file of interleaved samples.
inline std::string MakeWav(int channels, int sampleRate, const std::vector<short>& samples,
                           const fs::path& scratch) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(scratch.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error(sf_strerror(nullptr));
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    std::string bytes = ReadFile(scratch);
    fs::remove(scratch);
    return bytes;
}

}  // namespace bundle_test
