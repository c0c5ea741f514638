/*
 * Measures where script time goes, with one profiler per runtime. Built with LuaJIT, OnSample
 * counts samples per stack text; otherwise Hook passes calls and returns to OnCall and OnReturn,
 * which keep a shadow stack per coroutine. Closing a frame there credits its time to a function
 * record and to a node of the call tree. Functions, Report and FoldedStacks read whichever source
 * the build uses. For creates the profiler, and Forget writes the automatic report if a path is
 * set, then destroys it.
 */
#include "platform/lua/Profiler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/engine/Log.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Registry.h"

#if defined(__has_include)
#if __has_include(<luajit.h>)
extern "C" {
#include <luajit.h>
}
#endif
#endif

namespace lua {

namespace {

// One profiler per runtime, found from any of its coroutines through the runtime's registry.
std::unordered_map<const Registry*, std::unique_ptr<Profiler>>& Profilers() {
    // Keyed by the registry's address, so Forget has to run before the registry goes: a later
    // runtime at the same address would find the old profiler.
    static std::unordered_map<const Registry*, std::unique_ptr<Profiler>> profilers;
    return profilers;
}

std::string& AutoReportPath() {
    static std::string path;
    return path;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) engine::Log::Error("ScriptProfiler: cannot write " + path);
}

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Stack depth of `L`, counting C and Lua frames as lua_getstack does.
std::size_t Depth(lua_State* L) {
    lua_Debug ar;
    std::size_t depth = 0;
    while (lua_getstack(L, static_cast<int>(depth), &ar)) ++depth;
    return depth;
}

}  // namespace

Profiler::Profiler(lua_State* L) : m_L(L), m_clock(SteadySeconds) {
    // Node 0 is the root of the call tree and stands for no function; top-level calls become its
    // children.
    m_nodes.push_back({-1, -1});
}

Profiler::~Profiler() {
    Stop();
}

Profiler& Profiler::For(lua_State* L) {
    Registry& registry = detail::RegistryOf(L);
    auto& slot = Profilers()[&registry];
    if (!slot) slot.reset(new Profiler(registry.L()));  // hooks go on the main thread
    return *slot;
}

// Unlike For, creates nothing, so the hook can ask without starting a profiler.
Profiler* Profiler::Of(lua_State* L) {
    auto& all = Profilers();
    auto it = all.find(&detail::RegistryOf(L));
    return it == all.end() ? nullptr : it->second.get();
}

void Profiler::Forget(lua_State* L) {
    auto& all = Profilers();
    auto it = all.find(&detail::RegistryOf(L));
    if (it == all.end()) return;
    const std::string& path = AutoReportPath();
    if (!path.empty()) {
        // Stopped before reporting, so that frames still open are closed and their time is
        // counted.
        it->second->Stop();
        WriteFile(path, it->second->Report());
        WriteFile(path + ".folded", it->second->FoldedStacks());
        engine::Log::Info("ScriptProfiler: wrote " + path + " and " + path + ".folded");
    }
    all.erase(it);
}

void Profiler::ProfileNewRuntimes(std::string reportPath) {
    AutoReportPath() = std::move(reportPath);
}

void Profiler::OnRuntimeOpened(lua_State* L) {
    if (!AutoReportPath().empty()) For(L).Start();
}

void Profiler::SetClock(Clock clock) {
    // An empty clock restores the steady one. Frames already open keep start times of the previous
    // clock, so change it before Start().
    m_clock = clock ? std::move(clock) : Clock(SteadySeconds);
}

bool Profiler::Samples() {
#ifdef LUAJIT_VERSION
    return true;
#else
    return false;
#endif
}

void Profiler::Start() {
    if (m_running) return;
    m_running = true;
#ifdef LUAJIT_VERSION
    // Function-level precision ('f') with a sample every millisecond ('i1').
    luaJIT_profile_start(m_L, "fi1", &Profiler::OnSample, this);
#else
    // Set on the main thread only. Coroutines created from now on inherit the hook; those that
    // already exist are not measured.
    lua_sethook(m_L, &Profiler::Hook, LUA_MASKCALL | LUA_MASKRET, 0);
#endif
}

