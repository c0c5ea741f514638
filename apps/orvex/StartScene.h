#pragma once

#include <string>
#include <vector>

namespace runner {

// Builds the start scene in the current world: "GameManager", "GlobalGenerator", "UI Root" with
// its child "Gamepool", "sdk_callback", and "Main" carrying the entry component. Objects named
// in `omit` are left out.
void BuildStartScene(const std::vector<std::string>& omit);

}  // namespace runner
