#pragma once
// A script profiler for one runtime. On PUC Lua it follows every call and return through the
// debug hook: per function the number of calls, the total time (callees included) and the self
// time, and per call path the self time, for flame graphs. On LuaJIT the hook would keep code
// out of the JIT, so it samples through LuaJIT's own profiler instead: per call path the number
// of samples (about one per millisecond of CPU), without call counts.
//
// Coroutines started after Start() are profiled too (they inherit the hook); each keeps its own
// call stack. Frames unwound by an error are closed at the next hook event of their coroutine.
// Main thread only, like the runtime.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;
struct lua_Debug;

namespace lua {

class Profiler {
public:
    // Seconds from any fixed origin; the default is a monotonic clock. Tests pass their own.
    using Clock = std::function<double()>;

    ~Profiler();  // stops
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // The runtime's profiler, made on first use and owned by the runtime until it closes. Any
    // coroutine of the runtime may be passed.
    static Profiler& For(lua_State* L);
    // The runtime's profiler, or null when none was made.
    static Profiler* Of(lua_State* L);
    // Drops the runtime's profiler (the runtime closes), writing its files first when every
    // runtime is profiled.
    static void Forget(lua_State* L);

    // Profiles every runtime opened from now on, from its start to its close, and writes the
    // report to `reportPath` and the folded stacks to `reportPath` + ".folded" when it closes
    // (the last runtime to close wins). Empty switches it off. Main thread.
    static void ProfileNewRuntimes(std::string reportPath);
    // Called by the runtime: once open, and before it closes.
    static void OnRuntimeOpened(lua_State* L);

    // Replaces the clock (tests); measurements taken so far stay.
    void SetClock(Clock clock);

    void Start();
    void Stop();
    bool Running() const { return m_running; }
    // Forgets what was measured; keeps running if it was.
    void Clear();
    // True when this build samples (LuaJIT) rather than following calls.
    static bool Samples();

    // A readable table, the functions by self time: "calls  total ms  self ms  function" (on
    // LuaJIT: "samples  self %  function").
    std::string Report() const;
    // One line per call path, "root;caller;callee <value>", the value in microseconds of self
    // time (samples on LuaJIT): the input of the common flame-graph tools.
    std::string FoldedStacks() const;

    struct FunctionStats {
        std::string name;
        std::uint64_t calls = 0;
        double total = 0;  // seconds
        double self = 0;   // seconds (samples on LuaJIT)
    };
    // Every function seen, by self time, largest first.
    std::vector<FunctionStats> Functions() const;

private:
    explicit Profiler(lua_State* L);

    struct Frame {
        int function;
        int node;
        std::size_t depth;  // of the Lua stack while the frame runs
        double start;
        double children = 0;
    };
    struct Node {
        int parent;
        int function;
        double self = 0;
    };

    static void Hook(lua_State* L, lua_Debug* ar);
    void OnCall(lua_State* L, lua_Debug* ar);
    void OnReturn(lua_State* L);
    // Closes the frames at `depth` or deeper.
    void Unwind(std::vector<Frame>& stack, std::size_t depth);
    void Close(std::vector<Frame>& stack);
    int FunctionId(lua_State* L, lua_Debug* ar);
    int NodeId(int parent, int function);
    std::string PathOf(int node) const;
    static void OnSample(void* data, lua_State* L, int samples, int vmstate);

    lua_State* m_L;
    Clock m_clock;
    bool m_running = false;
    std::vector<FunctionStats> m_functions;
    std::unordered_map<std::string, int> m_functionIds;
    std::vector<Node> m_nodes;  // node 0 is the root
    std::unordered_map<std::uint64_t, int> m_children;
    std::unordered_map<lua_State*, std::vector<Frame>> m_stacks;
    std::unordered_map<std::string, std::uint64_t> m_sampledStacks;  // LuaJIT
};

}  // namespace lua