void Profiler::Stop() {
    if (!m_running) return;
    m_running = false;
#ifdef LUAJIT_VERSION
    luaJIT_profile_stop(m_L);
#else
    lua_sethook(m_L, nullptr, 0, 0);
    // Coroutines keep the hook they inherited; they find no running profiler and clear it.
    for (auto& [L, stack] : m_stacks)
        while (!stack.empty()) Close(stack);
    m_stacks.clear();
#endif
}

void Profiler::Clear() {
    // Open frames hold indices into the functions and nodes dropped below, so they must go too.
    // When their calls return later, OnReturn finds no frame and ignores them.
    for (auto& [L, stack] : m_stacks) stack.clear();
    m_functions.clear();
    m_functionIds.clear();
    m_nodes.resize(1);
    m_nodes[0].self = 0;
    m_children.clear();
    m_sampledStacks.clear();
}

void Profiler::Hook(lua_State* L, lua_Debug* ar) {
    Profiler* p = Of(L);
    if (!p || !p->m_running) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    if (ar->event == LUA_HOOKCALL)
        p->OnCall(L, ar);
    else
        p->OnReturn(L);  // also each frame a tail call replaced: Lua still counts its level
}

void Profiler::OnCall(lua_State* L, lua_Debug* ar) {
    std::vector<Frame>& stack = m_stacks[L];
    // The new frame is on the Lua stack already. A frame of ours as deep or deeper was unwound
    // by an error, or replaced by this very call (a tail call).
    const std::size_t depth = Depth(L);
    // With frames at depths 1, 2 and 3 and a new call at depth 2, the frames at 3 and 2 are closed
    // and the call goes under 1.
    Unwind(stack, depth);
    const int function = FunctionId(L, ar);
    const int parent = stack.empty() ? 0 : stack.back().node;
    stack.push_back({function, NodeId(parent, function), depth, m_clock()});
    ++m_functions[function].calls;
}

void Profiler::OnReturn(lua_State* L) {
    auto it = m_stacks.find(L);
    if (it == m_stacks.end() || it->second.empty()) return;  // returns of frames begun earlier
    std::vector<Frame>& stack = it->second;
    const std::size_t depth = Depth(L);
    // The returning frame is still on the Lua stack, so only deeper leftovers are closed here; the
    // frame itself must match the depth exactly.
    Unwind(stack, depth + 1);
    // Frames that began before Start() return without a frame of ours.
    if (!stack.empty() && stack.back().depth == depth) Close(stack);
}

void Profiler::Unwind(std::vector<Frame>& stack, std::size_t depth) {
    while (!stack.empty() && stack.back().depth >= depth) Close(stack);
}

// Ends the innermost frame: its time goes to its function and its call path, and counts as
// children's time of its caller.
void Profiler::Close(std::vector<Frame>& stack) {
    // Example: a call lasting 10 ms whose callees took 7 ms adds 10 to its function's total and 3
    // to its self time, and its caller gets 10 ms of children's time. In recursion, inner calls
    // count again in total but not in self. The clamps at zero cover a clock that steps back.
    const Frame frame = stack.back();
    stack.pop_back();
    const double elapsed = std::max(0.0, m_clock() - frame.start);
    const double self = std::max(0.0, elapsed - frame.children);
    m_functions[frame.function].total += elapsed;
    m_functions[frame.function].self += self;
    m_nodes[frame.node].self += self;
    if (!stack.empty()) stack.back().children += elapsed;
}

int Profiler::FunctionId(lua_State* L, lua_Debug* ar) {
    // The name comes from the call site, so a Lua function called under two names gets two
    // records. C functions have no source position and are told apart by name alone.
    lua_getinfo(L, "Sn", ar);
    std::string key;
    if (ar->what && std::string_view(ar->what) == "C") {
        key = std::string("[C] ") + (ar->name ? ar->name : "?");
    } else {
        key = std::string(ar->name ? ar->name : (ar->what && *ar->what == 'm' ? "(main)" : "?")) +
              " (" + ar->short_src + ":" + std::to_string(ar->linedefined) + ")";
    }
    // The id is the index the new record will have in m_functions; for a known key the stored id
    // is returned instead.
    auto [it, added] = m_functionIds.try_emplace(key, static_cast<int>(m_functions.size()));
    if (added) m_functions.push_back({key});
    return it->second;
}

