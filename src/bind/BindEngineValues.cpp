/*
 * Registers the engine's small math types with the script registry, so that scripts can construct
 * them, read and write their components and call a few operations on them. Members are handed over
 * as pointers, so a script call goes to the engine's own method with no logic added here.
 */
#include "platform/engine/Math.h"
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

// Small value types: copied into their box, fields read-write on that copy.
void BindEngineValues(lua::Registry& r) {
    using engine::Color;
    using engine::Quaternion;
    using engine::Vector2;
    using engine::Vector3;

    // Built with no arguments or with both floats; no form taking a single number is registered.
    lua::ClassBuilder<Vector2>(r, "Engine", "Vector2")
        .ValueType()
        .Constructor<>()
        .Constructor<float, float>()
        .Property("x", &Vector2::x)
        .Property("y", &Vector2::y);

    // Function entries are called on a vector, Static ones on the Vector3 table itself. Cross
    // depends on argument order: swapping the two negates the result.
    lua::ClassBuilder<Vector3>(r, "Engine", "Vector3")
        .ValueType()
        .Constructor<>()
        .Constructor<float, float, float>()
        .Property("x", &Vector3::x)
        .Property("y", &Vector3::y)
        .Property("z", &Vector3::z)
        .Function("Magnitude", &Vector3::Magnitude)
        .Static("Zero", &Vector3::Zero)
        .Static("One", &Vector3::One)
        .Static("Dot", &Vector3::Dot)
        .Static("Cross", &Vector3::Cross)
        .Static("Scale", &Vector3::Scale)
        .Static("Distance", &Vector3::Distance);

    // The four-float constructor takes raw components, not angles; rotations given as angles go
    // through Euler or AngleAxis.
    lua::ClassBuilder<Quaternion>(r, "Engine", "Quaternion")
        .ValueType()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("x", &Quaternion::x)
        .Property("y", &Quaternion::y)
        .Property("z", &Quaternion::z)
        .Property("w", &Quaternion::w)
        .Static("Identity", &Quaternion::Identity)
        .Static("Euler", &Quaternion::Euler)
        .Static("AngleAxis", &Quaternion::AngleAxis)
        .Function("Inverse", &Quaternion::Inverse)
        .Function("EulerAngles", &Quaternion::EulerAngles);

    lua::ClassBuilder<Color>(r, "Engine", "Color")
        .ValueType()
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Property("r", &Color::r)
        .Property("g", &Color::g)
        .Property("b", &Color::b)
        .Property("a", &Color::a);
}

}  // namespace Orvex::bind
