#pragma once
// What the binding layer keeps per runtime, reachable from any lua_State of that runtime in
// constant time (it is the allocator's user data).

#include <cstddef>
#include <memory>
#include <string>

#include "platform/lua/NameCache.h"
#include "platform/lua/Ref.h"

struct lua_State;

namespace lua {
class Registry;
}

namespace lua::detail {

struct Context {
    std::shared_ptr<RuntimeLife> life = std::make_shared<RuntimeLife>();
    Registry* registry = nullptr;
    // Text of the error a bound function is about to raise. It lives here, not on the C++
    // stack, because raising a Lua error skips the frames that would have freed it.
    std::string pendingError;
    // Registry reference of the traceback handler (see PushTraceback); LUA_NOREF until used.
    int tracebackRef = -2;
    // The dotted names of calls by name (see PushPath).
    NameCache names;
    // Allocation counts of the counting allocator.
    std::size_t bytes = 0;
    std::size_t blocks = 0;
    std::size_t peakBytes = 0;
    bool counting = false;
};

// The allocator of every runtime created by lua::State; counts live blocks and bytes.
void* CountingAlloc(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) noexcept;

// The context of the runtime `L` belongs to. `L` must come from a lua::State.
Context& ContextOf(lua_State* L);

// Used where the runtime refuses a custom allocator: the context is then kept in the registry.
void StoreContext(lua_State* L, Context* context);

}  // namespace lua::detail
