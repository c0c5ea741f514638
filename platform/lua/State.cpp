/*
 * Builds, drives and tears down one Lua runtime. The constructor creates the state, on a counting
 * allocator if it can, opens the libraries inside a protected call, publishes the class registry
 * through the shared context, then narrows package loading and replaces print. Chunks are loaded
 * and then run through PCall, while a StackGuard checks that the stack comes back level. Close
 * clears the state pointer before lua_close and drops the registry after it, because finalizers
 * run in between and still read class data.
 */
#include "platform/lua/State.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/lua/BaseLibrary.h"
#include "platform/lua/Call.h"
#include "platform/lua/Context.h"
#include "platform/lua/Error.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Modules.h"
#include "platform/lua/Profiler.h"
#include "platform/lua/Registry.h"
#include "platform/lua/StackGuard.h"

namespace lua {
namespace {

// Reached when an error is raised with no protected call around it. lua_tostring gives null for an
// error value that is neither string nor number, hence the fallback text.
int Panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "unprotected Lua error: %s\n", message ? message : "(no message)");
    std::abort();
}

int OpenLibs(lua_State* L) {
    luaL_openlibs(L);
    return 0;
}

// Called from a C function under Lua, where a C++ exception must not travel through the
// interpreter's frames, so a failed log write is dropped.
void LogInfo(const char* text, size_t len) noexcept {
    try {
        engine::Log::Info(std::string_view(text, len));
    } catch (...) {
    }
}

// print(...): the arguments through tostring, separated by tabs, as one info line.
int Print(lua_State* L) {
    const int n = lua_gettop(L);
    lua_getglobal(L, "tostring");
    // An absolute index, because the buffer may leave pieces of text on the stack during the loop
    // and shift anything counted from the top.
    const int tostring = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "'tostring' must return a string to 'print'");
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    LogInfo(text, len);
    return 0;
}

// The base library's error reporter: one error line with the script's traceback. A listener or
// coroutine that fails every frame fails the same way each time: keyed on the error's first
// line, it is counted instead of written 60 times a second.
int LogError(lua_State* L) {
    size_t len = 0;
    const char* text = luaL_optlstring(L, 1, "", &len);
    try {
        const std::string_view line(text, len);
        engine::Log::ErrorThrottled(engine::Log::Key(kScriptErrorKind, line), line);
    } catch (...) {
    }
    return 0;
}

void SetString(lua_State* L, const char* table, const char* field, const std::string& value) {
    StackGuard guard(L);
    lua_getglobal(L, table);
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

}  // namespace

State::State(StateOptions options)
    : m_context(std::make_unique<detail::Context>()), m_scriptDir(std::move(options.scriptDir)) {
    if (options.countAllocations) {
        m_L = lua_newstate(&detail::CountingAlloc, m_context.get());
        // A refused allocator leaves m_L null, so counting stays false and the fallback below
        // opens a state with Lua's own allocator.
        m_context->counting = m_L != nullptr;
    }
    if (!m_L) {
        m_L = luaL_newstate();
        if (!m_L) throw Error("cannot create a Lua state");
        detail::StoreContext(m_L, m_context.get());
    }
    m_context->life->state = m_L;
    lua_atpanic(m_L, Panic);
    try {
        if (lua_cpcall(m_L, OpenLibs, nullptr) != 0) throw Error("cannot open the Lua libraries");
        m_registry = std::make_unique<Registry>(m_L, m_context.get());
        m_context->registry = m_registry.get();
        OpenModules(m_L);

        // Scripts come from the script directory only, and no native code is loaded from disk:
        // every C module is compiled in and preloaded.
        SetString(m_L, "package", "path",
                  m_scriptDir.empty() ? std::string()
                                      : m_scriptDir + "/?.lua;" + m_scriptDir + "/?/init.lua");
        SetString(m_L, "package", "cpath", "");
        {
            StackGuard guard(m_L);
            // package.loadlib opens a library by explicit path and ignores cpath, so emptying
            // cpath alone would not stop it.
            lua_getglobal(m_L, "package");
            lua_pushnil(m_L);
            lua_setfield(m_L, -2, "loadlib");
            lua_pop(m_L, 1);
            lua_pushcfunction(m_L, Print);
            lua_setglobal(m_L, "print");
        }
        LoadBaseLibrary(m_L, LogError);
        Profiler::OnRuntimeOpened(m_L);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the half-built runtime is
        // closed here.
        Close();
        throw;
    }
}

