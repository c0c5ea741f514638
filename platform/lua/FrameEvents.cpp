/*
 * Fetches four script functions once, at construction, and keeps them as handles, so replacing a
 * field in the hooks table later does not change what the frame calls run.
 */
#include "platform/lua/FrameEvents.h"

#include "platform/engine/Log.h"
#include "platform/lua/BaseLibrary.h"
#include "platform/lua/Error.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/State.h"

namespace lua {
namespace {

FunctionRef Hook(lua_State* L, const char* name) {
    StackGuard guard(L);
    PushFrameHooks(L);
    lua_getfield(L, -1, name);
    // Pop takes the function off the stack, so the lua_pop below removes just the hooks table:
    // depth n+2, n+1, then n.
    FunctionRef f(Ref::Pop(L));
    lua_pop(L, 1);
    return f;
}

}  // namespace

FrameEvents::FrameEvents(State& state) {
    lua_State* L = state.L();
    // Must come before the lookups, which use L directly.
    if (!L) throw Error("the script runtime is closed");
    m_update = Hook(L, "Update");
    m_lateUpdate = Hook(L, "LateUpdate");
    m_fixedUpdate = Hook(L, "FixedUpdate");
    m_endOfFrame = Hook(L, "EndOfFrame");
}

void FrameEvents::Raise(const FunctionRef& hook, std::initializer_list<Value> args) {
    try {
        hook.Call(args);
    } catch (const Error& e) {
        // Errors with the same what() share one throttle key, while the logged text is Full().
        engine::Log::ErrorThrottled(engine::Log::Key(kScriptErrorKind, e.what()), e.Full());
    }
}

void FrameEvents::Update(double deltaTime, double unscaledDeltaTime) {
    // List order is the script's argument order.
    Raise(m_update, {deltaTime, unscaledDeltaTime});
}

void FrameEvents::LateUpdate() {
    Raise(m_lateUpdate, {});
}

void FrameEvents::FixedUpdate(double fixedDeltaTime) {
    Raise(m_fixedUpdate, {fixedDeltaTime});
}

void FrameEvents::EndOfFrame() {
    Raise(m_endOfFrame, {});
}

}  // namespace lua
