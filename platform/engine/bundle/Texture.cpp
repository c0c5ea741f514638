/*
 * Decodes PNG bytes into tightly packed 8-bit RGBA pixels and reads single pixels back as colours.
 * DecodePng first reads just the header, tests the declared size against the limit and against the
 * length of the file, and only then allocates the pixel buffer and decodes into it. PNG faults
 * surface as BundleError with the source name.
 */
#include "platform/engine/bundle/Texture.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/BundleLimits.h"

namespace engine {

Texture::Texture(std::string name, std::uint32_t width, std::uint32_t height,
                 std::vector<std::uint8_t> rgba)
    : Asset(std::move(name), AssetType::Texture),
      m_width(width),
      m_height(height),
      m_rgba(std::move(rgba)) {}

std::shared_ptr<Texture> Texture::DecodePng(std::string name, std::string_view png,
                                            const std::string& source, std::uint32_t maxSide) {
    png_image image;
    // libpng's simplified API wants a zeroed struct with its version set before the first call.
    // Each error branch below frees the image; a successful png_image_finish_read cleans up by
    // itself.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        std::string reason = image.message;
        png_image_free(&image);
        throw BundleError(source + ": not a readable PNG image (" + reason + ")");
    }
    if (image.width == 0 || image.height == 0 || image.width > maxSide || image.height > maxSide) {
        png_image_free(&image);
        throw BundleError(source + ": PNG size " + std::to_string(image.width) + "x" +
                          std::to_string(image.height) + " is outside 1.." +
                          std::to_string(maxSide));
    }
    // The smallest image data of that size (one bit per pixel, a filter byte per row) deflated
    // as far as deflate goes: a file shorter than that cannot hold the image it declares.
    const std::uint64_t rawBytes =
        std::uint64_t{image.height} * (1 + (std::uint64_t{image.width} + 7) / 8);
    // For 1000x1000 pixels rawBytes is 1000 * (1 + 125) = 126000, so the file needs at least
    // 126000 / kMaxDeflateRatio bytes.
    if (std::uint64_t{png.size()} * kMaxDeflateRatio < rawBytes) {
        png_image_free(&image);
        throw BundleError(source + ": PNG declares " + std::to_string(image.width) + "x" +
                          std::to_string(image.height) + " pixels but holds only " +
                          std::to_string(png.size()) + " bytes");
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the buffer size from it: at 4 bytes per
    // pixel, 2x3 pixels take 24.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::string reason = image.message;
        png_image_free(&image);
        throw BundleError(source + ": PNG data is damaged (" + reason + ")");
    }
    return std::make_shared<Texture2D>(std::move(name), image.width, image.height,
                                       std::move(pixels));
}

Color Texture2D::GetPixel(std::uint32_t x, std::uint32_t y) const {
    const std::size_t at = (std::size_t{y} * Width() + x) * 4;
    // x needs its own test: in a texture 4 wide, (4, 0) gives offset 16, the first pixel of row 1.
    // The last condition catches a buffer shorter than the stated size.
    if (x >= Width() || y >= Height() || at + 4 > Pixels().size())
        throw std::out_of_range("GetPixel: (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + std::to_string(Width()) + "x" +
                                std::to_string(Height()) + " texture");
    const std::uint8_t* p = Pixels().data() + at;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

}  // namespace engine
