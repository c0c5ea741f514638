/*
 * Computes the uniform scale and centring offsets that place a virtual resolution in a real
 * output, with sizes raised to 1 so no division is by zero.
 */
#include "platform/display/Viewport.h"

#include <algorithm>

namespace display {

Viewport Viewport::Fit(int virtualWidth, int virtualHeight, int outputWidth, int outputHeight) {
    Viewport v;
    v.virtualWidth = std::max(1, virtualWidth);
    v.virtualHeight = std::max(1, virtualHeight);
    v.outputWidth = std::max(1, outputWidth);
    v.outputHeight = std::max(1, outputHeight);
    // 1280x720 in 1920x1200 gives min(1.5, 1.67) = 1.5, offsetX 0 and offsetY 60.
    v.scale = std::min(static_cast<float>(v.outputWidth) / static_cast<float>(v.virtualWidth),
                       static_cast<float>(v.outputHeight) / static_cast<float>(v.virtualHeight));
    v.offsetX =
        (static_cast<float>(v.outputWidth) - static_cast<float>(v.virtualWidth) * v.scale) / 2;
    v.offsetY =
        (static_cast<float>(v.outputHeight) - static_cast<float>(v.virtualHeight) * v.scale) / 2;
    return v;
}

}  // namespace display
