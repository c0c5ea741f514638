#include <string>

#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Profiler.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

namespace {
struct ProfilerLibrary {};
}  // namespace

// The script profiler of the calling runtime, switched on and read from Lua. Its texts go where
// the script puts them (Util.WriteFile keeps them inside the data directory).
void BindProfiler(lua::Registry& r) {
    lua_State* L = r.L();
    lua::ClassBuilder<ProfilerLibrary>(r, "", "ScriptProfiler")
        .StaticLibrary()
        .Static("Start", [L] { lua::Profiler::For(L).Start(); })
        .Static("Stop", [L] { lua::Profiler::For(L).Stop(); })
        .Static("Running", [L] { return lua::Profiler::For(L).Running(); })
        .Static("Clear", [L] { lua::Profiler::For(L).Clear(); })
        .Static("Samples", [] { return lua::Profiler::Samples(); })
        .Static("Report", [L] { return lua::Profiler::For(L).Report(); })
        .Static("FoldedStacks", [L] { return lua::Profiler::For(L).FoldedStacks(); });
}

}  // namespace Orvex::bind
