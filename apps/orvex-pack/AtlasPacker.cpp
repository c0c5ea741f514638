/*
 * Turns a list of PNG files into one encoded atlas: a shared page of pixels and the rectangle and
 * borders of each sprite. The images are sorted and decoded, and their padded sizes go to a
 * rectangle packer that tries growing pages until all of them fit. The pixels are then copied into
 * place, the borders file is applied if there is one, and the page is encoded as PNG. Each
 * rectangle carries the index of its image as its id, which links it to the decoded texture and
 * the sprite name.
 */
#include "apps/orvex-pack/AtlasPacker.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/WholeFile.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/Texture.h"

namespace orvex_pack {

namespace fs = std::filesystem;

namespace {

// Transparent pixels between sprites, so that filtering at a sprite's edge never picks up its
// neighbour.
constexpr int kPadding = 2;
constexpr int kMaxPage = 4096;

std::string ReadBytes(const fs::path& file) {
    try {
        return engine::ReadWholeFile(file);
    } catch (const engine::FileReadError& e) {
        throw PackError(e.what());
    }
}

std::string EncodePng(int w, int h, const std::vector<std::uint8_t>& rgba, const fs::path& folder) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call has no buffer and only reports the size needed.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr))
        throw PackError(folder.string() + ": cannot encode the atlas page");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
        throw PackError(folder.string() + ": cannot encode the atlas page");
    out.resize(size);
    return out;
}

// Places every rectangle on the smallest page (powers of two, growing the width first) that
// holds them all; false when even the largest page does not.
bool Place(std::vector<stbrp_rect>& rects, int& pageW, int& pageH) {
    // A page smaller than the total area can never work, so the search starts above it. Two
    // rectangles of 102 x 52 cover 10608 pixels: 128 x 64 is too small, so the first page tried is
    // 128 x 128.
    long long area = 0;
    for (const auto& r : rects) area += static_cast<long long>(r.w) * r.h;
    pageW = pageH = 1;
    while (static_cast<long long>(pageW) * pageH < area) (pageW <= pageH ? pageW : pageH) *= 2;
    while (pageW <= kMaxPage && pageH <= kMaxPage) {
        // With one node per pixel of width the packer need not round the rectangles' widths.
        std::vector<stbrp_node> nodes(static_cast<std::size_t>(pageW));
        stbrp_context context;
        stbrp_init_target(&context, pageW, pageH, nodes.data(), static_cast<int>(nodes.size()));
        // A nonzero result means that every rectangle was placed; positions from a failed try are
        // overwritten by the next.
        if (stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) return true;
        (pageW <= pageH ? pageW : pageH) *= 2;
    }
    return false;
}

}  // namespace

std::string PackAtlas(const fs::path& folder, std::vector<std::pair<std::string, fs::path>> images,
                      const fs::path& borders) {
    // Sorting makes the result independent of the caller's order and brings repeated names next to
    // each other for the check below.
    std::sort(images.begin(), images.end());
    std::vector<std::shared_ptr<engine::Texture>> decoded;
    std::vector<stbrp_rect> rects;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto& [name, file] = images[i];
        // The borders file separates its fields by white space, so a name with a space could not
        // be written there.
        if (name.empty() || name.find_first_of(" \t") != std::string::npos)
            throw PackError(file.string() + ": sprite names may not be empty or hold spaces");
        if (i > 0 && images[i - 1].first == name)
            throw PackError(file.string() + ": a second sprite named " + name);
        try {
            decoded.push_back(engine::Texture::DecodePng(name, ReadBytes(file), file.string()));
        } catch (const engine::BundleError& e) {
            throw PackError(e.what());
        }
        stbrp_rect r{};
        r.id = static_cast<int>(i);
        // The padding goes to the right and bottom: a 100 x 50 image asks for 102 x 52, while its
        // sprite keeps 100 x 50.
        r.w = static_cast<stbrp_coord>(decoded.back()->Width() + kPadding);
        r.h = static_cast<stbrp_coord>(decoded.back()->Height() + kPadding);
        rects.push_back(r);
    }
    if (images.empty()) throw PackError(folder.string() + ": an atlas folder without images");
    int pageW = 0, pageH = 0;
    if (!Place(rects, pageW, pageH))
        throw PackError(folder.string() + ": the images do not fit a page of " +
                        std::to_string(kMaxPage) + " x " + std::to_string(kMaxPage));

    // Zero-filled, so padding and unused space are transparent.
    std::vector<std::uint8_t> page(static_cast<std::size_t>(pageW) * pageH * 4, 0);
    std::map<std::string, engine::AtlasSprite> sprites;
    for (const stbrp_rect& r : rects) {
        const auto& texture = *decoded[static_cast<std::size_t>(r.id)];
        const int w = static_cast<int>(texture.Width()), h = static_cast<int>(texture.Height());
        for (int row = 0; row < h; ++row)
            std::memcpy(&page[(static_cast<std::size_t>(r.y + row) * pageW + r.x) * 4],
                        &texture.Pixels()[static_cast<std::size_t>(row) * w * 4],
                        static_cast<std::size_t>(w) * 4);
        const std::string& name = images[static_cast<std::size_t>(r.id)].first;
        sprites.emplace(name, engine::AtlasSprite{name, r.x, r.y, w, h});
    }

    if (!borders.empty()) {
        std::istringstream lines(ReadBytes(borders));
        std::string line;
        int lineNo = 0;
        while (std::getline(lines, line)) {
            ++lineNo;
            // Without this, an empty line of a file with CRLF ends would not count as blank.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
            std::istringstream words(line);
            std::string name;
            int l = -1, rt = -1, t = -1, b = -1;
            std::string extra;
            const std::string where = borders.string() + ":" + std::to_string(lineNo) + ": ";
            // A sixth word makes the second extraction succeed, so a line with too many fields is
            // refused too.
            if (!(words >> name >> l >> rt >> t >> b) || (words >> extra) || l < 0 || rt < 0 ||
                t < 0 || b < 0)
                throw PackError(where + "expected <name> <left> <right> <top> <bottom>");
            auto it = sprites.find(name);
            if (it == sprites.end()) throw PackError(where + "no sprite named " + name);
            engine::AtlasSprite& s = it->second;
            // Compared without adding: two borders near the int limit would overflow.
            if (l > s.width || rt > s.width - l || t > s.height || b > s.height - t)
                throw PackError(where + "borders wider than the sprite " + name);
            // For a sprite 100 wide, a left border of 60 leaves at most 40 for the right one. A
            // second line for the same sprite replaces the first.
            s.borderLeft = l, s.borderRight = rt, s.borderTop = t, s.borderBottom = b;
        }
    }
    try {
        return engine::Atlas::Encode(EncodePng(pageW, pageH, page, folder), pageW, pageH, sprites);
    } catch (const engine::BundleError& e) {
        throw PackError(folder.string() + ": " + e.what());
    }
}

}  // namespace orvex_pack
