#pragma once
// Sprites: a rectangle of a texture drawn over the widget, whole (simple), as nine slices whose
// borders keep their size while the middle stretches (sliced), or cut along one axis by a fill
// amount (filled: progress bars along an axis, pie-shaped cool-down dials). BasicSprite draws a
// texture region it is given; Sprite takes its region by name from an atlas. A sprite name that its
// atlas does not hold draws nothing and logs one warning per atlas and name.

#include <memory>
#include <string>

#include "platform/display/types/DrawList.h"
#include "platform/ui/Widget.h"

namespace engine {
class Atlas;
struct AtlasSprite;
class Texture;
}  // namespace engine

namespace ui {

enum class SpriteType { Simple, Sliced, Filled };
// How a filled sprite shows its fill amount: cut along one axis, or as a pie sweeping round a
// corner (Radial90), the middle of an edge (Radial180) or the centre (Radial360).
enum class SpriteFill { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class BasicSprite : public Widget {
public:
    SpriteType type() const { return m_type; }
    void SetType(SpriteType value);
    SpriteFill fillDirection() const { return m_fillDirection; }
    void SetFillDirection(SpriteFill value);
    // 0..1 (clamped): the shown part of a filled sprite.
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float value);
    // A filled sprite normally fills from the left (bottom); inverted from the right (top).
    // Radial fills ignore it.
    bool invert() const { return m_invert; }
    void SetInvert(bool value);
    // Where a radial fill turns round and starts, 0..3 (clamped). Radial90: the corner at its
    // centre, bottom left, top left, top right, bottom right. Radial180: the edge at whose middle
    // it turns, bottom, left, top, right. Radial360: the direction from the centre in which the
    // pie starts, down, left, up, right.
    int fillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int value);
    // Whether a radial fill sweeps clockwise (as seen on the screen) from its start.
    bool fillClockwise() const { return m_fillClockwise; }
    void SetFillClockwise(bool value);
    // Whether sliced sprites draw their middle.
    bool fillCenter = true;

    void Fill(Painter& painter) const override;

    void CopyBasicSpriteState(const BasicSprite& other);

    const char* TypeName() const override { return "BasicSprite"; }

protected:
    // The region to draw: texture, source rectangle in texture pixels (top left origin) and the
    // nine-slice borders (left, right, top, bottom). False when there is nothing to draw.
    struct Region {
        std::shared_ptr<const engine::Texture> texture;
        display::Rect source;
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    virtual bool GetRegion(Region& out) const = 0;

private:
    void FillRadial(Painter& painter, const Region& region) const;

    SpriteType m_type = SpriteType::Simple;
    SpriteFill m_fillDirection = SpriteFill::Horizontal;
    float m_fillAmount = 1;
    bool m_invert = false;
    int m_fillOrigin = 0;
    bool m_fillClockwise = true;
};

class Sprite : public BasicSprite {
public:
    const std::shared_ptr<const engine::Atlas>& atlas() const { return m_atlas; }
    void SetAtlas(std::shared_ptr<const engine::Atlas> atlas);
    const std::string& spriteName() const { return m_spriteName; }
    void SetSpriteName(std::string name);
    // The atlas's sprite of that name, or null (the warning is logged once per name).
    const engine::AtlasSprite* GetAtlasSprite() const;
    // Resizes the widget to the sprite's size in pixels (for a simple or filled sprite; a sliced
    // sprite keeps its size but never below its borders).
    void MakePixelPerfect();

    std::shared_ptr<const engine::Texture> mainTexture() const override;
    std::string MaterialKey() const override { return "sprite"; }

    void CopyFrom(const Sprite& other);

    const char* TypeName() const override { return "Sprite"; }

protected:
    bool GetRegion(Region& out) const override;

private:
    std::shared_ptr<const engine::Atlas> m_atlas;
    std::string m_spriteName;
    // The last lookup of the name in the atlas, valid while the revision it was made at holds
    // (every change of atlas or name moves it): a draw looks the sprite up every frame.
    mutable const engine::AtlasSprite* m_found = nullptr;
    mutable unsigned long long m_foundAt = 0;
    mutable bool m_looked = false;
};

// A widget that draws a whole texture (or a rectangle of it, uvRect in 0..1 with y from the top).
class TextureWidget : public BasicSprite {
public:
    const std::shared_ptr<const engine::Texture>& texture() const { return m_texture; }
    void SetMainTexture(std::shared_ptr<const engine::Texture> texture);
    display::Rect uvRect{0, 0, 1, 1};
    // Resizes to the texture's size in pixels.
    void MakePixelPerfect();

    std::shared_ptr<const engine::Texture> mainTexture() const override { return m_texture; }
    std::string MaterialKey() const override { return "texture"; }

    void CopyFrom(const TextureWidget& other);

    const char* TypeName() const override { return "Texture"; }

protected:
    bool GetRegion(Region& out) const override;

private:
    std::shared_ptr<const engine::Texture> m_texture;
};

}  // namespace ui
