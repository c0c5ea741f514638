#pragma once
// The script host (registered as "LuaScriptMgr"): creates the one script runtime, registers the
// framework for scripts, runs "Main.lua" and keeps the per-frame driver; native code calls
// script functions by name through it. Main thread only; every call into the scripts is
// protected, and a script error from a call that native code started is logged with its
// traceback before it is rethrown.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/FrameTask.h"
#include "platform/engine/Object.h"
#include "platform/lua/Ref.h"
#include "src/core/Manager.h"
#include "src/core/Value.h"
#include "src/util/IScriptRuntime.h"

namespace lua {
class Registry;
class State;
}  // namespace lua

namespace Orvex {

class LuaFrameDriver;

class LuaManager : public Manager, public IScriptRuntime {
public:
    // Registers the framework's classes for the scripts of a new runtime. The script host does
    // not know the classes it hosts: the composition root installs the registration (the
    // bindings library's BindAll) before the first InitLua; none registers nothing.
    using Registration = void (*)(lua::Registry&);
    static void SetRegistration(Registration registration);

    LuaManager();
    ~LuaManager() override;

    // Creates the runtime on the script search path (Util::SandBoxPath() + "lua") with its
    // compiled-in modules and registers the framework for scripts. While a runtime exists it
    // logs an error and does nothing. Throws when registration fails (no runtime is kept).
    void InitLua();
    // Runs "Main.lua", calls its global "Main" and starts the per-frame driver on this
    // component's scene object. After the scripts have started it logs an error and does
    // nothing. A script error propagates (lua::Error) and the driver is not started; throws
    // Orvex::Error when there is no runtime.
    void InitStart();
    // Runs the script file `filename` from the search path; errors propagate (lua::Error).
    void DoFile(const std::string& filename);
    // Calls the script function `funcName` (a global, or "Table.func" through nested tables,
    // each step looked up as Lua's indexing does, `__index` included) with the first three of
    // `args` at most; returns its results, or none when there is no runtime or no such function
    // (the miss is logged as "Lua function {0} not exists"). Throws lua::Error when the script
    // raises one, in the function or in an `__index` metamethod on the way.
    std::optional<std::vector<Value>> CallFunction(const std::string& funcName,
                                                   const std::vector<Value>& args) override;
    // The same with script values, for callers that hold them (the script-facing form).
    std::optional<std::vector<lua::Value>> CallFunctionValues(const std::string& funcName,
                                                              std::span<const lua::Value> args);
    // The same into `results` (cleared first, its storage reused): for callers that call often.
    // Returns false where the others return none.
    bool CallFunctionInto(const std::string& funcName, std::span<const lua::Value> args,
                          std::vector<lua::Value>& results);
    // A full garbage collection of the runtime (nothing without one).
    void LuaGC() override;
    // Stops and destroys the per-frame driver, then closes the runtime; every script handle held
    // by native code becomes inert. Without driver or runtime it does nothing, so a second call
    // is harmless. Asked for while a script is running, it is carried out at the end of the
    // frame instead, never under the running script.
    void Close();

    // The runtime, or null before InitLua and after Close.
    lua::State* State() const { return lua.get(); }
    LuaFrameDriver* Loop() const { return loop.Get(); }
    bool ScriptsStarted() const { return m_started; }
    bool ClosePending() const { return m_closePending; }
    // Whether a script is running now (native code was called from a script).
    bool InsideScript() const;
    // Whether `fullName` ("Orvex.LuaManager") names a class registered for the scripts.
    // Classes registered on first use count before any script has used them.
    bool IsRegisteredType(const std::string& fullName) const;

    const char* TypeName() const override { return "LuaManager"; }

protected:
    void OnDestroy() override;

private:
    static Registration& RegistrationSlot();
    // Where a call by name lies on the stack: the top before it (the handler just above) and
    // the function's index (0: no such function).
    struct PreparedCall {
        int base;
        int function;
    };
    // Pushes the traceback handler and the function `funcName` names; a miss is logged and
    // pushes nothing.
    PreparedCall BeginCall(const std::string& funcName);
    // Calls what BeginCall pushed with the `nargs` arguments above it; leaves the results from
    // the function's index up. On a script error the stack is back at `base` and the error
    // rethrown.
    void FinishCall(const PreparedCall& call, int nargs);
    engine::FrameTask CloseAtFrameEnd();
    void CloseNow();
    // Logs a script error of a call that native code started, then rethrows it.
    [[noreturn]] void ReportAndRethrow(bool fromNative);

    std::unique_ptr<lua::State> lua;
    engine::Handle<LuaFrameDriver> loop;
    bool m_started = false;
    bool m_closePending = false;
};

}  // namespace Orvex
