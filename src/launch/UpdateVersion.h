#pragma once
// Resource versions ("1.0.2"): texts of decimal components separated by ".". Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex {

// The version split at ".", or none when a component is empty or not a decimal number (with
// no sign and at most nine digits, so that every component compares as an integer).
std::optional<std::vector<long>> ParseVersion(std::string_view version);

// Compares two versions numerically, component by component, a missing component counting as
// 0 ("1.0" equals "1.0.0", "1.0.10" is newer than "1.0.9"). Negative when `a` is older, 0 when
// equal, positive when newer; none when either does not parse.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// The text before the first "." (the whole text without one): a different first component
// means a different app, which no resource update can bridge.
std::string_view FirstVersionComponent(std::string_view version);

// Whether two versions are equal by value ("1.0.2.0" is "1.0.2", "01.0.3" is "1.0.3"); texts
// that are no versions are equal only as texts.
bool SameVersion(std::string_view a, std::string_view b);

// Whether two versions belong to one app: their first components are equal by value (as texts
// when either is not a number).
bool SameApp(std::string_view a, std::string_view b);

}  // namespace Orvex
