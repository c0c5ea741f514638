#pragma once
// The fading edge of a soft clip rectangle, as geometry: SDL draws with a hard clip rectangle
// only, so content that crosses the band along the edges is cut into pieces along the band's
// lines and drawn as triangles whose corners carry the fade in their alpha. Between those lines
// the fade is linear along each axis, so the triangles are exact; inside a corner square, where
// the two fades multiply, a fan around each piece's centre approximates the product. Content wholly
// inside the band is drawn as usual, so a soft clip costs nothing for it.
//
// Everything here is in the target's real pixels. Main thread (the renderer's).

#include <SDL_render.h>

#include <array>
#include <span>
#include <vector>

#include "platform/display/types/DrawList.h"

namespace display {

// A corner of a polygon to draw: position, texture coordinate (0..1) and colour (0..1).
struct SoftVertex {
    float x = 0, y = 0, u = 0, v = 0;
    float r = 1, g = 1, b = 1, a = 1;
};

class SoftClip {
public:
    // The clip rectangle and how far in from each edge the fade reaches. With no softness the
    // clip is hard and Active() is false.
    void Set(const SDL_FRect& area, const Softness& softness);
    bool Active() const { return m_active; }
    // Whether the box x0..x1, y0..y1 reaches into the band (or beyond the rectangle), so that it
    // must be drawn through Cut.
    bool Touches(float x0, float y0, float x1, float y1) const {
        return m_active && (x0 < m_innerX0 || x1 > m_innerX1 || y0 < m_innerY0 || y1 > m_innerY1);
    }
    // The fade at a point: 0 outside the rectangle, rising to 1 at the band's inner edge.
    float Alpha(float x, float y) const;

    // Cuts the convex polygon `corners` (at most 8 corners) along the band's lines and appends
    // the pieces inside the rectangle to `out` as triangles (three vertices each), their
    // alpha multiplied by the fade.
    void Cut(std::span<const SoftVertex> corners, std::vector<SDL_Vertex>& out) const;

private:
    static constexpr int kMaxCorners = 16;
    struct Polygon {
        std::array<SoftVertex, kMaxCorners> v;
        int n = 0;
    };
    // The points where the fade along one axis changes slope, rising.
    struct Breaks {
        std::array<float, 4> at{};
        int n = 0;
    };
    static Breaks AxisBreaks(float lo, float hi, float softLo, float softHi);
    static float AxisAlpha(float p, float lo, float hi, float softLo, float softHi);
    void CutAlongY(const Polygon& piece, std::vector<SDL_Vertex>& out) const;
    void Emit(const Polygon& piece, std::vector<SDL_Vertex>& out) const;

    bool m_active = false;
    SDL_FRect m_area{};
    Softness m_soft;
    float m_innerX0 = 0, m_innerX1 = 0, m_innerY0 = 0, m_innerY1 = 0;
    Breaks m_breaksX, m_breaksY;
};

}  // namespace display
