// Looking classes up by their script-visible class table, for the calls that take a class as an
// argument (`obj:GetComponent(Orvex.TimerManager)`), and by name.

#include "platform/lua/LuaApi.h"
#include "platform/lua/Registry.h"

namespace lua {

detail::ClassInfo* Registry::FindByClassTable(int index) const {
    if (lua_type(m_L, index) != LUA_TTABLE) return nullptr;
    const int table = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(m_L) + 1 + index;
    for (detail::ClassInfo* cls : m_order) {
        if (!cls->defined || cls->classTableRef < 0) continue;
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls->classTableRef);
        const bool same = lua_rawequal(m_L, -1, table) != 0;
        lua_pop(m_L, 1);
        if (same) return cls;
    }
    return nullptr;
}

bool Registry::HasClass(std::string_view fullName) const {
    for (const detail::ClassInfo* cls : m_order)
        if (cls->defined && cls->fullName == fullName) return true;
    // A pending class is in no class list yet: only its module and name are known.
    for (const PendingClass& p : m_pending) {
        if (fullName.size() == p.module.size() + 1 + p.name.size() &&
            fullName.starts_with(p.module) && fullName[p.module.size()] == '.' &&
            fullName.ends_with(p.name))
            return true;
    }
    return false;
}

}  // namespace lua
