#pragma once
// Reading a client's screenshots in tests: the PNG it wrote, and colours at chosen points.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/engine/bundle/Texture.h"

namespace shot {

struct Rgb {
    int r, g, b;
};

// The image, or null when the file is missing or is no PNG.
inline std::shared_ptr<engine::Texture> ReadPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return engine::Texture::DecodePng(file.stem().string(), bytes, file.string());
}

// The colour at (x, y), top left origin.
inline Rgb At(const engine::Texture& image, int x, int y) {
    const auto& p = image.Pixels();
    const std::size_t at = (static_cast<std::size_t>(y) * image.Width() + x) * 4;
    return {p[at], p[at + 1], p[at + 2]};
}

// The colour at (x, y) is within `tolerance` steps of `want` in each channel.
inline ::testing::AssertionResult Near(const engine::Texture& image, int x, int y, Rgb want,
                                       int tolerance) {
    const Rgb got = At(image, x, y);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << "): " << got.r << " " << got.g << " " << got.b
           << ", wanted " << want.r << " " << want.g << " " << want.b;
}

}  // namespace shot
