#pragma once
// Helpers for drawing off-screen and reading the pixels back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Image.h"
#include "platform/engine/Math.h"
#include "platform/engine/bundle/Texture.h"

namespace displaytest {

inline std::shared_ptr<engine::Texture> Solid(std::uint32_t w, std::uint32_t h,
                                              std::vector<std::uint8_t> rgba) {
    return std::make_shared<engine::Texture>("t", w, h, std::move(rgba));
}

// Colours compared per channel within one step of 8 bits either way, plus `slack`.
inline ::testing::AssertionResult Near(const engine::Color& got, const engine::Color& want,
                                       float slack = 0) {
    const float eps = 1.5f / 255.0f + slack;
    if (std::fabs(got.r - want.r) <= eps && std::fabs(got.g - want.g) <= eps &&
        std::fabs(got.b - want.b) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    bool Empty() const { return x1 < x0; }
    int Width() const { return Empty() ? 0 : x1 - x0 + 1; }
    int Height() const { return Empty() ? 0 : y1 - y0 + 1; }
};

// The bounding box of the pixels that differ from `background` by more than a faint trace.
inline Box BoundsOfInk(const display::Image& image, const engine::Color& background) {
    Box b{image.width, image.height, -1, -1};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const engine::Color c = image.At(x, y);
            if (std::fabs(c.r - background.r) + std::fabs(c.g - background.g) +
                    std::fabs(c.b - background.b) <
                0.1f)
                continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    if (b.x1 < 0) return Box{};
    return b;
}

// The part of `image` from (x, y), `w` x `h` pixels; a box found in it is offset back by the
// caller.
inline display::Image Crop(const display::Image& image, int x, int y, int w, int h) {
    display::Image part;
    part.width = w;
    part.height = h;
    part.rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int row = 0; row < h; ++row)
        std::copy_n(
            image.rgba.begin() + ((static_cast<std::ptrdiff_t>(y + row) * image.width + x) * 4),
            w * 4, part.rgba.begin() + static_cast<std::ptrdiff_t>(row) * w * 4);
    return part;
}

}  // namespace displaytest
