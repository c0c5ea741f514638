#include "platform/lua/StackGuard.h"

#include <cstdio>
#include <cstdlib>

#include "platform/lua/LuaApi.h"

namespace lua {

StackGuard::StackGuard(lua_State* L, int expectedDelta, std::source_location where)
    : m_L(L), m_top(lua_gettop(L)), m_delta(expectedDelta), m_where(where) {}

StackGuard::~StackGuard() {
    const int now = lua_gettop(m_L);
    const int expected = m_top + m_delta;
    if (now == expected) return;
#ifndef NDEBUG
    std::fprintf(stderr, "lua stack imbalance at %s:%u (%s): depth %d, expected %d\n",
                 m_where.file_name(), static_cast<unsigned>(m_where.line()),
                 m_where.function_name(), now, expected);
    std::abort();
#else
    if (now > expected) lua_settop(m_L, expected);
#endif
}

}  // namespace lua
