#pragma once
// Checks that a scope leaves the Lua stack as it found it (plus an expected number of results).
// A mismatch is a programming error: debug builds abort with the place and both depths; release
// builds restore the expected depth so one faulty binding cannot grow the stack without bound.

#include <source_location>

struct lua_State;

namespace lua {

class StackGuard {
public:
    explicit StackGuard(lua_State* L, int expectedDelta = 0,
                        std::source_location where = std::source_location::current());
    ~StackGuard();
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

    // Changes how many values the scope is expected to leave behind.
    void Expect(int delta) { m_delta = delta; }

private:
    lua_State* m_L;
    int m_top;
    int m_delta;
    std::source_location m_where;
};

}  // namespace lua
