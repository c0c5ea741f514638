/*
 * Builds, inside one Lua state, the tables, metatables and closures through which scripts reach
 * native classes. Define creates the skeleton of a class: a member table, a statics table, an
 * instance metatable and a class table stored under its module. The Add methods then fill those
 * tables and record a doc entry beside each script entry, and Finish links base classes, copies
 * inherited members down and picks the final instance lookup. Lua holds plain pointers to the info
 * objects, which this registry owns on the heap. Methods and variables must therefore be added
 * between Define and Finish for derived classes to inherit them.
 */
#include "platform/lua/Registry.h"

#include <atomic>
#include <cstdio>
#include <set>

#include "platform/engine/Log.h"
#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/StackGuard.h"
#include "platform/lua/Trampolines.h"

namespace lua {
namespace {

// Numbers each registry, so that the per-type cache in Find<T>() can tell a new registry from a
// destroyed one that had the same address. It starts at 1 because 0 is the cache's initial serial.
std::atomic<std::uint64_t> g_nextSerial{1};

std::string FullName(std::string_view module, std::string_view name) {
    return module.empty() ? std::string(name) : std::string(module) + "." + std::string(name);
}

}  // namespace

using namespace detail;

Registry::Registry(lua_State* L, Context* context)
    : m_L(L),
      m_context(context),
      m_serial(g_nextSerial++),
      m_started(std::chrono::steady_clock::now()) {
    StackGuard guard(L);
    lua_pushcfunction(L, Equal);
    m_eqRef = luaL_ref(L, LUA_REGISTRYINDEX);
    // The null test scripts need in Lua 5.1, where `obj == nil` never asks the object.
    lua_pushcfunction(L, IsNull);
    lua_setglobal(L, "IsNull");
    FormDoc isNull;
    isNull.params = {{TypeDoc::Kind::Any}};
    isNull.names = {"obj"};
    isNull.results = {{TypeDoc::Kind::Boolean}};
    m_moduleFunctions.push_back({"", "IsNull", "function", nullptr, std::move(isNull)});
}

// Removes nothing from the Lua state, where closures and metatables still hold plain pointers to
// the class, function and property objects freed here. No script may go through these bindings
// afterwards.
Registry::~Registry() = default;

ClassInfo& Registry::Define(std::type_index type, std::string_view module, std::string_view name) {
    lua_State* L = m_L;
    StackGuard guard(L);
    // The entry may already hold a ClassInfo that is known but not yet defined. That object is
    // filled in rather than replaced, so pointers to it stay valid.
    auto& slot = m_byType[type];
    if (slot && slot->defined) throw Error("class registered twice: " + slot->fullName);
    PushModule(module);
    lua_pushlstring(L, name.data(), name.size());
    // The raw read bypasses any __index on the module table, so only a name really stored there
    // counts as taken.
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
    // Together with depth 0 this lets IsA match the class with itself before Finish has run; its
    // ancestors are only known afterwards.
    cls.chain = {&cls};
    m_order.push_back(&cls);

    lua_newtable(L);
    // luaL_ref pops what it stores, so a copy is referenced and the table itself stays on the
    // stack to become an upvalue below.
    cls.membersRef = (lua_pushvalue(L, -1), luaL_ref(L, LUA_REGISTRYINDEX));
    lua_newtable(L);
    cls.staticsRef = (lua_pushvalue(L, -1), luaL_ref(L, LUA_REGISTRYINDEX));
    // Stack: members, statics.

    lua_newtable(L);  // instance metatable
    lua_pushlightuserdata(L, &g_classKey);
    lua_pushlightuserdata(L, &cls);
    lua_rawset(L, -3);
    // Index -4 below is the member table: above it lie statics, the metatable and the key just
    // pushed. This native lookup serves until Finish decides whether the class can do without it.
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -4);
    lua_pushcclosure(L, InstanceVariable, 1);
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
    // Fetches the stored function instead of pushing Equal again, since every lua_pushcfunction in
    // Lua 5.1 makes a new function object that would not compare equal to the others.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_eqRef);
    lua_rawset(L, -3);
    cls.metatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);  // class table
    lua_newtable(L);  // its metatable
    // Runs only for keys the class table itself lacks, so static functions, which are stored there
    // directly, never pay for this call. The upvalues are statics, the class and members, in that
    // order; members is at -7 once the first two are pushed.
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
    // Built before fullName is moved from below.
    f->noMatchError =
        (ctor ? "invalid arguments to ctor method: " : "invalid arguments to method: ") + fullName;
    f->fullName = std::move(fullName);
    f->context = m_context;
    f->instance = instance;
    // Each function object has its own allocation, so the address held by a closure survives
    // growth of this vector.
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
    // A function goes in as a closure, whereas a variable goes in as bare light userdata. Finish
    // relies on that difference to tell them apart.
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, CallFunction, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back({std::string(name), "function", &f});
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
    cls.docs.push_back({std::string(name), std::string(kind), &f});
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
    // The label depends on whether a setter is present now, so the accessors must be in place
    // before the property is added.
    cls.docs.push_back({p.name, p.set ? "variable (rw)" : "variable (ro)", nullptr, &p});
}

void Registry::AddStaticProperty(ClassInfo& cls, PropertyInfo& p) {
    StackGuard guard(m_L);
    // Kept out of the class table on purpose: a key found there would hand the script the raw
    // pointer, and an assignment would overwrite it, because __index and __newindex run only for
    // absent keys.
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.staticsRef);
    lua_pushlstring(m_L, p.name.data(), p.name.size());
    lua_pushlightuserdata(m_L, &p);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
    cls.docs.push_back(
        {p.name, p.set ? "static variable (rw)" : "static variable (ro)", nullptr, &p});
}

