#pragma once
// Checks that a scope leaves the Lua stack as it found it (plus an expected number of results).
// A mismatch is a programming error: debug builds abort with the place and both depths; release
// builds restore the expected depth so one faulty binding cannot grow the stack without bound.

struct lua_State;

namespace lua {

class StackGuard {
public:
    // The place defaults to the caller's (the builtins work with every compiler we build with,
    // where std::source_location does not yet).
    explicit StackGuard(lua_State* L, int expectedDelta = 0, const char* file = __builtin_FILE(),
                        unsigned line = __builtin_LINE(),
                        const char* function = __builtin_FUNCTION());
    ~StackGuard();
    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

    // Changes how many values the scope is expected to leave behind.
    void Expect(int delta) { m_delta = delta; }

private:
    lua_State* m_L;
    int m_top;
    int m_delta;
    const char* m_file;
    unsigned m_line;
    const char* m_function;
};

}  // namespace lua
