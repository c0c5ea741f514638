/*
 * Draws a rectangle of a texture over a widget as one quad, a cut quad, a pie of triangles or nine
 * slices. Fill asks the virtual GetRegion for the texture, source rectangle and borders, then
 * chooses the shape from the type and fill settings; the subclasses differ in where that region
 * comes from. The setters return early on an equal value and otherwise call Touch. Sprite's cached
 * atlas lookup is tied to Revision, so a new setter that affects the lookup has to call Touch as
 * well.
 */
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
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
    // A NaN passes both comparisons above unchanged and is caught here because it is unequal to
    // itself. If it were stored, the equality test below would fail on each later call.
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

void BasicSprite::SetFillOrigin(int value) {
    // FillRadial uses this value as an index into tables of four entries, so the range has to hold
    // before it is stored.
    value = std::clamp(value, 0, 3);
    if (value == m_fillOrigin) return;
    m_fillOrigin = value;
    Touch();
}

void BasicSprite::SetFillClockwise(bool value) {
    if (value == m_fillClockwise) return;
    m_fillClockwise = value;
    Touch();
}

namespace {

// Where the ray from `from` at `degrees` (anticlockwise from +x, y up) leaves the rectangle
// `r`, which holds `from`.
engine::Vector2 Exit(const LocalRect& r, engine::Vector2 from, double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    double dx = std::cos(a), dy = std::sin(a);
    // cos(90 degrees) is not quite 0: from a point on the right edge it would leave at once.
    if (std::fabs(dx) < 1e-9) dx = 0;
    if (std::fabs(dy) < 1e-9) dy = 0;
    double t = std::numeric_limits<double>::infinity();
    // Only the sides the ray heads for are measured, and the nearest one wins. From the centre of
    // a 100 by 50 rectangle at 45 degrees the right side is 50 / 0.707 = 70.7 away and the top 25
    // / 0.707 = 35.4, so the ray leaves through the top, 25 to the right of the centre.
    if (dx > 0) t = std::min(t, (r.xMax - from.x) / dx);
    if (dx < 0) t = std::min(t, (r.xMin - from.x) / dx);
    if (dy > 0) t = std::min(t, (r.yMax - from.y) / dy);
    if (dy < 0) t = std::min(t, (r.yMin - from.y) / dy);
    // With no side ahead, or one that rounding puts just behind, the result is the starting point
    // itself.
    if (!std::isfinite(t) || t < 0) t = 0;
    return {static_cast<float>(from.x + dx * t), static_cast<float>(from.y + dy * t)};
}

}  // namespace

