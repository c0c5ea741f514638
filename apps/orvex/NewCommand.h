#pragma once
// `orvex new DIR`: writes a small game that packs and runs as it is, as a starting point.

#include <string>

namespace runner {

// What `orvex new --help` prints.
const char* NewUsageText();

// Writes the game into `dir` (made when missing; refused when it exists and is not empty, or is
// not a directory) and prints what it wrote on standard output. Returns the process status: 0,
// 1 when a file cannot be written, 2 for a directory that may not be used (bad usage).
int WriteNewGame(const std::string& dir);

}  // namespace runner
