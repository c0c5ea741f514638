/*
 * Notes the stack depth when a scope opens and compares it, adjusted by the expected delta, with
 * the depth when the scope ends.
 */
#include "platform/lua/StackGuard.h"

#include <cstdio>
#include <cstdlib>

#include "platform/lua/LuaApi.h"

namespace lua {

StackGuard::StackGuard(lua_State* L, int expectedDelta, const char* file, unsigned line,
                       const char* function)
    : m_L(L),
      m_top(lua_gettop(L)),
      m_delta(expectedDelta),
      m_file(file),
      m_line(line),
      m_function(function) {}

StackGuard::~StackGuard() {
    const int now = lua_gettop(m_L);
    const int expected = m_top + m_delta;
    if (now == expected) return;
#ifndef NDEBUG
    std::fprintf(stderr, "lua stack imbalance at %s:%u (%s): depth %d, expected %d\n", m_file,
                 m_line, m_function, now, expected);
    std::abort();
#else
    // Only a surplus is cut off. Missing values are not made up, because lua_settop would pad with
    // nils.
    if (now > expected) lua_settop(m_L, expected);
#endif
}

}  // namespace lua
