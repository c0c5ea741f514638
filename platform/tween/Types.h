#pragma once
// The small types of the tweening library: loop, rotation and path modes, the value types a
// getter/setter tween can animate beyond the engine's own, and the callback types.

#include <cstdint>
#include <functional>

#include "platform/engine/Math.h"

namespace tween {

// How a tween with several loops runs its later cycles: from the start again, back and forth,
// or each cycle continuing from where the previous one ended.
enum class LoopType { Restart = 0, Yoyo = 1, Incremental = 2 };

// How a rotation tween reaches its end value: the shortest way to the end orientation, through
// every degree between the start and end angles (so 720 turns twice), or by adding the end
// value as a rotation about the world (parent) axes or the object's own axes.
enum class RotateMode { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };

// How a path passes its points: straight segments, or a smooth curve through every point.
enum class PathType { Linear = 0, CatmullRom = 1 };

// How an object that follows a path turns to face along it: not at all, freely in 3D, about the
// vertical axis only (a top-down 2D game) or about the depth axis only (a side view).
enum class PathMode { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vector4&) const = default;
};

// A rectangle by its corner and size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Insets of a rectangle, in whole units.
struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const RectOffset&) const = default;
};

using Callback = std::function<void()>;
template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(const T&)>;

}  // namespace tween
