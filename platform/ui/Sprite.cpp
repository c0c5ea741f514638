#include "platform/ui/Sprite.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/ui/Painter.h"

namespace ui {

void BasicSprite::SetType(SpriteType value) {
    if (value == m_type) return;
    m_type = value;
    Touch();
}

void BasicSprite::SetFillDirection(SpriteFill value) {
    if (value == m_fillDirection) return;
    m_fillDirection = value;
    Touch();
}

void BasicSprite::SetFillAmount(float value) {
    value = value < 0 ? 0 : (value > 1 ? 1 : value);
    if (!(value == value)) value = 0;
    if (value == m_fillAmount) return;
    m_fillAmount = value;
    Touch();
}

void BasicSprite::SetInvert(bool value) {
    if (value == m_invert) return;
    m_invert = value;
    Touch();
}

void BasicSprite::Fill(Painter& painter) const {
    Region region;
    if (!GetRegion(region)) return;
    const LocalRect r = LocalBounds();
    const display::Rect& s = region.source;
    if (m_type == SpriteType::Filled) {
        LocalRect d = r;
        display::Rect src = s;
        if (m_fillDirection == SpriteFill::Horizontal) {
            const float shown = r.Width() * m_fillAmount;
            src.w = s.w * m_fillAmount;
            if (m_invert) {
                d.xMin = r.xMax - shown;
                src.x = s.x + s.w - src.w;
            } else {
                d.xMax = r.xMin + shown;
            }
        } else {
            // Source rows run from the top; a fill from the bottom keeps the lower rows.
            const float shown = r.Height() * m_fillAmount;
            src.h = s.h * m_fillAmount;
            if (m_invert) {
                d.yMin = r.yMax - shown;
            } else {
                d.yMax = r.yMin + shown;
                src.y = s.y + s.h - src.h;
            }
        }
        if (src.w > 0 && src.h > 0) painter.Textured(d, region.texture, src, color());
        return;
    }
    if (m_type == SpriteType::Simple ||
        (region.left == 0 && region.right == 0 && region.top == 0 && region.bottom == 0)) {
        painter.Textured(r, region.texture, s, color());
        return;
    }
    // Nine slices. Borders that do not fit the widget shrink in proportion.
    float l = region.left, rt = region.right, t = region.top, b = region.bottom;
    if (l + rt > r.Width()) {
        const float k = r.Width() / (l + rt);
        l *= k;
        rt *= k;
    }
    if (t + b > r.Height()) {
        const float k = r.Height() / (t + b);
        t *= k;
        b *= k;
    }
    const float dx[4] = {r.xMin, r.xMin + l, r.xMax - rt, r.xMax};
    const float dy[4] = {r.yMax, r.yMax - t, r.yMin + b, r.yMin};  // top to bottom
    const float sx[4] = {s.x, s.x + region.left, s.x + s.w - region.right, s.x + s.w};
    const float sy[4] = {s.y, s.y + region.top, s.y + s.h - region.bottom, s.y + s.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !fillCenter) continue;
            const display::Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            if (src.w <= 0 || src.h <= 0) continue;
            painter.Textured({dx[col], dy[row + 1], dx[col + 1], dy[row]}, region.texture, src,
                             color());
        }
}

void BasicSprite::CopyBasicSpriteState(const BasicSprite& other) {
    CopyWidgetState(other);
    m_type = other.m_type;
    m_fillDirection = other.m_fillDirection;
    m_fillAmount = other.m_fillAmount;
    m_invert = other.m_invert;
    fillCenter = other.fillCenter;
}

void Sprite::SetAtlas(std::shared_ptr<const engine::Atlas> atlas) {
    if (atlas == m_atlas) return;
    m_atlas = std::move(atlas);
    Touch();
}

void Sprite::SetSpriteName(std::string name) {
    if (name == m_spriteName) return;
    m_spriteName = std::move(name);
    Touch();
}

const engine::AtlasSprite* Sprite::GetAtlasSprite() const {
    if (!m_atlas || m_spriteName.empty()) return nullptr;
    if (const engine::AtlasSprite* s = m_atlas->Find(m_spriteName)) return s;
    // Once per atlas and name: a screen redrawn every frame must not flood the log.
    static std::set<std::pair<std::string, std::string>> warned;
    if (warned.emplace(m_atlas->Name(), m_spriteName).second)
        engine::Log::Warning("sprite " + m_spriteName + " is not in atlas " + m_atlas->Name());
    return nullptr;
}

void Sprite::MakePixelPerfect() {
    const engine::AtlasSprite* s = GetAtlasSprite();
    if (!s) return;
    if (type() == SpriteType::Sliced) {
        SetDimensions(std::max(width(), s->borderLeft + s->borderRight),
                      std::max(height(), s->borderTop + s->borderBottom));
        return;
    }
    SetDimensions(s->width, s->height);
}

std::shared_ptr<const engine::Texture> Sprite::mainTexture() const {
    return m_atlas ? m_atlas->Page() : nullptr;
}

bool Sprite::GetRegion(Region& out) const {
    const engine::AtlasSprite* s = GetAtlasSprite();
    if (!s) return false;
    out.texture = m_atlas->Page();
    out.source = {static_cast<float>(s->x), static_cast<float>(s->y), static_cast<float>(s->width),
                  static_cast<float>(s->height)};
    out.left = static_cast<float>(s->borderLeft);
    out.right = static_cast<float>(s->borderRight);
    out.top = static_cast<float>(s->borderTop);
    out.bottom = static_cast<float>(s->borderBottom);
    return true;
}

void Sprite::CopyFrom(const Sprite& other) {
    CopyBasicSpriteState(other);
    m_atlas = other.m_atlas;
    m_spriteName = other.m_spriteName;
}

void TextureWidget::SetMainTexture(std::shared_ptr<const engine::Texture> texture) {
    if (texture == m_texture) return;
    m_texture = std::move(texture);
    Touch();
}

void TextureWidget::MakePixelPerfect() {
    if (m_texture)
        SetDimensions(static_cast<int>(m_texture->Width()), static_cast<int>(m_texture->Height()));
}

bool TextureWidget::GetRegion(Region& out) const {
    if (!m_texture || m_texture->Width() == 0 || m_texture->Height() == 0) return false;
    const float w = static_cast<float>(m_texture->Width()),
                h = static_cast<float>(m_texture->Height());
    out.texture = m_texture;
    out.source = {uvRect.x * w, uvRect.y * h, uvRect.w * w, uvRect.h * h};
    return true;
}

void TextureWidget::CopyFrom(const TextureWidget& other) {
    CopyBasicSpriteState(other);
    m_texture = other.m_texture;
    uvRect = other.uvRect;
}

}  // namespace ui
