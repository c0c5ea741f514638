/*
 * Tracks a runtime's live Lua memory and finds its Context from a lua_State. ContextOf reads the
 * allocator's user data when CountingAlloc is installed; otherwise it needs the registry entry
 * that StoreContext wrote earlier.
 */
#include "platform/lua/Context.h"

#include <cstdlib>

#include "platform/lua/LuaApi.h"

namespace lua::detail {
namespace {
char g_contextKey;
}

void* CountingAlloc(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) noexcept {
    auto* ctx = static_cast<Context*>(ud);
    if (newSize == 0) {
        if (ptr) {
            ctx->bytes -= oldSize;
            --ctx->blocks;
            std::free(ptr);
        }
        return nullptr;
    }
    void* out = std::realloc(ptr, newSize);
    // A failed realloc leaves the old block valid and still owned by Lua, so the counters must
    // stay unchanged.
    if (!out) return nullptr;
    if (ptr) {
        ctx->bytes = ctx->bytes - oldSize + newSize;
    } else {
        // Without an old block, oldSize is no byte count (Lua 5.2+ passes a type code), so it
        // isn't subtracted.
        ctx->bytes += newSize;
        ++ctx->blocks;
    }
    if (ctx->bytes > ctx->peakBytes) ctx->peakBytes = ctx->bytes;
    return out;
}

Context& ContextOf(lua_State* L) {
    void* ud = nullptr;
    if (lua_getallocf(L, &ud) == &CountingAlloc) return *static_cast<Context*>(ud);
    lua_pushlightuserdata(L, &g_contextKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* ctx = static_cast<Context*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *ctx;
}

void StoreContext(lua_State* L, Context* context) {
    lua_pushlightuserdata(L, &g_contextKey);
    lua_pushlightuserdata(L, context);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace lua::detail
