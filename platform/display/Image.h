#pragma once
// An RGBA image in memory (8 bits per channel, rows top to bottom) and its PNG file form.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace display {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    // The colour at (x, y) in [0, 1] per channel; (0, 0) is the top left pixel.
    engine::Color At(int x, int y) const;
};

// Writes `image` to `path` as an 8-bit RGBA PNG, replacing the file. Throws display::Error naming
// the file when it cannot be written (the file is then removed, never left half written).
void WritePng(const std::string& path, const Image& image);

}  // namespace display