// Cuts the pie out of the full picture: it finds the range of angles to show, splits it at the
// sprite's corners and draws a fan of triangles from the centre to the rim. Texture coordinates
// follow from each point's position, so the image stays in place while the amount changes.
void BasicSprite::FillRadial(Painter& painter, const Region& region) const {
    const LocalRect r = LocalBounds();
    const float w = r.Width(), h = r.Height();
    // A missing texture counts as size 0, and the return below then protects the divisions by tw
    // and th.
    const auto tw = static_cast<float>(region.texture ? region.texture->Width() : 0);
    const auto th = static_cast<float>(region.texture ? region.texture->Height() : 0);
    if (m_fillAmount <= 0 || w <= 0 || h <= 0 || tw <= 0 || th <= 0) return;
    const float cx = (r.xMin + r.xMax) / 2, cy = (r.yMin + r.yMax) / 2;
    const auto o = static_cast<std::size_t>(m_fillOrigin);
    // The pie's centre, the direction into the sprite from it (anticlockwise from +x, in
    // degrees), and the half of the angle it spans either side of that direction. A full circle
    // has no inward direction: it starts straight at its origin's side.
    engine::Vector2 centre;
    double inward = 0, half = 0, span = 360;
    switch (m_fillDirection) {
        case SpriteFill::Radial90: {
            const engine::Vector2 corners[4] = {
                {r.xMin, r.yMin}, {r.xMin, r.yMax}, {r.xMax, r.yMax}, {r.xMax, r.yMin}};
            // Same order as the corners above: from the bottom left corner the sprite's inside
            // lies at 45 degrees, from the top left at -45, and so on. The two tables must be
            // changed together.
            static constexpr double kInward[4] = {45, -45, -135, 135};
            centre = corners[o];
            inward = kInward[o];
            half = 45;
            span = 90;
            break;
        }
        case SpriteFill::Radial180: {
            const engine::Vector2 middles[4] = {
                {cx, r.yMin}, {r.xMin, cy}, {cx, r.yMax}, {r.xMax, cy}};
            static constexpr double kInward[4] = {90, 0, -90, 180};
            centre = middles[o];
            inward = kInward[o];
            half = 90;
            span = 180;
            break;
        }
        default: {
            // Down, left, up and right as angles. half stays 0 here, so both directions of sweep
            // begin exactly at this angle.
            static constexpr double kStart[4] = {-90, 180, 90, 0};
            centre = {cx, cy};
            inward = kStart[o];
            break;
        }
    }
    // Clockwise on the screen is a falling angle here (local y points up).
    const double sweep = span * m_fillAmount;
    // from is the lower angle in either case; a clockwise pie is anchored at its upper end
    // instead. For Radial90 at the bottom left with amount 0.25 the sweep is 22.5 degrees:
    // clockwise covers 67.5 to 90, anticlockwise 0 to 22.5.
    const double from = m_fillClockwise ? inward + half - sweep : inward - half;
    const double to = from + sweep;

    // The pie's rim: where the two bounding rays leave the sprite and, between them, the sprite's
    // corners (a ray sweeping from one to the next stays on one edge).
    double angles[6];
    // The six slots are enough for the start, up to four corners and the end.
    int n = 0;
    angles[n++] = from;
    const engine::Vector2 rectCorners[4] = {
        {r.xMin, r.yMin}, {r.xMin, r.yMax}, {r.xMax, r.yMax}, {r.xMax, r.yMin}};
    for (const engine::Vector2& c : rectCorners) {
        const double dx = c.x - centre.x, dy = c.y - centre.y;
        if (std::fabs(dx) < 1e-4 && std::fabs(dy) < 1e-4) continue;  // the centre itself
        double a = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
        // Turns the corner's angle by whole circles into the first turn at or after from, so it
        // can be compared with to. With from = 170 a corner at -135 becomes 225.
        a += 360.0 * std::ceil((from - a) / 360.0);
        // A corner on the starting ray is already covered by from. Moved on by a full turn, it
        // fails the test against to and adds no empty triangle.
        if (a <= from + 1e-9) a += 360;
        if (a < to - 1e-9) angles[n++] = a;
    }
    // Slot 0 holds from, which is below the corners, so sorting begins behind it.
    for (int i = 2; i < n; ++i)  // at most four corners: an insertion sort
        for (int j = i; j > 1 && angles[j] < angles[j - 1]; --j)
            std::swap(angles[j], angles[j - 1]);
    angles[n++] = to;

    // Maps a local point to texture coordinates. The vertical part is measured from yMax because
    // source rows run down while local y points up. With a source x of 32, a width of 64 and a
    // texture 256 wide, the sprite's middle gets (32 + 32) / 256 = 0.25.
    auto corner = [&](engine::Vector2 p) {
        return Painter::LocalVertex{p.x, p.y,
                                    (region.source.x + (p.x - r.xMin) / w * region.source.w) / tw,
                                    (region.source.y + (r.yMax - p.y) / h * region.source.h) / th};
    };
    // Six angles bound at most five triangles of three vertices each.
    std::array<Painter::LocalVertex, 15> triangles;
    std::size_t count = 0;
    engine::Vector2 previous = Exit(r, centre, angles[0]);
    for (int i = 1; i < n; ++i) {
        const engine::Vector2 next = Exit(r, centre, angles[i]);
        triangles[count++] = corner(centre);
        triangles[count++] = corner(previous);
        triangles[count++] = corner(next);
        previous = next;
    }
    painter.Triangles({triangles.data(), count}, region.texture, color());
}

