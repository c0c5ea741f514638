/*
 * Pairs a JSON table of message definitions with the ids a decode run picks from. An id found only
 * in the table is reached only as another definition's nested part.
 */
#pragma once
// Definitions the decode fuzzer runs against: every type code, nesting, a loop and a missing
// sub-definition.

inline constexpr const char* kFuzzDefs = R"([
  {"id": 1500, "def": [["n", "B", 0], ["list", "MT", 1501], ["name", "s", 0]]},
  {"id": 1501, "def": [["x", "w", 0]]},
  {"id": 1, "def": [["b", "b", 0], ["w", "w", 0], ["W", "W", 0], ["i", "i", 0], ["I", "I", 0],
                    ["d", "d", 0]]},
  {"id": 2, "def": [["s", "s", 0], ["S", "S", 8], ["N", "N", 4], ["u", "mt", 0]]},
  {"id": 3, "def": [["n", "B", 0], ["a", "MT", 4], ["b", "MT", 1501]]},
  {"id": 4, "def": [["m", "B", 0], ["c", "MT", 1501], ["t", "s", 0]]},
  {"id": 5, "def": [["k", "b", 0], ["self", "MT", 5]]},
  {"id": 6, "def": [["a", "MT", 999]]},
  {"id": 7, "def": []},
  {"id": 8, "def": [["a", "b", 0], ["a", "b", 0]]},
  {"id": 9, "def": [["a", "b", 0], ["bad"]]}
])";

// 42 has no entry in kFuzzDefs: a first byte of 11 picks it.
inline constexpr unsigned short kFuzzIds[] = {1500, 1501, 1, 2, 3, 4, 5, 6, 7, 8, 9, 42};
