/*
 * Turns a value into a fixed-size array of scalars with Split and rebuilds it with Join, so
 * generic code can loop over kSize parts without knowing the type. Floating-point types pass
 * through unchanged, while integral ones are rounded in Join. Split and Join of a type must list
 * the parts in the same order, or fields would trade values during a tween.
 */
#pragma once
// How each value type a tween animates is taken apart into numbers and put together again, so
// that one interpolation serves them all. Integer types interpolate in a wide floating type and
// round as they are written; 64-bit integers use long double, which holds them exactly.

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/engine/Math.h"
#include "platform/tween/Types.h"

namespace tween {

// Left without a body on purpose: using a type that has no specialisation below stops the build.
template <class T>
struct ValueOps;

template <class T, class S, int N, bool Integral>
struct ValueOpsBase {
    using Scalar = S;
    static constexpr int kSize = N;
    static constexpr bool kIntegral = Integral;
    using Parts = std::array<S, N>;
};

template <>
struct ValueOps<float> : ValueOpsBase<float, float, 1, false> {
    static Parts Split(float v) { return {v}; }
    static float Join(const Parts& p) { return p[0]; }
};
template <>
struct ValueOps<double> : ValueOpsBase<double, double, 1, false> {
    static Parts Split(double v) { return {v}; }
    static double Join(const Parts& p) { return p[0]; }
};

template <class I, class S>
struct IntegerOps : ValueOpsBase<I, S, 1, true> {
    using Parts = std::array<S, 1>;
    static Parts Split(I v) { return {static_cast<S>(v)}; }
    static I Join(const Parts& p) {
        // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
        // cast alone would drop the fraction and turn 4.9999 into 4.
        S r = std::round(p[0]);
        // Unsigned values never wrap below zero while tweening towards a smaller value.
        if constexpr (std::is_unsigned_v<I>) {
            // An easing curve that overshoots can bring a part to -0.7, which rounds to -1 and is
            // written as 0.
            if (r < 0) r = 0;
        }
        return static_cast<I>(r);
    }
};
template <>
struct ValueOps<int> : IntegerOps<int, double> {};
template <>
struct ValueOps<unsigned> : IntegerOps<unsigned, double> {};
template <>
struct ValueOps<std::int64_t> : IntegerOps<std::int64_t, long double> {};
template <>
struct ValueOps<std::uint64_t> : IntegerOps<std::uint64_t, long double> {};

template <>
struct ValueOps<engine::Vector2> : ValueOpsBase<engine::Vector2, float, 2, false> {
    static Parts Split(const engine::Vector2& v) { return {v.x, v.y}; }
    static engine::Vector2 Join(const Parts& p) { return {p[0], p[1]}; }
};
template <>
struct ValueOps<engine::Vector3> : ValueOpsBase<engine::Vector3, float, 3, false> {
    static Parts Split(const engine::Vector3& v) { return {v.x, v.y, v.z}; }
    static engine::Vector3 Join(const Parts& p) { return {p[0], p[1], p[2]}; }
};
template <>
struct ValueOps<Vector4> : ValueOpsBase<Vector4, float, 4, false> {
    static Parts Split(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
    static Vector4 Join(const Parts& p) { return {p[0], p[1], p[2], p[3]}; }
};
template <>
struct ValueOps<engine::Color> : ValueOpsBase<engine::Color, float, 4, false> {
    static Parts Split(const engine::Color& v) { return {v.r, v.g, v.b, v.a}; }
    static engine::Color Join(const Parts& p) { return {p[0], p[1], p[2], p[3]}; }
};
// Corner and size move independently, so the far edge follows from both.
template <>
struct ValueOps<Rect> : ValueOpsBase<Rect, float, 4, false> {
    static Parts Split(const Rect& v) { return {v.x, v.y, v.width, v.height}; }
    static Rect Join(const Parts& p) { return {p[0], p[1], p[2], p[3]}; }
};
// Each inset rounds on its own, and negative results are kept. Going from 0 to 5, the halfway
// value 2.5 is written as 3.
template <>
struct ValueOps<RectOffset> : ValueOpsBase<RectOffset, double, 4, true> {
    static Parts Split(const RectOffset& v) {
        return {static_cast<double>(v.left), static_cast<double>(v.right),
                static_cast<double>(v.top), static_cast<double>(v.bottom)};
    }
    static RectOffset Join(const Parts& p) {
        return {static_cast<int>(std::round(p[0])), static_cast<int>(std::round(p[1])),
                static_cast<int>(std::round(p[2])), static_cast<int>(std::round(p[3]))};
    }
};

}  // namespace tween
