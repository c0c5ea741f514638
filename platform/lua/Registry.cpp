#include "platform/lua/Registry.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <set>

#include "platform/engine/Log.h"
#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"

namespace lua {
namespace detail {
namespace {

// Key, in every class metatable, of the class it belongs to.
char g_classKey;

constexpr std::size_t kValueOffset = (sizeof(Box) + 15) & ~std::size_t{15};

std::atomic<std::uint64_t> g_nextSerial{1};

// Raises the pending error of the runtime. Called only after every C++ object of the failing
// call has been destroyed.
[[noreturn]] int RaisePending(lua_State* L, Context& ctx) {
    lua_pushlstring(L, ctx.pendingError.data(), ctx.pendingError.size());
    lua_error(L);
    __builtin_unreachable();
}

void SetPending(Context& ctx, std::string_view text) noexcept {
    try {
        ctx.pendingError.assign(text);
    } catch (...) {
        ctx.pendingError.clear();
    }
}

// The exception boundary of every bound function: returns the number of results, or -1 with
// the error text left in the context.
int Dispatch(lua_State* L, const FunctionInfo& f) noexcept {
    const int n = lua_gettop(L);
    try {
        for (const auto& form : f.forms) {
            if (form->Fits(L, n)) return form->Invoke(L, n);
        }
        if (f.instance && n >= 1) {
            if (Box* box = ToBox(L, 1); box && !box->Alive()) {
                SetPending(*f.context, "attempt to call " + f.fullName + " on a destroyed object");
                return -1;
            }
        }
        SetPending(*f.context, f.noMatchError);
    } catch (const std::exception& e) {
        SetPending(*f.context, e.what());
    } catch (...) {
        SetPending(*f.context, "native exception in " + f.fullName);
    }
    return -1;
}

int CallFunction(lua_State* L) {
    const auto* f = static_cast<const FunctionInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int results = Dispatch(L, *f);
    if (results >= 0) return results;
    return RaisePending(L, *f->context);
}

// 1: value pushed; 0: object not usable; -1: error pending.
int GetBoundary(lua_State* L, const PropertyInfo& p, int self) noexcept {
    try {
        return p.get->Get(L, self) ? 1 : 0;
    } catch (const std::exception& e) {
        SetPending(*p.context, e.what());
    } catch (...) {
        SetPending(*p.context, "native exception in " + p.fullName);
    }
    return -1;
}

int SetBoundary(lua_State* L, const PropertyInfo& p, int self, int value) noexcept {
    try {
        return p.set->Set(L, self, value) ? 1 : 0;
    } catch (const std::exception& e) {
        SetPending(*p.context, e.what());
    } catch (...) {
        SetPending(*p.context, "native exception in " + p.fullName);
    }
    return -1;
}

bool SelfUsable(lua_State* L, int self) {
    Box* box = ToBox(L, self);
    return box && box->Alive();
}

int RunGetter(lua_State* L, const PropertyInfo& p, int self) {
    const int r = GetBoundary(L, p, self);
    if (r == 1) return 1;
    if (r == 0) SetPending(*p.context, "attempt to index " + p.name + " on a nil value");
    return RaisePending(L, *p.context);
}

int RunSetter(lua_State* L, const PropertyInfo& p, int self, int value) {
    if (!p.set) {
        SetPending(*p.context, "attempt to write read-only variable " + p.fullName);
        return RaisePending(L, *p.context);
    }
    const int r = SetBoundary(L, p, self, value);
    if (r == 1) return 0;
    if (r == 0) {
        if (self != 0 && !SelfUsable(L, self))
            SetPending(*p.context, "attempt to index " + p.name + " on a nil value");
        else
            SetPending(*p.context, "invalid value for variable " + p.fullName);
    }
    return RaisePending(L, *p.context);
}

// Instance metatable __index: upvalue 1 is the flattened member table.
int InstanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) return 1;
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return RunGetter(L, *p, 1);
}

int InstanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
        const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return RunSetter(L, *p, 1, 3);
    }
    const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushfstring(L, "attempt to set unknown field %s of %s", luaL_typename(L, 2),
                    cls->fullName.c_str());
    if (lua_type(L, 2) == LUA_TSTRING) {
        lua_pop(L, 1);
        lua_pushfstring(L, "attempt to set unknown field %s of %s", lua_tostring(L, 2),
                        cls->fullName.c_str());
    }
    return lua_error(L);
}

