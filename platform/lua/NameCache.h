#pragma once
// Dotted names that native code looks up again and again ("Network.OnSocket"), kept ready per
// runtime: each part of a name is an interned Lua string held in the registry, so a repeated
// lookup neither splits the name nor hashes its parts again. Only the parts are kept, never
// what they name: every lookup still indexes the tables as they are now.
//
// A few names are kept; a new one takes the place of the oldest (its strings are released).
// Main thread only.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;

namespace lua::detail {

class NameCache {
public:
    // Registry references of the interned parts of `dotted`, in order ("" gives one empty
    // part). Valid until the next call, which script code run meanwhile may make.
    std::span<const int> Parts(lua_State* L, std::string_view dotted) {
        // Callers mostly ask for the same name again.
        if (Matches(m_entries[m_last], dotted)) return m_entries[m_last].parts;
        return Find(L, dotted);
    }

    static constexpr std::size_t kNames = 16;

private:
    struct Entry {
        std::string name;
        std::vector<int> parts;
        bool ready = false;
    };
    std::span<const int> Find(lua_State* L, std::string_view dotted);
    static bool Matches(const Entry& e, std::string_view dotted) {
        return e.ready && e.name == dotted;
    }
    std::array<Entry, kNames> m_entries;
    std::size_t m_used = 0;
    std::size_t m_next = 0;  // the entry a new name replaces once all are used
    std::size_t m_last = 0;  // the entry found last, asked first
};

}  // namespace lua::detail
