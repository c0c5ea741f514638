/*
 * Owns the script runtime from creation to shutdown and carries calls by name from native code
 * into it. InitLua must come first; InitStart then runs the entry script and attaches the frame
 * driver, and CloseNow takes both down again so that the cycle can restart. The calling methods
 * share BeginCall and FinishCall, which agree on one stack layout recorded in PreparedCall. Script
 * errors go through ReportAndRethrow, and InsideScript decides both whether an error is logged
 * here and whether a close has to wait.
 */
#include "src/script/LuaManager.h"

#include <exception>
#include <variant>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/lua/Call.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Registry.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/State.h"
#include "src/core/Error.h"
#include "src/script/LuaConst.h"
#include "src/script/LuaFrameDriver.h"
#include "src/script/LuaValue.h"
#include "src/util/Util.h"

namespace Orvex {

LuaManager::Registration& LuaManager::RegistrationSlot() {
    // A function-local static exists from its first use, so the registration can be installed
    // before any manager is built. All managers share this slot.
    static Registration registration = nullptr;
    return registration;
}

void LuaManager::SetRegistration(Registration registration) {
    RegistrationSlot() = registration;
}

LuaManager::LuaManager() = default;
LuaManager::~LuaManager() = default;

void LuaManager::InitLua() {
    if (lua) {
        engine::Log::Error("LuaManager.InitLua: the script runtime already exists");
        return;
    }
    lua::StateOptions options;
    options.scriptDir = Util::SandBoxPath() + "lua";
    // The runtime is built in a local and moved into `lua` only as the last step. If registration
    // throws, the half-built state is destroyed here, `lua` stays null and InitLua can be called
    // again.
    auto state = std::make_unique<lua::State>(options);
    lua_State* L = state->L();
    if (!LuaConst::openLuaSocket) {
        lua::StackGuard guard(L);
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        // Setting a key to nil removes it from `package.preload`, so `require` no longer finds the
        // compiled-in loaders under these two names. This has to happen before any script runs.
        for (const char* name : {"socket.core", "mime.core"}) {
            lua_pushnil(L);
            lua_setfield(L, -2, name);
        }
        lua_pop(L, 2);
    }
    lua_settop(L, 0);
    if (const Registration registration = RegistrationSlot()) registration(state->Types());
    state->Types().Finish();
    lua = std::move(state);
}

bool LuaManager::IsRegisteredType(const std::string& fullName) const {
    return lua && lua->Types().HasClass(fullName);
}

void LuaManager::InitStart() {
    if (!lua)
        throw Error("LuaManager.InitStart: the script runtime does not exist (InitLua first)");
    if (m_started) {
        engine::Log::Error("LuaManager.InitStart: the scripts have already started");
        return;
    }
    // Set before Main runs, so a script that reaches InitStart again gets the logged error instead
    // of a second start. It stays set when Main throws; CloseNow is what clears it.
    m_started = true;
    // True when no script frame is active, which means there is no outer script call through which
    // the error would travel on.
    const bool fromNative = !InsideScript();
    try {
        lua->DoFile("Main.lua");
        lua::Value main = lua->Global("Main");
        if (main.IsFunction()) {
            main.AsFunction().Call();
        } else {
            engine::Log::Warning("Lua function Main not exists");
        }
    } catch (const lua::Error&) {
        ReportAndRethrow(fromNative);
    }
    // Main may have closed the runtime (deferred) or it may be gone; start nothing then.
    if (!lua || m_closePending) return;
    auto& driver = GetSceneObject().AddComponent<LuaFrameDriver>();
    // The driver receives a reference to the runtime, which is why CloseNow stops it before
    // closing. The handle in `loop` is how CloseNow finds it.
    driver.Begin(*lua);
    loop = &driver;
}

void LuaManager::DoFile(const std::string& filename) {
    if (!lua) throw Error("LuaManager.DoFile: the script runtime does not exist");
    const bool fromNative = !InsideScript();
    try {
        lua->DoFile(filename);
    } catch (const lua::Error&) {
        ReportAndRethrow(fromNative);
    }
}

// The call is laid out as [handler, (tables on the way), function, arguments...] above the
// stack top it found, so the handler needs neither inserting nor removing, and it is the
// runtime's one traceback function, not a new one; one settop drops everything at the end.
LuaManager::PreparedCall LuaManager::BeginCall(const std::string& funcName) {
    lua_State* L = lua->L();
    // Example: with 4 slots in use, base is 4, the handler lands at 5, and for "Table.func" the
    // table is at 6 and the function at 7. Two arguments take 8 and 9. The call replaces function
    // and arguments with its results, so three results occupy 7 to 9, and cutting back to 4 drops
    // everything.
    PreparedCall call{lua_gettop(L), 0};
    try {
        call.function = lua->PushCall(funcName);
    } catch (const lua::Error&) {
        ReportAndRethrow(!InsideScript());
    }
    if (call.function == 0) engine::Log::Warning("Lua function " + funcName + " not exists");
    return call;
}

void LuaManager::FinishCall(const PreparedCall& call, int nargs) {
    lua_State* L = lua->L();
    try {
        lua::PCallWith(L, nargs, LUA_MULTRET, call.base + 1);
    } catch (const lua::Error&) {
        // The stack is cut back before reporting because ReportAndRethrow does not return.
        lua_settop(L, call.base);
        // Once the call has failed the script frames it ran are gone, so what is still on
        // the stack is whoever called us: asked only here, off the common path.
        ReportAndRethrow(!InsideScript());
    }
}

bool LuaManager::CallFunctionInto(const std::string& funcName, std::span<const lua::Value> args,
                                  std::vector<lua::Value>& results) {
    // Cleared before any check, so a false return also leaves `results` empty. `args` must
    // therefore not view the elements of `results`.
    results.clear();
    if (!lua || !lua->IsOpen()) return false;
    const PreparedCall call = BeginCall(funcName);
    if (call.function == 0) return false;
    lua_State* L = lua->L();
    const std::size_t n = std::min<std::size_t>(args.size(), 3);
    // Numbers, the common arguments and results, are moved without the general conversion.
    for (std::size_t i = 0; i < n; ++i) {
        if (const double* number = std::get_if<double>(&args[i].Get()))
            lua_pushnumber(L, *number);
        else
            args[i].Push(L);
    }
    FinishCall(call, static_cast<int>(n));
    const int top = lua_gettop(L);
    // A function without results leaves the top one below its index, so the loop does not run and
    // the caller gets true with an empty vector.
    for (int i = call.function; i <= top; ++i) {
        if (lua_type(L, i) == LUA_TNUMBER)
            results.emplace_back(static_cast<double>(lua_tonumber(L, i)));
        else
            results.push_back(lua::Value::At(L, i));
    }
    lua_settop(L, call.base);
    return true;
}

std::optional<std::vector<lua::Value>> LuaManager::CallFunctionValues(
    const std::string& funcName, std::span<const lua::Value> args) {
    std::vector<lua::Value> results;
    if (!CallFunctionInto(funcName, args, results)) return std::nullopt;
    return results;
}

std::optional<std::vector<Value>> LuaManager::CallFunction(const std::string& funcName,
                                                           const std::vector<Value>& args) {
    if (!lua || !lua->IsOpen()) return std::nullopt;
    const PreparedCall call = BeginCall(funcName);
    if (call.function == 0) return std::nullopt;
    lua_State* L = lua->L();
    const std::size_t n = std::min<std::size_t>(args.size(), 3);
    for (std::size_t i = 0; i < n; ++i) PushValue(L, args[i]);
    FinishCall(call, static_cast<int>(n));
    const int top = lua_gettop(L);
    std::vector<Value> out;
    // With the function at 7 and the top at 9 this gives 3; without results it gives 0.
    const int results = top - call.function + 1;
    out.reserve(static_cast<std::size_t>(results));
    for (int i = call.function; i <= top; ++i) out.push_back(ToValue(L, i));
    lua_settop(L, call.base);
    return out;
}

void LuaManager::LuaGC() {
    if (lua) lua->CollectGarbage();
}

bool LuaManager::InsideScript() const {
    if (!lua || !lua->IsOpen()) return false;
    lua_Debug ar;
    // Level 0 is the function currently running, and asking for it fails when no call is active.
    // Only the return value matters; `ar` is not read.
    return lua_getstack(lua->L(), 0, &ar) != 0;
}

void LuaManager::Close() {
    if (InsideScript()) {
        // Further requests before the frame ends find the flag set and start no second task.
        if (!m_closePending) {
            m_closePending = true;
            engine::Log::Debug(
                "LuaManager.Close: asked for inside a script call; closing at the end of the "
                "frame");
            StartTask(CloseAtFrameEnd());
        }
        return;
    }
    CloseNow();
}

engine::FrameTask LuaManager::CloseAtFrameEnd() {
    // Waits for at least one frame end, and for another as long as a script is still on the stack
    // at that point.
    do {
        co_await engine::EndOfFrame();
    } while (InsideScript());
    CloseNow();
}

void LuaManager::CloseNow() {
    m_closePending = false;
    if (LuaFrameDriver* driver = loop.Get()) {
        driver->Stop();
        driver->GetSceneObject().GetWorld().Destroy(*driver);
    }
    loop.Reset();
    if (lua) {
        // Closed while the pointer is still set, so code that runs during the shutdown can still
        // reach the runtime through State().
        lua->Close();
        lua.reset();
    }
    m_started = false;
}

void LuaManager::ReportAndRethrow(bool fromNative) {
    try {
        // A bare throw needs an exception in flight, so this method may be called only from within
        // a catch block. The second throw passes on the same exception object.
        throw;
    } catch (const lua::Error& e) {
        if (fromNative) engine::Log::Error(e.Full());
        throw;
    }
}

// The runtime cannot outlive its host: whatever still holds script handles finds them inert.
void LuaManager::OnDestroy() {
    // Closes directly rather than through Close, since waiting for the end of the frame is not
    // possible once the host is going away.
    CloseNow();
}

}  // namespace Orvex