void BasicSprite::Fill(Painter& painter) const {
    Region region;
    if (!GetRegion(region)) return;
    const LocalRect r = LocalBounds();
    const display::Rect& s = region.source;
    // Relies on the order of SpriteFill: the radial values come last, so a new straight fill must
    // be declared before Radial90.
    if (m_type == SpriteType::Filled && m_fillDirection >= SpriteFill::Radial90) {
        // A full pie is the whole rectangle, so one quad replaces the triangles.
        if (m_fillAmount >= 1)
            painter.Textured(r, region.texture, s, color());
        else
            FillRadial(painter, region);
        return;
    }
    if (m_type == SpriteType::Filled) {
        LocalRect d = r;
        display::Rect src = s;
        if (m_fillDirection == SpriteFill::Horizontal) {
            // Widget and source are cut by the same share, so the picture is cropped rather than
            // squeezed. For a width of 200 and an amount of 0.25, 50 units show the left quarter
            // of the source, or the right quarter when inverted.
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
        // An amount of 0 leaves an empty source, and nothing is drawn.
        if (src.w > 0 && src.h > 0) painter.Textured(d, region.texture, src, color());
        return;
    }
    // Filled sprites have returned by now. A sliced sprite without borders is simply stretched,
    // which is also how a sliced TextureWidget ends up, since its GetRegion leaves the borders at
    // 0.
    if (m_type == SpriteType::Simple ||
        (region.left == 0 && region.right == 0 && region.top == 0 && region.bottom == 0)) {
        painter.Textured(r, region.texture, s, color());
        return;
    }
    // Nine slices. Borders that do not fit the widget shrink in proportion.
    float l = region.left, rt = region.right, t = region.top, b = region.bottom;
    if (l + rt > r.Width()) {
        // Borders of 20 and 20 in a width of 30 give k = 0.75, so each becomes 15 and the middle
        // column has no width.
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
    // The source is cut at the unscaled borders, so a shrunken border still shows all of its art.
    const float sx[4] = {s.x, s.x + region.left, s.x + s.w - region.right, s.x + s.w};
    const float sy[4] = {s.y, s.y + region.top, s.y + s.h - region.bottom, s.y + s.h};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !fillCenter) continue;
            const display::Rect src{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
            // A border of 0 gives its row or column no source pixels, and its cells are skipped.
            if (src.w <= 0 || src.h <= 0) continue;
            // dy falls as the row number rises, so the lower edge of the cell is dy[row + 1].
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
    m_fillOrigin = other.m_fillOrigin;
    m_fillClockwise = other.m_fillClockwise;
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
    // Only a hit is reused. A missing name is searched for again on each call, since m_found is
    // then null.
    if (m_looked && m_foundAt == Revision() && m_found) return m_found;
    m_found = m_atlas->Find(m_spriteName);
    m_foundAt = Revision();
    m_looked = true;
    if (m_found) return m_found;
    // Once per atlas and name: a screen redrawn every frame must not flood the log.
    static std::set<std::pair<std::string, std::string>> warned;
    if (warned.emplace(m_atlas->Name(), m_spriteName).second)
        engine::Log::Warning("sprite " + m_spriteName + " is not in atlas " + m_atlas->Name());
    return nullptr;
}

void Sprite::MakePixelPerfect() {
    const engine::AtlasSprite* s = GetAtlasSprite();
    if (!s) return;
    // A sliced widget can only grow here: with borders of 12 and 12 a width of 10 becomes 24,
    // while a width of 100 stays.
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

// Returns false without an atlas, without a name or when the name is not found, and Fill then
// draws nothing.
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
    // Fractions become pixels, the unit Fill expects. For a 256 by 128 texture, a uvRect of 0.5,
    // 0, 0.5, 1 selects x 128, y 0, width 128 and height 128.
    out.source = {uvRect.x * w, uvRect.y * h, uvRect.w * w, uvRect.h * h};
    return true;
}

void TextureWidget::CopyFrom(const TextureWidget& other) {
    CopyBasicSpriteState(other);
    m_texture = other.m_texture;
    uvRect = other.uvRect;
}

}  // namespace ui