void Registry::AddConstantFromTop(ClassInfo& cls, std::string_view name, std::string_view kind) {
    // The -1 matches the net effect on the stack: the caller's value is consumed.
    StackGuard guard(m_L, -1);
    TypeDoc type;
    switch (lua_type(m_L, -1)) {
        case LUA_TBOOLEAN:
            type.kind = TypeDoc::Kind::Boolean;
            break;
        case LUA_TSTRING:
            type.kind = TypeDoc::Kind::String;
            break;
        case LUA_TNUMBER: {
            const double v = lua_tonumber(m_L, -1);
            // Lua 5.1 has a single number type, so the documented kind comes from the value: 3.0
            // survives the round trip and is an Integer, 2.5 becomes 2 and is a Number.
            type.kind = v == static_cast<double>(static_cast<long long>(v)) ? TypeDoc::Kind::Integer
                                                                            : TypeDoc::Kind::Number;
            break;
        }
        // Other values keep the default doc type but are stored all the same.
        default:
            break;
    }
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.staticsRef);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushvalue(m_L, -3);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 2);
    cls.docs.push_back({std::string(name), std::string(kind), nullptr, nullptr, std::move(type)});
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
    m_moduleFunctions.push_back({std::string(module), std::string(name), std::string(doc), &f, {}});
}

void Registry::SetTrampoline(ClassInfo& cls, std::string_view name, FunctionInfo& f,
                             int (*trampoline)(lua_State*)) {
    StackGuard guard(m_L);
    // Only this class's entry is replaced. Derived classes that already received a copy in Finish
    // keep the earlier closure, so this belongs before Finish.
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, f.instance ? cls.membersRef : cls.classTableRef);
    lua_pushlstring(m_L, name.data(), name.size());
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, trampoline, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 1);
}

void Registry::SetCallable(ClassInfo& cls, FunctionInfo& f) {
    StackGuard guard(m_L);
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, cls.classTableRef);
    // Define gives each class table a metatable of its own, so the __call added here affects no
    // other class.
    lua_getmetatable(m_L, -1);
    lua_pushliteral(m_L, "__call");
    lua_pushlightuserdata(m_L, &f);
    lua_pushcclosure(m_L, CallFunction, 1);
    lua_rawset(m_L, -3);
    lua_pop(m_L, 2);
}

// Walks the dotted name one part at a time, replacing the parent on the stack by its child, so
// exactly one table is left. For "A.B" the first round takes "A" and leaves "B", and the second
// finds no dot and ends the loop.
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

// The passes depend on their order. Every base link is set before any chain is walked, so classes
// may be registered in any order; loops are rejected before the flattening pass, which would never
// end on one; and inherited variables are copied before the last pass looks for them.
void Registry::Finish() {
    lua_State* L = m_L;
    StackGuard guard(L);
    for (ClassInfo* cls : m_order) {
        // typeid(void) marks a class declared without a base.
        if (cls->baseType == typeid(void)) continue;
        ClassInfo* base = Find(cls->baseType);
        if (!base || !base->defined)
            throw Error("base class of " + cls->fullName + " is not registered");
        cls->base = base;
    }
    for (ClassInfo* cls : m_order) {
        // Collected from the class upwards, then reversed. If C derives from B and B from A, this
        // holds C, B, A, the chain becomes A, B, C and the depth 2, so IsA(C, B) compares chain[1]
        // with B.
        std::vector<ClassInfo*> up;
        std::set<ClassInfo*> seen;
        for (ClassInfo* c = cls; c; c = c->base) {
            if (!seen.insert(c).second) throw Error("class hierarchy loops at " + cls->fullName);
            up.push_back(c);
        }
        // m_order holds no null entry, whatever the loop's test above suggests to an analyzer.
        cls->chain.assign(up.rbegin(), up.rend());  // NOLINT(clang-analyzer-core.CallAndMessage)
        cls->depth = cls->chain.size() - 1;
    }
    for (ClassInfo* cls : m_order) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls->membersRef);
        // The nearest base comes first and existing names are never overwritten, so a class's own
        // member beats B's, and B's beats A's. After a repeated Finish, copies from the earlier
        // run count as own members too.
        for (ClassInfo* b = cls->base; b; b = b->base) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, b->membersRef);
            lua_pushnil(L);
            // The stack holds own members, base members, key, value. Each round must leave just
            // the key on top for lua_next, and new entries go into the own table, never the one
            // being traversed.
            while (lua_next(L, -2)) {
                lua_pushvalue(L, -2);
                lua_rawget(L, -5);
                const bool own = !lua_isnil(L, -1);
                lua_pop(L, 1);
                if (own) {
                    lua_pop(L, 1);
                    continue;
                }
                // Puts a second key beneath the value, so that lua_rawset consumes that pair and
                // the original key remains for the next step.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    // Classes without variables index their flattened member table directly: a method lookup
    // then costs one table access and no native call. With variables one native step finds
    // both: a chained table lookup would hand the variable's getter the member table instead
    // of the object (and a Lua function in its place measured no faster).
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
        lua_pushvalue(L, -3);
        // The closure takes the member table as its upvalue; without variables the table itself
        // becomes __index. Each Finish decides again, so a class that gained its first variable
        // since goes back to the native step.
        if (hasVariables) lua_pushcclosure(L, InstanceVariable, 1);
        lua_rawset(L, -3);
        lua_pop(L, 2);
    }
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - m_started).count();
    m_started = now;
    char text[64];
    // Six decimals keep microseconds visible: 1.5 ms prints as 0.001500.
    std::snprintf(text, sizeof text, "%.6f", seconds);
    engine::Log::Debug(std::string("Register lua type cost time: ") + text);
}

}  // namespace lua