// Class table __index and __newindex: upvalue 1 is the statics table; __index's upvalue 3 is
// the member table, so that `Class.Method(object, ...)` reaches instance functions too.
int StaticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(3));
        if (lua_type(L, -1) != LUA_TFUNCTION) lua_pushnil(L);
        return 1;
    }
    if (lua_type(L, -1) != LUA_TLIGHTUSERDATA) return 1;
    const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return RunGetter(L, *p, 0);
}

int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
        const auto* p = static_cast<const PropertyInfo*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return RunSetter(L, *p, 0, 3);
    }
    if (!lua_isnil(L, -1)) {
        const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
        lua_pushfstring(L, "attempt to write constant %s.%s", cls->fullName.c_str(),
                        lua_tostring(L, 2));
        return lua_error(L);
    }
    lua_pop(L, 1);
    lua_rawset(L, 1);
    return 0;
}

int Collect(lua_State* L) {
    auto* box = static_cast<Box*>(lua_touserdata(L, 1));
    if (!box || box->magic != kBoxMagic) return 0;
    if (box->kind == BoxKind::Owned && box->ptr)
        box->cls->deleteOwned(box->ptr);
    else if (box->kind == BoxKind::Value && box->ptr)
        box->cls->destroyValue(box->ptr);
    box->~Box();
    box->magic = 0;
    return 0;
}

int DescribeBoundary(lua_State* L, const Box& box, Context& ctx) noexcept {
    try {
        std::string text;
        if (!box.Alive()) {
            text = box.cls->fullName + ": destroyed";
        } else if (box.cls->describe) {
            text = box.cls->describe(box.ptr, *box.cls);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, ": %p", box.identity);
            text = box.cls->fullName + buf;
        }
        ctx.pendingError = std::move(text);
        return 1;
    } catch (const std::exception& e) {
        SetPending(ctx, e.what());
    }
    return -1;
}

int ToString(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) {
        lua_pushstring(L, "(not a native object)");
        return 1;
    }
    Context& ctx = ContextOf(L);
    // The text travels through the context's buffer: no C++ string lives across the push.
    if (DescribeBoundary(L, *box, ctx) < 0) return RaisePending(L, ctx);
    lua_pushlstring(L, ctx.pendingError.data(), ctx.pendingError.size());
    return 1;
}

int Equal(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    lua_pushboolean(L, a && b && a->identity == b->identity);
    return 1;
}

std::string FullName(std::string_view module, std::string_view name) {
    return module.empty() ? std::string(name) : std::string(module) + "." + std::string(name);
}

}  // namespace

Box* ToBox(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, index) < sizeof(Box)) return nullptr;
    if (!lua_getmetatable(L, index)) return nullptr;
    lua_pushlightuserdata(L, &g_classKey);
    lua_rawget(L, -2);
    auto* cls = static_cast<ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    if (!cls) return nullptr;
    auto* box = static_cast<Box*>(lua_touserdata(L, index));
    // The magic word guards against a script moving a class metatable onto a foreign userdata.
    if (box->magic != kBoxMagic || box->cls != cls) return nullptr;
    return box;
}

void* ObjectAs(const Box& box, const ClassInfo* want) {
    void* p = box.ptr;
    for (const ClassInfo* c = box.cls; c != want && c; c = c->base) p = c->toBase(p);
    return p;
}

Box* NewBox(lua_State* L, ClassInfo* cls, BoxKind kind) {
    const std::size_t size = kind == BoxKind::Value ? kValueOffset + cls->valueSize : sizeof(Box);
    void* mem = lua_newuserdata(L, size);
    auto* box = new (mem) Box;
    box->cls = cls;
    if (kind == BoxKind::Value) box->ptr = static_cast<char*>(mem) + kValueOffset;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    // The kind is set by the caller once the object is in place, so that a failure before that
    // leaves a box the collector ignores.
    return box;
}

Registry& RegistryOf(lua_State* L) {
    return *ContextOf(L).registry;
}

}  // namespace detail

using namespace detail;

