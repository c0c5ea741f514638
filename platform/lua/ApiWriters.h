#pragma once
// Texts written from a finished registry from the member metadata of the registration.

#include <string>

namespace lua {

class Registry;

// "# Script API reference": modules, classes with kind and base, and per member its kind,
// parameters and results, one row per form in the order forms are tried.
std::string MarkdownReference(const Registry& registry);

}  // namespace lua
