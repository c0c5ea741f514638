/*
 * When no entry matches, Find takes an unused one or, with all 16 in use, the one at m_next, frees
 * its strings and refills it part by part, so "a.b" becomes two references.
 */
#include "platform/lua/NameCache.h"

#include "platform/lua/LuaApi.h"

namespace lua::detail {

std::span<const int> NameCache::Find(lua_State* L, std::string_view dotted) {
    for (std::size_t i = 0; i < m_used; ++i) {
        if (Matches(m_entries[i], dotted)) {
            m_last = i;
            return m_entries[i].parts;
        }
    }
    std::size_t slot = m_used;
    if (m_used < kNames) {
        ++m_used;
    } else {
        slot = m_next;
        m_next = (m_next + 1) % kNames;
    }
    Entry& e = m_entries[slot];
    for (const int ref : e.parts) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    e.parts.clear();
    // Ready only once its parts are all there: a failure leaves no entry with parts missing.
    e.ready = false;
    // `dotted` shrinks in the loop, so the full name is kept for the entry.
    const std::string_view whole = dotted;
    for (;;) {
        const std::size_t dot = dotted.find('.');
        const std::string_view part = dotted.substr(0, dot);
        // Room is made first, so push_back cannot fail and lose a reference just taken.
        e.parts.reserve(e.parts.size() + 1);
        lua_pushlstring(L, part.data(), part.size());
        e.parts.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        if (dot == std::string_view::npos) break;
        dotted.remove_prefix(dot + 1);
    }
    e.name.assign(whole);
    e.ready = true;
    m_last = slot;
    return e.parts;
}

}  // namespace lua::detail