Registry::Registry(lua_State* L, Context* context)
    : m_L(L),
      m_context(context),
      m_serial(g_nextSerial++),
      m_started(std::chrono::steady_clock::now()) {
    StackGuard guard(L);
    lua_pushcfunction(L, Equal);
    m_eqRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

Registry::~Registry() = default;

ClassInfo& Registry::Define(std::type_index type, std::string_view module, std::string_view name) {
    lua_State* L = m_L;
    StackGuard guard(L);
    auto& slot = m_byType[type];
    if (slot && slot->defined) throw Error("class registered twice: " + slot->fullName);
    PushModule(module);
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, -2);
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 2);
    if (taken) throw Error("name registered twice: " + FullName(module, name));

    if (!slot) slot = std::make_unique<ClassInfo>();
    ClassInfo& cls = *slot;
    cls.module = std::string(module);
    cls.name = std::string(name);
    cls.fullName = FullName(module, name);
    cls.type = type;
    cls.defined = true;
    cls.chain = {&cls};
    m_order.push_back(&cls);

    lua_newtable(L);
    cls.membersRef = (lua_pushvalue(L, -1), luaL_ref(L, LUA_REGISTRYINDEX));
    lua_newtable(L);
    cls.staticsRef = (lua_pushvalue(L, -1), luaL_ref(L, LUA_REGISTRYINDEX));
    // Stack: members, statics.

    lua_newtable(L);  // instance metatable
    lua_pushlightuserdata(L, &g_classKey);
    lua_pushlightuserdata(L, &cls);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -4);
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, InstanceIndex, 2);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__newindex");
    lua_pushvalue(L, -4);
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, InstanceNewIndex, 2);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, Collect);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__tostring");
    lua_pushcfunction(L, ToString);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__eq");
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_eqRef);
    lua_rawset(L, -3);
    cls.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);  // class table
    lua_newtable(L);  // its metatable
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -4);  // statics
    lua_pushlightuserdata(L, &cls);
    lua_pushvalue(L, -7);  // members
    lua_pushcclosure(L, StaticIndex, 3);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__newindex");
    lua_pushvalue(L, -4);
    lua_pushlightuserdata(L, &cls);
    lua_pushcclosure(L, StaticNewIndex, 2);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    cls.classTableRef = (lua_pushvalue(L, -1), luaL_ref(L, LUA_REGISTRYINDEX));
    PushModule(module);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 4);  // module, class table, statics, members
    return cls;
}

FunctionInfo& Registry::NewFunction(std::string fullName, bool instance, bool ctor) {
    auto f = std::make_unique<FunctionInfo>();
    f->noMatchError =
        (ctor ? "invalid arguments to ctor method: " : "invalid arguments to method: ") + fullName;
    f->fullName = std::move(fullName);
    f->context = m_context;
    f->instance = instance;
    m_functions.push_back(std::move(f));
    return *m_functions.back();
}

PropertyInfo& Registry::NewProperty(std::string fullName, std::string name) {
    auto p = std::make_unique<PropertyInfo>();
    p->fullName = std::move(fullName);
    p->name = std::move(name);
    p->context = m_context;
    m_properties.push_back(std::move(p));
    return *m_properties.back();
}

void Registry::AddInstanceFunction(ClassInfo& cls, std::string_view name, FunctionInfo& f) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.membersRef);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, CallFunction, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back({std::string(name), "function"});
}

void Registry::AddStaticFunction(ClassInfo& cls, std::string_view name, FunctionInfo& f,
                                 std::string_view kind) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.classTableRef);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, CallFunction, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back({std::string(name), std::string(kind)});
}

void Registry::AddRawFunction(ClassInfo& cls, std::string_view name, int (*fn)(lua_State*)) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.classTableRef);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushcfunction(m_L, fn);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back({std::string(name), "static function"});
}

void Registry::AddInstanceProperty(ClassInfo& cls, PropertyInfo& p) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.membersRef);
    lua_pushlstring(m_L, p.name.data(), p.name.size());
    lua_pushlightuserdata(m_L, &p);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back({p.name, p.set ? "variable (rw)" : "variable (ro)"});
}

void Registry::AddStaticProperty(ClassInfo& cls, PropertyInfo& p) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.staticsRef);
    lua_pushlstring(m_L, p.name.data(), p.name.size());
    lua_pushlightuserdata(m_L, &p);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back({p.name, p.set ? "static variable (rw)" : "static variable (ro)"});
}

void Registry::AddConstantFromTop(ClassInfo& cls, std::string_view name, std::string_view kind) {
    StackGuard guard(m_L, -1);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.staticsRef);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushvalue(m_L, -3);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 2);
    cls.docs.push_back({std::string(name), std::string(kind)});
}

