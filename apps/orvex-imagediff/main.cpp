// orvex-imagediff: the largest difference of any colour channel between two PNG images of one
// size, the pixels past a tolerance and the box around them, over the whole image.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: orvex-imagediff [--tolerance N] EXPECTED.png ACTUAL.png\n"
    "Compares every pixel of two images of the same size and prints the largest difference of\n"
    "any colour channel (0 to 255), how many pixels differ by more than the tolerance (default\n"
    "2) and the box that holds them. Exits 0 when no channel differs by more than the\n"
    "tolerance, 1 when one does, 2 when an image cannot be read or the sizes differ.\n";

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

bool Read(const char* path, Picture& out) {
    png_image image;
    // libpng's simplified API expects a zeroed structure with the version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "orvex-imagediff: cannot read %s: %s\n", path, image.message);
        return false;
    }
    // Palette, grey and 16-bit images are converted to 8-bit RGBA as well, so both files compare
    // alike. The format has to be set before PNG_IMAGE_SIZE, which computes the buffer size from
    // it.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // The row stride 0 asks for rows without gaps, which the offsets in main rely on.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "orvex-imagediff: cannot decode %s: %s\n", path, image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int tolerance = 2;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--tolerance" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // `end` stops at the first character that is not part of the number, so "3x" is
            // refused; a value too large for long saturates and fails the range test.
            if (*end != '\0' || value < 0 || value > 255) {
                std::fprintf(stderr, "orvex-imagediff: the tolerance must be 0 to 255\n");
                return 2;
            }
            tolerance = static_cast<int>(value);
            continue;
        }
        files.push_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Picture a, b;
    if (!Read(files[0], a) || !Read(files[1], b)) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "orvex-imagediff: %s is %ux%u, %s is %ux%u\n", files[0], a.width,
                     a.height, files[1], b.width, b.height);
        return 2;
    }
    int largest = 0;
    unsigned long over = 0;
    // The box starts inside out, so the first pixel over the tolerance sets all four sides.
    unsigned x0 = a.width, y0 = a.height, x1 = 0, y1 = 0;
    for (unsigned y = 0; y < a.height; ++y) {
        for (unsigned x = 0; x < a.width; ++x) {
            // Widened before multiplying, so that the offset in a large image does not wrap at 32
            // bits. In a picture 100 wide, pixel (5, 2) starts at byte (2 * 100 + 5) * 4 = 820.
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4;
            int worst = 0;
            // Alpha counts like the colours, and a pixel counts once: (10, 20, 30, 255) against
            // (12, 15, 30, 255) gives differences 2, 5, 0 and 0, so `worst` is 5.
            for (std::size_t c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int{a.rgba[at + c]} - int{b.rgba[at + c]}));
            largest = std::max(largest, worst);
            // A difference equal to the tolerance still passes, though it has already counted
            // towards `largest`.
            if (worst <= tolerance) continue;
            ++over;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    std::printf("%s: largest difference %d/255, %lu of %lu pixels over %d", files[1], largest, over,
                static_cast<unsigned long>(a.width) * a.height, tolerance);
    if (over) std::printf(", within x %u..%u, y %u..%u", x0, x1, y0, y1);
    std::printf("\n");
    return over ? 1 : 0;
}
