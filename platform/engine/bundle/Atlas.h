#pragma once
// A sprite atlas: one packed texture page and named rectangles on it. Text form of the asset
// (made by orvex-pack from a folder of PNG files):
//   orvex-atlas 1
//   page <width> <height>
//   sprite <name> <x> <y> <w> <h> [<left> <right> <top> <bottom>]
// followed by one line "png <byte count>" and the page's PNG bytes. Rectangles are in page
// pixels, x from the left and y from the top; the optional borders are the nine-slice insets.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/bundle/Asset.h"
#include "platform/engine/bundle/Texture.h"

namespace engine {

struct AtlasSprite {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
    int borderLeft = 0, borderRight = 0, borderTop = 0, borderBottom = 0;
    bool operator==(const AtlasSprite&) const = default;
};

class Atlas : public Asset {
public:
    static constexpr AssetType kType = AssetType::Atlas;
    static constexpr std::size_t kMaxSprites = 65536;

    Atlas(std::string name, std::shared_ptr<Texture> page,
          std::map<std::string, AtlasSprite> sprites)
        : Asset(std::move(name), AssetType::Atlas),
          m_page(std::move(page)),
          m_sprites(std::move(sprites)) {}

    // Decodes the text form above. Throws BundleError naming `source` (and the line) for
    // anything malformed: a repeated name, a missing or damaged page. A sprite that does not fit
    // its page (outside it, or borders wider than itself) is left out with a warning naming the
    // line, so that an atlas packed before the packer refused such sprites still loads.
    static std::shared_ptr<Atlas> Decode(std::string name, std::string_view bytes,
                                         const std::string& source);
    // The text form of a page and its sprites (sprites in name order), for the packer. Throws
    // BundleError naming the first sprite that does not fit the page.
    static std::string Encode(const std::string& pagePng, int pageWidth, int pageHeight,
                              const std::map<std::string, AtlasSprite>& sprites);
    // Why a sprite of these (non-negative) values does not fit a page of `pageWidth` x
    // `pageHeight`: "lies outside the page" or "has borders wider than itself"; empty when it
    // fits. Exact for any values: nothing is added that could overflow.
    static std::string_view Misfit(long long x, long long y, long long width, long long height,
                                   const long long borders[4], long long pageWidth,
                                   long long pageHeight);

    const std::shared_ptr<Texture>& Page() const { return m_page; }
    // The named sprite, or null.
    const AtlasSprite* Find(std::string_view spriteName) const {
        auto it = m_sprites.find(std::string(spriteName));
        return it == m_sprites.end() ? nullptr : &it->second;
    }
    const std::map<std::string, AtlasSprite>& Sprites() const { return m_sprites; }

private:
    std::shared_ptr<Texture> m_page;
    std::map<std::string, AtlasSprite> m_sprites;
};

}  // namespace engine
