/*
 * Turns the text form of an atlas into a page texture with named rectangles, and writes that form
 * back. Decode walks the bytes with one shared position, so once the png line is read the position
 * stands at the first image byte. The order of lines matters, because a sprite can only be checked
 * once the page size is known. Both directions judge sprites by Misfit, but Decode skips one that
 * fails while Encode throws.
 */
#include "platform/engine/bundle/Atlas.h"

#include <charconv>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

// Splits on spaces only, and a run of them counts as one: "page  64 32" gives three words. A tab
// or carriage return stays inside its word. The views point into the line's bytes and must not
// outlive them.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The whole word must be a number that fits: "12px" and an out-of-range value both fail. "-3"
// passes, so callers check the sign themselves.
bool ToInt(std::string_view s, long long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// start + length <= limit, for non-negative values, without computing the sum.
bool Within(long long start, long long length, long long limit) {
    return start <= limit && length <= limit - start;
}

}  // namespace

std::string_view Atlas::Misfit(long long x, long long y, long long width, long long height,
                               const long long borders[4], long long pageWidth,
                               long long pageHeight) {
    // Touching the page edge is allowed: on a page 64 wide, x 60 with width 4 fits and width 5
    // does not.
    if (width <= 0 || height <= 0 || !Within(x, width, pageWidth) || !Within(y, height, pageHeight))
        return "lies outside the page";
    // Opposite borders may meet but not overlap: for width 10, left 6 and right 4 pass, left 6 and
    // right 5 fail.
    if (!Within(borders[0], borders[1], width) || !Within(borders[2], borders[3], height))
        return "has borders wider than itself";
    return {};
}

std::shared_ptr<Atlas> Atlas::Decode(std::string name, std::string_view bytes,
                                     const std::string& source) {
    int lineNo = 0;
    // Builds the error without throwing it; lineNo is captured by reference, so the message names
    // the line read last.
    auto fail = [&](const std::string& reason) { return TextParseError(source, lineNo, reason); };
    std::size_t pos = 0;
    auto nextLine = [&](std::string_view& line) {
        if (pos >= bytes.size()) return false;
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != "orvex-atlas 1") throw fail("not an atlas (header expected)");
    // -1 means that no page line has been read yet; the sprite and png branches test for it.
    long long pageW = -1, pageH = -1;
    std::map<std::string, AtlasSprite> sprites;
    while (nextLine(line)) {
        auto w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "page") {
            if (w.size() != 3 || !ToInt(w[1], pageW) || !ToInt(w[2], pageH) || pageW <= 0 ||
                pageH <= 0 || pageW > Texture::kMaxDimension || pageH > Texture::kMaxDimension)
                throw fail("bad page line");
        } else if (w[0] == "sprite") {
            if (pageW < 0) throw fail("sprite before the page line");
            // Six words are a sprite without borders, ten one with all four. "sprite a 0 0 16 16"
            // fills v[0] to v[3] and leaves the borders v[4] to v[7] at zero.
            if (w.size() != 6 && w.size() != 10) throw fail("bad sprite line");
            long long v[8] = {};
            for (std::size_t k = 2; k < w.size(); ++k)
                if (!ToInt(w[k], v[k - 2]) || v[k - 2] < 0) throw fail("bad sprite line");
            // A sprite skipped here neither counts towards kMaxSprites nor takes its name, so a
            // later fitting sprite of the same name is accepted.
            if (const std::string_view misfit = Misfit(v[0], v[1], v[2], v[3], v + 4, pageW, pageH);
                !misfit.empty()) {
                Log::Warning(source + ":" + std::to_string(lineNo) + ": sprite " +
                             std::string(w[1]) + " " + std::string(misfit) + "; it is left out");
                continue;
            }
            if (sprites.size() >= kMaxSprites) throw fail("too many sprites");
            // The narrowing loses nothing: Misfit has bounded the rectangle by the page and the
            // borders by the rectangle.
            AtlasSprite s{std::string(w[1]),      static_cast<int>(v[0]), static_cast<int>(v[1]),
                          static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]),
                          static_cast<int>(v[5]), static_cast<int>(v[6]), static_cast<int>(v[7])};
            if (!sprites.emplace(s.name, s).second) throw fail("sprite " + s.name + " repeated");
        } else if (w[0] == "png") {
            long long size = -1;
            if (w.size() != 2 || !ToInt(w[1], size) || size < 0 ||
                static_cast<std::size_t>(size) != bytes.size() - std::min(pos, bytes.size()))
                throw fail("bad png line (the page must follow it to the end)");
            if (pageW < 0) throw fail("no page line");
            auto page = Texture::DecodePng(name, bytes.substr(pos), source);
            // Sprites were checked against the page line, so an image of another size could leave
            // rectangles outside the real pixels.
            if (static_cast<long long>(page->Width()) != pageW ||
                static_cast<long long>(page->Height()) != pageH)
                throw fail("the page image is not the size the page line gives");
            return std::make_shared<Atlas>(std::move(name), std::move(page), std::move(sprites));
        } else {
            throw fail("unknown line " + std::string(w[0]));
        }
    }
    throw fail("the page image is missing");
}

std::string Atlas::Encode(const std::string& pagePng, int pageWidth, int pageHeight,
                          const std::map<std::string, AtlasSprite>& sprites) {
    std::string out = "orvex-atlas 1\npage " + std::to_string(pageWidth) + " " +
                      std::to_string(pageHeight) + "\n";
    for (const auto& [name, s] : sprites) {
        // The order left, right, top, bottom is the one Misfit expects and the one the sprite line
        // uses.
        const long long borders[4] = {s.borderLeft, s.borderRight, s.borderTop, s.borderBottom};
        // Misfit needs non-negative values: x -5 with width 10 would pass on a page 8 wide, since
        // 10 <= 8 + 5.
        const bool negative = s.x < 0 || s.y < 0 || s.borderLeft < 0 || s.borderRight < 0 ||
                              s.borderTop < 0 || s.borderBottom < 0;
        const std::string_view misfit =
            negative ? std::string_view("lies outside the page")
                     : Misfit(s.x, s.y, s.width, s.height, borders, pageWidth, pageHeight);
        if (!misfit.empty()) throw BundleError("sprite " + name + " " + std::string(misfit));
        out += "sprite " + name + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " " +
               std::to_string(s.width) + " " + std::to_string(s.height);
        // One non-zero border writes all four, because Decode takes either none or four.
        if (s.borderLeft || s.borderRight || s.borderTop || s.borderBottom)
            out += " " + std::to_string(s.borderLeft) + " " + std::to_string(s.borderRight) + " " +
                   std::to_string(s.borderTop) + " " + std::to_string(s.borderBottom);
        out += "\n";
    }
    // Nothing may follow the image, since Decode requires this count to equal all the bytes left.
    out += "png " + std::to_string(pagePng.size()) + "\n";
    out += pagePng;
    return out;
}

}  // namespace engine