void Registry::AddModuleFunction(std::string_view module, std::string_view name, FunctionInfo& f,
                                 std::string_view doc) {
    StackGuard guard(m_L);
    PushModule(module);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, CallFunction, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    m_moduleFunctionsDoc.push_back(std::string(module) + "\n" + std::string(name) + "\n" +
                                   std::string(doc));
}

void Registry::SetCallable(ClassInfo& cls, FunctionInfo& f) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.classTableRef);
    lua_getmetatable(m_L, -1);
    lua_pushliteral(m_L, "__call");
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, CallFunction, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 2);
}

void Registry::PushModule(std::string_view module) {
    lua_State* L = m_L;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    while (!module.empty()) {
        const auto dot = module.find('.');
        const std::string_view part = module.substr(0, dot);
        module = dot == std::string_view::npos ? std::string_view{} : module.substr(dot + 1);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
    }
}

void Registry::Finish() {
    lua_State* L = m_L;
    StackGuard guard(L);
    for (ClassInfo* cls : m_order) {
        if (cls->baseType == typeid(void)) continue;
        ClassInfo* base = Find(cls->baseType);
        if (!base || !base->defined)
            throw Error("base class of " + cls->fullName + " is not registered");
        cls->base = base;
    }
    for (ClassInfo* cls : m_order) {
        std::vector<ClassInfo*> up;
        std::set<ClassInfo*> seen;
        for (ClassInfo* c = cls; c; c = c->base) {
            if (!seen.insert(c).second) throw Error("class hierarchy loops at " + cls->fullName);
            up.push_back(c);
        }
        cls->chain.assign(up.rbegin(), up.rend());
        cls->depth = cls->chain.size() - 1;
    }
    for (ClassInfo* cls : m_order) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
        for (ClassInfo* b = cls->base; b; b = b->base) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, b->membersRef);
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                lua_pushvalue(L, -2);
                lua_rawget(L, -5);
                const bool own = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (own) {
                    lua_pop(L, 1);
                    continue;
                }
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    // Classes without variables index their flattened member table directly: a method lookup
    // then costs one table access and no native call.
    for (ClassInfo* cls : m_order) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
        bool hasVariables = false;
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) hasVariables = true;
            lua_pop(L, 1);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
        lua_pushliteral(L, "__index");
        if (hasVariables) {
            lua_pushvalue(L, -3);
            lua_pushlightuserdata(L, cls);
            lua_pushcclosure(L, InstanceIndex, 2);
        } else {
            lua_pushvalue(L, -3);
        }
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    m_started = now;
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    engine::Log::Debug(std::string("Register lua type cost time: ") + text);
}

std::string Registry::ApiReference() const {
    std::vector<std::string> modules;
    auto addModule = [&](const std::string& m) {
        for (const auto& x : modules)
            if (x == m) return;
        modules.push_back(m);
    };
    for (const ClassInfo* cls : m_order) addModule(cls->module);
    for (const auto& doc : m_moduleFunctionsDoc) addModule(doc.substr(0, doc.find('\n')));

    std::string out = "# Script API reference\n";
    for (const auto& module : modules) {
        out += "\n## " +
               (module.empty() ? std::string("Global namespace") : "Module `" + module + "`") +
               "\n";
        bool any = false;
        for (const auto& doc : m_moduleFunctionsDoc) {
            const auto a = doc.find('\n');
            const auto b = doc.find('\n', a + 1);
            if (doc.substr(0, a) != module) continue;
            if (!any) out += "\n| Function | Kind |\n|---|---|\n";
            any = true;
            out += "| `" + doc.substr(a + 1, b - a - 1) + "` | " + doc.substr(b + 1) + " |\n";
        }
        for (const ClassInfo* cls : m_order) {
            if (cls->module != module) continue;
            const char* what = cls->isStaticLibrary ? "static library"
                               : cls->isCallback    ? "callback type"
                               : cls->valueType     ? "value type"
                                                    : "class";
            out += "\n### `" + cls->fullName + "` (" + what + ")\n";
            if (cls->base) out += "\nBase: `" + cls->base->fullName + "`\n";
            if (cls->docs.empty()) {
                out += "\nNo members of its own.\n";
                continue;
            }
            out += "\n| Member | Kind |\n|---|---|\n";
            for (const auto& m : cls->docs) out += "| `" + m.name + "` | " + m.kind + " |\n";
        }
    }
    return out;
}

}  // namespace lua
