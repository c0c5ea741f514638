/*
 * Reads single pixels from a packed RGBA buffer and writes the whole buffer out as a PNG. WritePng
 * checks the size, opens the file and hands it to Encode; a libpng error jumps back into Encode
 * with its reason, and WritePng throws once the file is closed.
 */
#include "platform/display/Image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/display/Error.h"

namespace display {

engine::Color Image::At(int x, int y) const {
    // At width 10, pixel (2, 1) starts at byte (10 + 2) * 4 = 48. The coordinates are not checked
    // and must lie inside the image.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                           4;
    return {rgba[at] / 255.0f, rgba[at + 1] / 255.0f, rgba[at + 2] / 255.0f, rgba[at + 3] / 255.0f};
}

namespace {

void OnPngError(png_structp png, png_const_charp message) {
    auto* reason = static_cast<std::string*>(png_get_error_ptr(png));
    *reason = message;
    // A libpng error handler must not return; this lands at the setjmp in Encode.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The libpng part, kept free of C++ objects with destructors between setjmp and longjmp.
bool Encode(std::FILE* file, const Image& image, std::string& reason) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnPngError, OnPngWarning);
    if (!png) {
        reason = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 at first and 1 after an error. Both pointers are set before it, so they are
    // still valid for the cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (reason.empty()) reason = "out of memory";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.rgba.data() + static_cast<std::size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void WritePng(const std::string& path, const Image& image) {
    // Encode takes row pointers from these sizes, so a short buffer would be read past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        throw Error("Screenshot " + path + ": the image is empty or its size does not match");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw Error("Screenshot " + path + ": " + std::generic_category().message(errno));
    std::string reason;
    bool ok = Encode(file, image, reason);
    // Closing flushes buffered bytes, so a full disk may show up just here. An earlier encoder
    // error keeps its own reason.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = std::generic_category().message(errno);
    }
    if (!ok) {
        // The overload with an error code does not throw, so the first failure is the one
        // reported.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw Error("Screenshot " + path + ": " + reason);
    }
}

}  // namespace display
