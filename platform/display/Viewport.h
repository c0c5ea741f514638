#pragma once
// How the virtual UI resolution sits in the real target: scaled by one factor (aspect kept) and
// centred, with bars on the two sides that are left over.

#include "platform/display/types/DrawList.h"
#include "platform/engine/Math.h"

namespace display {

struct Viewport {
    int virtualWidth = 1280;
    int virtualHeight = 720;
    int outputWidth = 1280;  // the target in real pixels
    int outputHeight = 720;
    float scale = 1;
    float offsetX = 0;  // where the virtual origin lands, in real pixels
    float offsetY = 0;

    // The largest fit of the virtual size into the output size. Sizes below 1 count as 1.
    static Viewport Fit(int virtualWidth, int virtualHeight, int outputWidth, int outputHeight);

    Rect ToOutput(const Rect& r) const {
        return {offsetX + r.x * scale, offsetY + r.y * scale, r.w * scale, r.h * scale};
    }
    engine::Vector2 ToOutput(engine::Vector2 p) const {
        return {offsetX + p.x * scale, offsetY + p.y * scale};
    }
    engine::Vector2 ToVirtual(float outputX, float outputY) const {
        return {(outputX - offsetX) / scale, (outputY - offsetY) / scale};
    }
    // The virtual area in real pixels.
    Rect Area() const { return ToOutput({0, 0, float(virtualWidth), float(virtualHeight)}); }
};

}  // namespace display
