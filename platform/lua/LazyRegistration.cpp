// Classes registered on first use. Registration costs start-up time for classes most games never
// touch, so a few are only announced: their type gets a placeholder class record (so that native
// pushes and look-ups can find and define it), and their module table an `__index` that defines
// the class when a script first reads its name. Once defined, the class table sits in the module
// table itself, and later reads never reach the `__index` again.

#include <exception>
#include <string>

#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Registry.h"
#include "platform/lua/StackGuard.h"

namespace lua {

using namespace detail;

namespace {

char g_lazyIndexKey;  // marks a module metatable whose __index is ModuleIndex

// Runs the definition behind the exception boundary: 1 defined, 0 nothing pending, -1 error
// left in the context.
int DefineBoundary(lua_State* L, const char* module, const char* name) noexcept {
    Context& ctx = ContextOf(L);
    try {
        return RegistryOf(L).DefinePending(module, name) ? 1 : 0;
    } catch (const std::exception& e) {
        try {
            ctx.pendingError = e.what();
        } catch (...) {
            ctx.pendingError.clear();
        }
    } catch (...) {
        ctx.pendingError = "native exception while registering " + std::string(name);
    }
    return -1;
}

// Module metatable __index (table, key). Upvalue 1: the module's name; 2: the __index the
// metatable had before (nil, a table or a function), consulted for every other key.
int ModuleIndex(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        const int defined =
            DefineBoundary(L, lua_tostring(L, lua_upvalueindex(1)), lua_tostring(L, 2));
        if (defined < 0) {
            const std::string& text = ContextOf(L).pendingError;
            lua_pushlstring(L, text.data(), text.size());
            return lua_error(L);
        }
        if (defined > 0) {
            lua_settop(L, 2);
            lua_rawget(L, 1);
            return 1;
        }
    }
    const int previous = lua_upvalueindex(2);
    if (lua_isnil(L, previous)) return 0;
    if (lua_type(L, previous) == LUA_TFUNCTION) {
        lua_pushvalue(L, previous);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_call(L, 2, 1);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, previous);
    return 1;
}

}  // namespace

void Registry::DefineOnFirstUse(std::type_index type, std::string_view module,
                                std::string_view name, std::function<void(Registry&)> define) {
    if (module.empty())
        throw Error("a class registered on first use needs a module: " + std::string(name));
    auto& slot = m_byType[type];
    if (slot && (slot->defined || slot->lazy))
        throw Error("class registered twice: " + std::string(module) + "." + std::string(name));
    for (const PendingClass& p : m_pending)
        if (p.module == module && p.name == name)
            throw Error("name registered twice: " + std::string(module) + "." + std::string(name));

    lua_State* L = m_L;
    StackGuard guard(L);
    PushModule(module);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (taken) {
        lua_pop(L, 1);
        throw Error("name registered twice: " + std::string(module) + "." + std::string(name));
    }
    // Stack: module. Install ModuleIndex once per module, keeping what was there.
    if (!lua_getmetatable(L, -1)) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, -3);
    }
    lua_pushlightuserdata(L, &g_lazyIndexKey);
    lua_rawget(L, -2);
    const bool installed = lua_toboolean(L, -1);
    lua_pop(L, 1);
    if (!installed) {
        lua_pushliteral(L, "__index");
        lua_pushlstring(L, module.data(), module.size());
        lua_pushliteral(L, "__index");
        lua_rawget(L, -4);
        lua_pushcclosure(L, ModuleIndex, 2);
        lua_rawset(L, -3);
        lua_pushlightuserdata(L, &g_lazyIndexKey);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 2);

    if (!slot) slot = std::make_unique<ClassInfo>();
    slot->type = type;
    slot->module = std::string(module);
    slot->name = std::string(name);
    slot->fullName = std::string(module) + "." + std::string(name);
    slot->lazy = true;
    m_pending.push_back({type, std::string(module), std::string(name), std::move(define)});
}

void Registry::RunPending(std::size_t index) {
    // Taken out first: a definition that looks its own type up must not run itself again.
    PendingClass pending = std::move(m_pending[index]);
    m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(index));
    pending.define(*this);
    const ClassInfo* cls = Find(pending.type);
    if (!cls || !cls->defined)
        throw Error("the registration of " + pending.module + "." + pending.name +
                    " did not define it");
    Finish();
}

ClassInfo* Registry::Resolve(std::type_index type) {
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].type != type) continue;
        RunPending(i);
        break;
    }
    ClassInfo* cls = Find(type);
    return cls && cls->defined ? cls : nullptr;
}

bool Registry::DefinePending(std::string_view module, std::string_view name) {
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].module != module || m_pending[i].name != name) continue;
        RunPending(i);
        return true;
    }
    return false;
}

void Registry::DefineAllPending() {
    while (!m_pending.empty()) RunPending(0);
}

}  // namespace lua
