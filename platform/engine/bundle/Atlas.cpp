/*
 * Reads and writes an atlas as one byte string: a text header of page and sprite lines, followed
 * by the raw PNG of the page. Decode walks the lines with a shared position, checks each sprite
 * against the page size read before it, and ends at the png line, where the rest of the bytes
 * become the texture. Encode writes the same layout but checks nothing, so bad input shows up only
 * when decoded.
 */
#include "platform/engine/bundle/Atlas.h"

#include <charconv>
#include <vector>

#include "platform/engine/bundle/BundleError.h"

namespace engine {

namespace {

// Splits at runs of spaces only; a tab or carriage return stays part of a word. The words are
// views into the line's storage and must not outlive it.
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

// The whole word must be a number: "12x" stops early and fails the end test, and an empty or
// out-of-range word fails through ec.
bool ToInt(std::string_view s, long long& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::shared_ptr<Atlas> Atlas::Decode(std::string name, std::string_view bytes,
                                     const std::string& source) {
    int lineNo = 0;
    // Captures lineNo by reference, so each error carries the number of the line read last.
    auto fail = [&](const std::string& reason) { return TextParseError(source, lineNo, reason); };
    std::size_t pos = 0;
    auto nextLine = [&](std::string_view& line) {
        if (pos >= bytes.size()) return false;
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        line = bytes.substr(pos, end - pos);
        // Steps over the newline, which after the png line leaves pos at the first image byte.
        pos = end + 1;
        ++lineNo;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != "orvex-atlas 1") throw fail("not an atlas (header expected)");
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
            if (w.size() != 6 && w.size() != 10) throw fail("bad sprite line");
            // Words from the third on land here as x, y, width, height, then left, right, top and
            // bottom border. A six-word line leaves the last four at zero, meaning no borders.
            long long v[8] = {};
            for (std::size_t k = 2; k < w.size(); ++k)
                if (!ToInt(w[k], v[k - 2]) || v[k - 2] < 0) throw fail("bad sprite line");
            // Touching the page edge is allowed: on a page 64 wide, x 60 with width 4 fits, x 61
            // does not.
            if (v[2] <= 0 || v[3] <= 0 || v[0] + v[2] > pageW || v[1] + v[3] > pageH)
                throw fail("sprite " + std::string(w[1]) + " lies outside the page");
            // Opposite borders may meet but not overlap: a width of 10 takes 4 and 6, not 5 and 6.
            if (v[4] + v[5] > v[2] || v[6] + v[7] > v[3])
                throw fail("sprite " + std::string(w[1]) + " has borders wider than itself");
            if (sprites.size() >= kMaxSprites) throw fail("too many sprites");
            AtlasSprite s{std::string(w[1]),      static_cast<int>(v[0]), static_cast<int>(v[1]),
                          static_cast<int>(v[2]), static_cast<int>(v[3]), static_cast<int>(v[4]),
                          static_cast<int>(v[5]), static_cast<int>(v[6]), static_cast<int>(v[7])};
            if (!sprites.emplace(s.name, s).second) throw fail("sprite " + s.name + " repeated");
        } else if (w[0] == "png") {
            // The stated size must equal what is left exactly, so both a truncated image and
            // trailing bytes are refused.
            long long size = -1;
            if (w.size() != 2 || !ToInt(w[1], size) || size < 0 ||
                static_cast<std::size_t>(size) != bytes.size() - std::min(pos, bytes.size()))
                throw fail("bad png line (the page must follow it to the end)");
            if (pageW < 0) throw fail("no page line");
            auto page = Texture::DecodePng(name, bytes.substr(pos), source);
            // Sprites were checked against the page line, so their rectangles hold for the image
            // only if both sizes agree.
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
    // The map key is written as the name, not s.name. It must contain no space or newline, since
    // Decode splits on both. Map order makes the output the same for equal input.
    for (const auto& [name, s] : sprites) {
        out += "sprite " + name + " " + std::to_string(s.x) + " " + std::to_string(s.y) + " " +
               std::to_string(s.width) + " " + std::to_string(s.height);
        // One nonzero border writes all four, because Decode accepts only six or ten words.
        if (s.borderLeft || s.borderRight || s.borderTop || s.borderBottom)
            out += " " + std::to_string(s.borderLeft) + " " + std::to_string(s.borderRight) + " " +
                   std::to_string(s.borderTop) + " " + std::to_string(s.borderBottom);
        out += "\n";
    }
    out += "png " + std::to_string(pagePng.size()) + "\n";
    out += pagePng;
    return out;
}

}  // namespace engine