int Profiler::NodeId(int parent, int function) {
    // Parent in the upper half and function in the lower: parent 3 with function 5 gives
    // 0x300000005. The same function under another caller is thus a separate node.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(parent) << 32) | static_cast<std::uint32_t>(function);
    auto [it, added] = m_children.try_emplace(key, static_cast<int>(m_nodes.size()));
    if (added) m_nodes.push_back({parent, function});
    return it->second;
}

std::string Profiler::PathOf(int node) const {
    std::vector<int> path;
    // Climbs from the leaf and stops at the root, so the path is read backwards below to put the
    // outermost caller first.
    for (int n = node; n > 0; n = m_nodes[n].parent) path.push_back(m_nodes[n].function);
    std::string text;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (!text.empty()) text += ';';
        text += m_functions[*it].name;
    }
    return text;
}

void Profiler::OnSample(void* data, lua_State* L, int samples, int) {
#ifdef LUAJIT_VERSION
    auto* self = static_cast<Profiler*>(data);
    std::size_t length = 0;
    // Root first, one "module:line" per frame.
    const char* stack = luaJIT_profile_dumpstack(L, "pl;", -64, &length);
    // Copied with its length, because LuaJIT's buffer has no terminating zero and is reused by the
    // next dump.
    std::string path(stack, length);
    while (!path.empty() && path.back() == ';') path.pop_back();
    if (path.empty()) path = "(no Lua frame)";
    self->m_sampledStacks[path] += static_cast<std::uint64_t>(samples);
#else
    (void)data;
    (void)L;
    (void)samples;
#endif
}

std::vector<Profiler::FunctionStats> Profiler::Functions() const {
    std::vector<FunctionStats> out;
    if (Samples()) {
        // Stacks are merged by innermost frame: "a:1;b:2" counts for "b:2". Here `self` is a
        // number of samples, not seconds, and calls and totals are not filled.
        std::unordered_map<std::string, FunctionStats> byLeaf;
        for (const auto& [path, samples] : m_sampledStacks) {
            const std::size_t cut = path.rfind(';');
            const std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
            FunctionStats& s = byLeaf[leaf];
            s.name = leaf;
            s.self += static_cast<double>(samples);
        }
        for (auto& [leaf, s] : byLeaf) out.push_back(std::move(s));
    } else {
        out = m_functions;
    }
    // Highest self first. Ties go by name, since the hash map's order is arbitrary.
    std::stable_sort(out.begin(), out.end(), [](const FunctionStats& a, const FunctionStats& b) {
        return a.self > b.self || (a.self == b.self && a.name < b.name);
    });
    return out;
}

std::string Profiler::Report() const {
    std::string text;
    // Holds the number columns only; names are appended separately, so long ones are not cut.
    char line[128];
    const auto functions = Functions();
    if (Samples()) {
        double all = 0;
        for (const auto& f : functions) all += f.self;
        text = "samples   self %  function\n";
        for (const auto& f : functions) {
            std::snprintf(line, sizeof line, "%7.0f  %6.2f%%  ", f.self,
                          all > 0 ? 100.0 * f.self / all : 0.0);
            text += line + f.name + "\n";
        }
        return text;
    }
    text = "    calls   total ms    self ms  function\n";
    for (const auto& f : functions) {
        std::snprintf(line, sizeof line, "%9llu %10.3f %10.3f  ",
                      static_cast<unsigned long long>(f.calls), f.total * 1e3, f.self * 1e3);
        text += line + f.name + "\n";
    }
    return text;
}

std::string Profiler::FoldedStacks() const {
    std::vector<std::pair<std::string, std::uint64_t>> lines;
    if (Samples()) {
        lines.assign(m_sampledStacks.begin(), m_sampledStacks.end());
    } else {
        for (std::size_t n = 1; n < m_nodes.size(); ++n) {
            // Seconds become whole microseconds, so 0.0015 gives 1500. Paths that round to zero
            // are left out, and the root is skipped.
            const auto micros = static_cast<std::uint64_t>(std::llround(m_nodes[n].self * 1e6));
            if (micros > 0) lines.emplace_back(PathOf(static_cast<int>(n)), micros);
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const auto& [path, value] : lines) text += path + " " + std::to_string(value) + "\n";
    return text;
}

}  // namespace lua
