/*
 * Cuts convex polygons along the lines where the fade changes slope and turns the pieces into
 * triangles whose vertex alpha carries the fade. Set stores the rectangle and works out the break
 * lines. Cut then slices a polygon into vertical strips, CutAlongY slices each strip into cells,
 * and Emit fades and triangulates each cell. Cut relies on the breaks of the last Set that left
 * the clip active, so call it only while Active() is true.
 */
#include "platform/display/SoftClip.h"

#include <algorithm>
#include <cmath>

namespace display {

namespace {

SoftVertex Lerp(const SoftVertex& p, const SoftVertex& q, float t) {
    auto mix = [t](float a, float b) { return a + (b - a) * t; };
    return {mix(p.x, q.x), mix(p.y, q.y), mix(p.u, q.u), mix(p.v, q.v),
            mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b), mix(p.a, q.a)};
}

Uint8 Channel(float c) {
    return static_cast<Uint8>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

void SoftClip::Set(const SDL_FRect& area, const Softness& softness) {
    m_area = area;
    m_soft = softness;
    m_active = softness.Any() && area.w > 0 && area.h > 0;
    // An inactive clip keeps the inner edges and breaks of an earlier Set; Touches and Alpha test
    // m_active before they use any of the fade values.
    if (!m_active) return;
    // A negative softness counts as a hard edge, here as in AxisBreaks and AxisAlpha.
    m_innerX0 = area.x + std::max(0.0f, softness.left);
    m_innerX1 = area.x + area.w - std::max(0.0f, softness.right);
    m_innerY0 = area.y + std::max(0.0f, softness.top);
    m_innerY1 = area.y + area.h - std::max(0.0f, softness.bottom);
    m_breaksX = AxisBreaks(area.x, area.x + area.w, softness.left, softness.right);
    m_breaksY = AxisBreaks(area.y, area.y + area.h, softness.top, softness.bottom);
}

// Returns two to four rising positions, first lo and last hi. For 0..100 with softness 10 and 20
// they are 0, 10, 80, 100. With 80 and 40 the fades overlap (rise 80, fall 60) and cross at 8000 /
// 120 = 66.7, where both are 0.83. A single fade longer than the whole span adds no inner break,
// as it is linear from lo to hi.
SoftClip::Breaks SoftClip::AxisBreaks(float lo, float hi, float softLo, float softHi) {
    Breaks b;
    b.at[b.n++] = lo;
    const float rise = softLo > 0 ? lo + softLo : lo;  // where the fade from lo reaches 1
    const float fall = softHi > 0 ? hi - softHi : hi;  // where the fade towards hi starts
    if (rise <= fall) {
        if (rise > lo) b.at[b.n++] = rise;
        if (fall < hi && fall > rise) b.at[b.n++] = fall;
    } else if (softLo > 0 && softHi > 0) {
        // The two fades meet before either reaches 1: the peak is where they cross.
        b.at[b.n++] = (lo * softHi + hi * softLo) / (softLo + softHi);
    }
    b.at[b.n++] = hi;
    return b;
}

float SoftClip::AxisAlpha(float p, float lo, float hi, float softLo, float softHi) {
    // A point exactly on a hard edge is still opaque. Without this, pieces cut at that edge would
    // get alpha 0 there and fade although no softness was asked for.
    if (p <= lo || p >= hi) return (p == lo && softLo <= 0) || (p == hi && softHi <= 0) ? 1 : 0;
    float a = 1;
    if (softLo > 0) a = std::min(a, (p - lo) / softLo);
    if (softHi > 0) a = std::min(a, (hi - p) / softHi);
    return a;
}

float SoftClip::Alpha(float x, float y) const {
    if (!m_active) {
        const bool inside =
            x >= m_area.x && x <= m_area.x + m_area.w && y >= m_area.y && y <= m_area.y + m_area.h;
        return inside ? 1 : 0;
    }
    return AxisAlpha(x, m_area.x, m_area.x + m_area.w, m_soft.left, m_soft.right) *
           AxisAlpha(y, m_area.y, m_area.y + m_area.h, m_soft.top, m_soft.bottom);
}

namespace {

// Splits a convex polygon by the line `axis` = c into the part below c and the part above it.
template <class Polygon>
void Split(const Polygon& in, bool alongX, float c, Polygon& below, Polygon& above) {
    // Both outputs are overwritten, so neither may be the input polygon.
    below.n = above.n = 0;
    for (int i = 0; i < in.n; ++i) {
        const SoftVertex& p = in.v[static_cast<std::size_t>(i)];
        const SoftVertex& q = in.v[static_cast<std::size_t>((i + 1) % in.n)];
        const float dp = (alongX ? p.x : p.y) - c, dq = (alongX ? q.x : q.y) - c;
        // A corner exactly on the line belongs to both halves. The crossing test below is strict,
        // so such a corner is not added a second time.
        if (dp <= 0) below.v[static_cast<std::size_t>(below.n++)] = p;
        if (dp >= 0) above.v[static_cast<std::size_t>(above.n++)] = p;
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
            // The distances have opposite signs, so the divisor cannot be zero. With p at 2, q at
            // 10 and c = 4, dp is -2 and dq is 6, giving t = 0.25 and a new corner at 4.
            const SoftVertex m = Lerp(p, q, dp / (dp - dq));
            below.v[static_cast<std::size_t>(below.n++)] = m;
            above.v[static_cast<std::size_t>(above.n++)] = m;
        }
    }
}

}  // namespace

void SoftClip::Cut(std::span<const SoftVertex> corners, std::vector<SDL_Vertex>& out) const {
    Polygon rest;
    // Corners past the eighth are ignored. Cutting a convex polygon adds at most one corner to a
    // half, so eight corners and up to four cuts on each axis stay within the 16 slots of Polygon.
    rest.n = static_cast<int>(std::min<std::size_t>(corners.size(), 8));
    std::copy_n(corners.begin(), rest.n, rest.v.begin());
    Polygon below, above;
    // Left of the rectangle is dropped; each later strip goes on to be cut along y.
    for (int i = 0; i < m_breaksX.n && rest.n >= 3; ++i) {
        Split(rest, true, m_breaksX.at[static_cast<std::size_t>(i)], below, above);
        if (i > 0 && below.n >= 3) CutAlongY(below, out);
        // After the last break, rest holds what lies beyond the right edge and is left undrawn.
        rest = above;
    }
}

void SoftClip::CutAlongY(const Polygon& strip, std::vector<SDL_Vertex>& out) const {
    Polygon rest = strip, below, above;
    for (int i = 0; i < m_breaksY.n && rest.n >= 3; ++i) {
        Split(rest, false, m_breaksY.at[static_cast<std::size_t>(i)], below, above);
        // The part above the rectangle (i = 0) is dropped. A piece that only touches a break line
        // has fewer than three corners and is skipped too.
        if (i > 0 && below.n >= 3) Emit(below, out);
        rest = above;
    }
}

void SoftClip::Emit(const Polygon& piece, std::vector<SDL_Vertex>& out) const {
    auto vertex = [&](const SoftVertex& s) {
        const float fade = Alpha(s.x, s.y);
        return SDL_Vertex{{s.x, s.y},
                          {Channel(s.r), Channel(s.g), Channel(s.b), Channel(s.a * fade)},
                          {s.u, s.v}};
    };
    // In a corner square both fades change and their product is not linear: a fan around the
    // piece's centre, faded exactly there too, keeps the corner round instead of creased along
    // one diagonal.
    float minX = 1, maxX = 0, minY = 1, maxY = 0;
    SoftVertex centre{0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < piece.n; ++i) {
        const SoftVertex& p = piece.v[static_cast<std::size_t>(i)];
        const float ax = AxisAlpha(p.x, m_area.x, m_area.x + m_area.w, m_soft.left, m_soft.right);
        const float ay = AxisAlpha(p.y, m_area.y, m_area.y + m_area.h, m_soft.top, m_soft.bottom);
        minX = std::min(minX, ax), maxX = std::max(maxX, ax);
        minY = std::min(minY, ay), maxY = std::max(maxY, ay);
        // The first step has t = 1 and so replaces the zero start; x values 0, 6, 12 then give 0,
        // 3, 6.
        centre = Lerp(centre, p, 1.0f / static_cast<float>(i + 1));  // the running mean
    }
    // If either fade is constant over the piece, the product is linear and the plain fan further
    // down is enough.
    if (maxX > minX && maxY > minY) {
        const SDL_Vertex middle = vertex(centre);
        // Starting from the last corner closes the ring, so n corners give n triangles around the
        // centre.
        SDL_Vertex previous = vertex(piece.v[static_cast<std::size_t>(piece.n - 1)]);
        for (int i = 0; i < piece.n; ++i) {
            const SDL_Vertex next = vertex(piece.v[static_cast<std::size_t>(i)]);
            out.push_back(middle);
            out.push_back(previous);
            out.push_back(next);
            previous = next;
        }
        return;
    }
    // A fan from corner 0 covers a convex piece with n - 2 triangles.
    const SDL_Vertex first = vertex(piece.v[0]);
    SDL_Vertex previous = vertex(piece.v[1]);
    for (int i = 2; i < piece.n; ++i) {
        const SDL_Vertex next = vertex(piece.v[static_cast<std::size_t>(i)]);
        out.push_back(first);
        out.push_back(previous);
        out.push_back(next);
        previous = next;
    }
}

}  // namespace display