State::~State() {
    Close();
}

int State::PushCall(std::string_view dottedName) {
    return detail::PushCall(m_L, *m_context, dottedName);
}

Registry& State::Types() {
    // While Close runs, the registry still exists but m_L is already null; the second test refuses
    // that window too.
    if (!m_registry || !IsOpen()) throw Error("the script runtime is closed");
    return *m_registry;
}

void State::Close() {
    if (!m_L) return;
    Profiler::Forget(m_L);
    // Finalizers run by lua_close must already see the runtime as closed, so the pointers are
    // cleared first and a local keeps the state.
    lua_State* L = m_L;
    m_L = nullptr;
    m_context->life->state = nullptr;
    lua_close(L);
    m_context->registry = nullptr;
    m_registry.reset();
    if (m_context->counting && m_context->bytes != 0) {
        engine::Log::Error("lua runtime leaked " + std::to_string(m_context->bytes) + " bytes in " +
                           std::to_string(m_context->blocks) + " blocks");
    }
}

void State::Run(const std::string& code, const std::string& chunkName) {
    lua_State* L = this->L();
    if (!L) throw Error("the script runtime is closed");
    StackGuard guard(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
        // Copied before the pop, after which Lua may collect the string. The pop levels the stack
        // before the throw unwinds through the guard.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw Error(message);
    }
    PCall(L, 0, 0);
}

std::vector<Value> State::Eval(const std::string& code, const std::string& chunkName) {
    lua_State* L = this->L();
    if (!L) throw Error("the script runtime is closed");
    StackGuard guard(L);
    // LUA_MULTRET leaves an unknown number of results above this mark: with base 2 and a top of 5
    // they sit at 3, 4 and 5.
    const int base = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), chunkName.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw Error(message);
    }
    PCall(L, 0, LUA_MULTRET);
    std::vector<Value> results;
    for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(Value::At(L, i));
    lua_settop(L, base);
    return results;
}

void State::DoFile(const std::string& name) {
    lua_State* L = this->L();
    if (!L) throw Error("the script runtime is closed");
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
        throw Error("script name outside the script directory: " + name);
    const std::string path = m_scriptDir.empty() ? name : m_scriptDir + "/" + name;
    StackGuard guard(L);
    if (luaL_loadfile(L, path.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw Error(message);
    }
    PCall(L, 0, 0);
}

Value State::Global(const std::string& dottedName) {
    lua_State* L = this->L();
    if (!L) return {};
    StackGuard guard(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    while (true) {
        // For Network.OnSocket the first round takes substr(0, 7); the second starts at 8 and
        // finds no dot, and substr clamps the huge count to the rest of the string.
        const std::size_t dot = dottedName.find('.', start);
        const std::string part = dottedName.substr(start, dot - start);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            return {};
        }
        lua_pushlstring(L, part.data(), part.size());
        // Raw access runs no metamethods, so the lookup executes no script code. Removing the
        // table below leaves one value on the stack for the next round.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    Value v = Value::At(L, -1);
    lua_pop(L, 1);
    return v;
}

void State::CollectGarbage() {
    if (lua_State* L = this->L()) lua_gc(L, LUA_GCCOLLECT, 0);
}

bool State::CountsAllocations() const {
    return m_context->counting;
}
// The context outlives Close, so the counts can still be read afterwards.
std::size_t State::AllocatedBytes() const {
    return m_context->bytes;
}
std::size_t State::AllocatedBlocks() const {
    return m_context->blocks;
}

}  // namespace lua
