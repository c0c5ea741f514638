#pragma once
// Results of a script call handed back to a script as one array table (nil for none).

#include <optional>
#include <vector>

#include "platform/lua/Stack.h"

namespace Orvex::bind {

inline lua::Value ResultTable(lua_State* L, const std::optional<std::vector<lua::Value>>& results) {
    if (!results || !L) return {};
    lua::StackGuard guard(L);
    lua_createtable(L, static_cast<int>(results->size()), 0);
    for (std::size_t i = 0; i < results->size(); ++i) {
        (*results)[i].Push(L);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua::Value(lua::TableRef(lua::Ref::Pop(L)));
}

// The array part of `args` (1..#args) as values; nothing for an unset table.
inline std::vector<lua::Value> ArrayOf(const lua::TableRef& args) {
    std::vector<lua::Value> out;
    const std::size_t n = args.Length();
    out.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) out.push_back(args.Get(static_cast<std::int64_t>(i)));
    return out;
}

// Native objects handed to a script as one array table, in order.
template <class T>
lua::TableRef ObjectArray(lua_State* L, const std::vector<T*>& items) {
    lua::StackGuard guard(L);
    lua_createtable(L, static_cast<int>(items.size()), 0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        lua::Push(L, items[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return lua::TableRef(lua::Ref::Pop(L));
}

}  // namespace Orvex::bind
