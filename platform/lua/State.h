#pragma once
// One script runtime: a Lua state with the standard libraries, the compiled-in extension
// modules, the binding layer's class registry and its base script library (frame events and
// engine-aware coroutines).
//
// Closing the state (Close() or the destructor) first marks the runtime closed for every
// lua::Ref handle into it, then closes the Lua state (collecting every boxed native object) and
// last drops the class registry. Main thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/lua/Ref.h"

struct lua_State;

namespace lua {

class Registry;
namespace detail {
struct Context;
}

struct StateOptions {
    // Directory of the scripts: package.path becomes "<dir>/?.lua;<dir>/?/init.lua". Empty
    // leaves no search path at all.
    std::string scriptDir;
    // Count allocations through the state's own allocator (the default). Where the runtime
    // refuses a custom allocator the state falls back to its own and counts nothing.
    bool countAllocations = true;
};

class State {
public:
    explicit State(StateOptions options = {});
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The Lua state; null once closed (and while closing).
    lua_State* L() const { return m_L; }
    Registry& Types();
    bool IsOpen() const { return L() != nullptr; }
    // Closes the runtime (see above). A second call does nothing.
    void Close();

    // Runs a chunk of script text; throws lua::Error with message and traceback.
    void Run(const std::string& code, const std::string& chunkName = "=(native)");
    // Runs `code` and returns its results.
    std::vector<Value> Eval(const std::string& code, const std::string& chunkName = "=(native)");
    // Runs the script file `name` found on the search path (as `require` would find it, but
    // every call runs it again); throws lua::Error.
    void DoFile(const std::string& name);
    // Prepares a call by name as lua::detail::PushCall does (Call.h).
    int PushCall(std::string_view dottedName);
    // The global at a dotted path ("Network.OnSocket"), or nil when any part is missing.
    Value Global(const std::string& dottedName);
    // Full garbage collection.
    void CollectGarbage();

    // Whether allocations are counted, the live bytes and blocks, and the largest amount of live
    // bytes seen. After Close() the live counts are what the runtime failed to free.
    bool CountsAllocations() const;
    std::size_t AllocatedBytes() const;
    std::size_t AllocatedBlocks() const;

private:
    std::unique_ptr<detail::Context> m_context;
    std::unique_ptr<Registry> m_registry;
    lua_State* m_L = nullptr;
    std::string m_scriptDir;
};

}  // namespace lua
