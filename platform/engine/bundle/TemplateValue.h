#pragma once
// The values a scene template or material text can hold: numbers (integers kept apart from
// reals), booleans, texts, colours, vectors of 2 to 4 numbers and references to other assets
// by request path.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace engine {

struct TemplateColor {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const TemplateColor&) const = default;
};

struct TemplateVector {
    int size = 0;  // 2, 3 or 4
    std::array<double, 4> v{};
    bool operator==(const TemplateVector&) const = default;
};

// A reference to another asset by request path ("GUI/Atlas"); the packer makes the bundle of
// that asset a dependency of the bundle that holds the reference.
struct AssetReference {
    std::string path;
    bool operator==(const AssetReference&) const = default;
};

using TemplateValue = std::variant<bool, std::int64_t, double, std::string, TemplateColor,
                                   TemplateVector, AssetReference>;

}  // namespace engine
