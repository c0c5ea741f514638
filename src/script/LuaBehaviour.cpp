#include "src/script/LuaBehaviour.h"

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Stack.h"
#include "src/core/Error.h"

namespace Orvex {

namespace {

void PushArg(lua_State* L, const LuaBehaviour::Arg& a) {
    using Kind = LuaBehaviour::Arg::Kind;
    switch (a.GetKind()) {
        case Kind::Bool:
            lua_pushboolean(L, a.AsBool() ? 1 : 0);
            break;
        case Kind::Number:
            lua_pushnumber(L, a.AsNumber());
            break;
        case Kind::Text:
            lua_pushlstring(L, a.AsText().data(), a.AsText().size());
            break;
        case Kind::Object:
            lua::Push(L, a.AsObject());
            break;
        case Kind::Vector2:
            lua::Push(L, a.AsVector2());
            break;
        case Kind::None:
            lua_pushnil(L);
            break;
    }
}

void PushSceneObject(lua_State* L, const LuaBehaviour::Arg& a) {
    auto* so = a.GetKind() == LuaBehaviour::Arg::Kind::Object
                   ? dynamic_cast<engine::SceneObject*>(a.AsObject())
                   : nullptr;
    lua::Push(L, so);
}

}  // namespace

LuaBehaviour::~LuaBehaviour() = default;

void LuaBehaviour::RegisterDelegate(const std::string& name, lua::FunctionRef action) {
    _callers.try_emplace(name, std::move(action));
}

void LuaBehaviour::RemoveDelegate(const std::string& name) {
    // Dropping the share here is what releases the function once nobody else holds it; a
    // removed handler that stayed referenced would live as long as the runtime.
    _callers.erase(name);
}

void LuaBehaviour::_CallDelegate(const std::string& name, const std::vector<Arg>& data) {
    auto it = _callers.find(name);
    if (it == _callers.end() || !engine::Application::isPlaying()) return;
    if (data.empty()) throw Error("LuaBehaviour._CallDelegate: no event data for " + name);
    // A copy: the script may remove (and so release) its own handler while it runs.
    const lua::FunctionRef func = it->second;
    lua_State* L = func.State();
    if (!L) return;
    lua::StackGuard guard(L);
    func.Push(L);
    PushSceneObject(L, data[0]);
    int nargs = 1;
    if (data.size() >= 2) {
        PushArg(L, data[1]);
        nargs = 2;
    }
    lua::Error error("");
    if (!lua::TryPCall(L, nargs, 0, &error)) engine::Log::Error(error.Full());
}

void LuaBehaviour::OnDestroy() {
    _callers.clear();
}

}  // namespace Orvex
