#pragma once
// How a tweener's settings are read from a scene template, for the tweeners registered by other
// libraries (the widget bridge's alpha tweener): the same fields and the same error texts as the
// position and scale tweeners.

#include <string_view>

#include "platform/engine/bundle/TemplateValue.h"
#include "platform/tween/TweenerComponents.h"

namespace tween {

// Sets a field every tweener takes (duration, delay, ignoreTimeScale, style, ease) on `t`;
// false when `field` is none of them. Throws std::invalid_argument "TYPE.FIELD must be ..." for
// a value of the wrong kind.
bool ReadTweenerField(TweenerBase& t, const char* type, std::string_view field,
                      const engine::TemplateValue& v);
// A number field; throws std::invalid_argument "TYPE.FIELD must be a number" otherwise.
float ReadTweenerNumber(const char* type, std::string_view field, const engine::TemplateValue& v);
// Throws std::invalid_argument "TYPE has no field FIELD".
[[noreturn]] void NoTweenerField(const char* type, std::string_view field);

}  // namespace tween
