#pragma once
// Textures: width, height and 8-bit RGBA pixels, rows top to bottom. A texture decoded from PNG
// (a bundle's, a built-in resource's) is a Texture2D, the flat image a widget draws.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/bundle/Asset.h"

namespace engine {

class Texture : public Asset {
public:
    static constexpr AssetType kType = AssetType::Texture;
    // The default largest width or height (the setting texture_max_side, BundleLimits.h).
    static constexpr std::uint32_t kMaxDimension = 16384;

    Texture(std::string name, std::uint32_t width, std::uint32_t height,
            std::vector<std::uint8_t> rgba);

    // Decodes PNG bytes. Throws BundleError naming `source` for anything that is not a
    // complete PNG with sides of at most `maxSide`, or that declares more pixels than its bytes
    // can hold; both are checked before any pixel memory is allocated. Main thread (assets are
    // engine objects).
    static std::shared_ptr<Texture> DecodePng(std::string name, std::string_view png,
                                              const std::string& source,
                                              std::uint32_t maxSide = kMaxDimension);

    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    // Width * height * 4 bytes, R G B A per pixel.
    const std::vector<std::uint8_t>& Pixels() const { return m_rgba; }

private:
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::vector<std::uint8_t> m_rgba;
};

class Texture2D final : public Texture {
public:
    using Texture::Texture;

    // The pixel in column `x` from the left and row `y` from the top, as components from 0 to
    // 1. Throws std::out_of_range for a point outside the texture.
    Color GetPixel(std::uint32_t x, std::uint32_t y) const;
};

}  // namespace engine
