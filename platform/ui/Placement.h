#pragma once
// Where a transform puts local space in the UI root's space: origin + x * ax + y * ay.

#include "platform/engine/Math.h"

namespace ui {

struct Placement {
    engine::Vector3 origin, ax, ay;
    float scaleY = 1;
    bool upright = true;  // local x and y run along the screen's x and -y
};

}  // namespace ui
