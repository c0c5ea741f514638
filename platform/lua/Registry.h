#pragma once
// The runtime's table of registered native classes and the mechanics every binding shares:
// object boxes (the userdata that carries a native object), class checks, the metatables and the
// trampolines through which scripts reach native functions and variables.
//
// Design note. A box starts with a magic word, its class and a pointer to the object as that
// class. A value is recognised as a box by its metatable, which holds the class under a private
// light-userdata key: one raw lookup, whatever the depth of the class hierarchy. Whether a class
// derives from another is answered in constant time from the ancestor chain computed at
// Finish(): class C is-a B when C's chain has B at B's depth.
//
// Every native function reachable from scripts runs behind one exception boundary (see
// Dispatch in Registry.cpp): C++ exceptions are caught, the C++ frame is left, and only then is
// the Lua error raised, so a Lua error never skips a C++ destructor.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/lua/ApiDoc.h"
#include "platform/lua/Error.h"

struct lua_State;

namespace lua {

class Registry;

namespace detail {

struct Context;
struct ClassInfo;

inline constexpr std::uint32_t kBoxMagic = 0x4c42584fu;

enum class BoxKind : std::uint8_t {
    Borrowed,  // native code keeps the object alive for as long as scripts may use it
    Owned,     // the box owns the object and deletes it when collected
    Shared,    // the box holds one share (`keep`) of the object
    Engine,    // an engine object, checked through its life record (`keep`) before each use
    Value,     // a copy of a value type, stored inside the box itself
};

struct Box {
    std::uint32_t magic = kBoxMagic;
    BoxKind kind = BoxKind::Borrowed;
    ClassInfo* cls = nullptr;
    void* ptr = nullptr;             // the object, as the box's class
    const void* identity = nullptr;  // the complete object's address, for __eq
    std::shared_ptr<void> keep;

    bool Alive() const {
        if (kind == BoxKind::Engine)
            return static_cast<const engine::ObjectLife*>(keep.get())->alive;
        return ptr != nullptr;
    }
};

struct FunctionInfo;
struct PropertyInfo;

struct MemberDoc {
    MemberDoc(std::string n, std::string k, const FunctionInfo* f = nullptr,
              const PropertyInfo* p = nullptr, TypeDoc t = {})
        : name(std::move(n)), kind(std::move(k)), function(f), property(p), type(std::move(t)) {}

    std::string name;
    std::string kind;  // "function", "static function", "ctor", "variable (ro)", ...
    const FunctionInfo* function = nullptr;  // its forms, for functions
    const PropertyInfo* property = nullptr;  // its type, for variables
    TypeDoc type;                            // constants and enum values
};

struct ClassInfo {
    std::string module;  // "" for the global namespace
    std::string name;
    std::string fullName;  // "Orvex.GameManager", or the bare name for global classes
    std::type_index type = typeid(void);
    bool defined = false;
    bool engineObject = false;
    bool valueType = false;
    bool isStaticLibrary = false;
    bool isCallback = false;
    bool lazy = false;  // defined on first use (LazyRegistration.cpp)

    // Base class as declared; resolved to `base` at Finish().
    std::type_index baseType = typeid(void);
    ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    std::vector<ClassInfo*> chain;  // root first, this class last
    std::size_t depth = 0;

    std::size_t valueSize = 0;
    void (*deleteOwned)(void*) = nullptr;
    void (*destroyValue)(void*) = nullptr;
    void (*copyValue)(void* dst, const void* src) = nullptr;
    std::string (*describe)(const void*, const ClassInfo&) = nullptr;

    int metatableRef = -2;
    int membersRef = -2;     // instance functions and variables, flattened with the bases'
    int staticsRef = -2;     // static variables and constants of the class table
    int classTableRef = -2;  // the script-visible class table
    std::vector<MemberDoc> docs;
};

// One form of a native function: its argument counts and how to check and call it.
class Form {
public:
    virtual ~Form() = default;
    // True when the `n` arguments at stack indices 1..n fit this form.
    virtual bool Fits(lua_State* L, int n) const = 0;
    // True when they fit once Lua's own conversions are allowed (asked only after no form of
    // the function fitted strictly).
    virtual bool FitsCoerced(lua_State*, int) const { return false; }
    // Converts the arguments, calls the native function and pushes its results; returns their
    // number. May throw.
    virtual int Invoke(lua_State* L, int n) const = 0;
    // Fits and Invoke in one step (one virtual call on the common path): kNoFit when the
    // arguments do not fit strictly.
    static constexpr int kNoFit = -2;
    virtual int TryInvoke(lua_State* L, int n) const { return Fits(L, n) ? Invoke(L, n) : kNoFit; }
    // Parameter and result types, for the API reference (and the texts of bad calls).
    virtual FormDoc Doc() const { return {}; }
    // Why the `n` arguments do not fit even with Lua's conversions: the 1-based position of
    // the first argument that does not fit (n + 1 for the first one missing), 0 when there are
    // too many, -1 when this form cannot tell.
    virtual int Misfit(lua_State*, int) const { return -1; }
    // Stack values before the script's own arguments (a class table called as a function).
    virtual int Leading() const { return 0; }
    // The class the first parameter takes when it is a registered object, else null.
    virtual const ClassInfo* FirstClass(lua_State*) const { return nullptr; }
    // TryInvoke for a first argument already known to be `first`, a box of exactly FirstClass.
    virtual int TryInvokeFirstKnown(lua_State* L, int n, const Box* first) const {
        static_cast<void>(first);
        return TryInvoke(L, n);
    }

    std::vector<std::string> names;  // parameter names given at registration, if any
};

struct FunctionInfo {
    std::string fullName;
    std::string noMatchError;
    Context* context = nullptr;
    bool instance = false;
    std::vector<std::unique_ptr<Form>> forms;
};

class Getter {
public:
    virtual ~Getter() = default;
    // Pushes the variable of the object at `self` (ignored for statics); returns false when the
    // object is not usable.
    virtual bool Get(lua_State* L, int self) const = 0;
    // The variable's type, for the API reference.
    virtual TypeDoc Doc() const { return {}; }
};

class Setter {
public:
    virtual ~Setter() = default;
    // Writes the value at `value`; returns false when object or value do not fit.
    virtual bool Set(lua_State* L, int self, int value) const = 0;
};

struct PropertyInfo {
    std::string name;
    std::string fullName;
    Context* context = nullptr;
    std::unique_ptr<Getter> get;
    std::unique_ptr<Setter> set;
};

// Box access. `want` is the class the caller needs; returns null unless the value at `index`
// is a box of `want` or of a class derived from it.
Box* ToBox(lua_State* L, int index);
void* ObjectAs(const Box& box, const ClassInfo* want);
inline bool IsA(const ClassInfo* cls, const ClassInfo* want) {
    return cls->depth >= want->depth && cls->chain[want->depth] == want;
}

// Pushes a new box of `cls` and returns it; for value types the storage follows the box.
Box* NewBox(lua_State* L, ClassInfo* cls, BoxKind kind);

// The runtime's registry of the calling runtime.
Registry& RegistryOf(lua_State* L);

}  // namespace detail

// Registered classes of one runtime. Created by lua::State; registration runs on the main
// thread before scripts start (classes may be added later; call Finish() again afterwards).
class Registry {
public:
    explicit Registry(lua_State* L, detail::Context* context);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    lua_State* L() const { return m_L; }

    // The class registered for `type`, or null.
    detail::ClassInfo* Find(std::type_index type) const {
        auto it = m_byType.find(type);
        return it == m_byType.end() ? nullptr : it->second.get();
    }
    template <class T>
    detail::ClassInfo* Find() const {
        // One entry of cache per type: the common case is a single runtime.
        thread_local const Registry* cachedOwner = nullptr;
        thread_local std::uint64_t cachedSerial = 0;
        thread_local detail::ClassInfo* cached = nullptr;
        if (cachedOwner == this && cachedSerial == m_serial && cached) return cached;
        detail::ClassInfo* found = Find(typeid(T));
        if (found && found->defined) {
            cachedOwner = this;
            cachedSerial = m_serial;
            cached = found;
        }
        return found;
    }

    // The class whose script-visible class table is the value at `index`, or null.
    detail::ClassInfo* FindByClassTable(int index) const;
    // Whether `fullName` ("Orvex.LuaManager", or the bare name of a global class) names a class
    // of this registry, defined or still waiting for its first use. Defines nothing.
    bool HasClass(std::string_view fullName) const;
    // Whether `object` (the complete object of its dynamic type) is an instance of `want` or of
    // a class derived from it, as registered. False when its dynamic type is not registered. A
    // dynamic type registered on first use is defined here (see FindDefined).
    template <class T>
    bool IsInstance(const T& object, const detail::ClassInfo& want) {
        const detail::ClassInfo* cls = FindDefined(typeid(object));
        return cls && detail::IsA(cls, &want);
    }

    // Creates the script table `module`.`name` with its metatables; throws lua::Error when the
    // type or the name is registered twice.
    detail::ClassInfo& Define(std::type_index type, std::string_view module, std::string_view name);
    // Creates a function object (owned by the registry) named `fullName`.
    detail::FunctionInfo& NewFunction(std::string fullName, bool instance, bool ctor);
    detail::PropertyInfo& NewProperty(std::string fullName, std::string name);

    // Member installation; `cls` must have been defined by this registry. The function or
    // property object stays owned by the registry.
    void AddInstanceFunction(detail::ClassInfo& cls, std::string_view name,
                             detail::FunctionInfo& f);
    void AddStaticFunction(detail::ClassInfo& cls, std::string_view name, detail::FunctionInfo& f,
                           std::string_view kind = "static function");
    void AddInstanceProperty(detail::ClassInfo& cls, detail::PropertyInfo& p);
    void AddStaticProperty(detail::ClassInfo& cls, detail::PropertyInfo& p);
    // Pushes nothing; pops the value on top of the stack into the class's constants.
    void AddConstantFromTop(detail::ClassInfo& cls, std::string_view name, std::string_view kind);
    // Adds a raw lua_CFunction as a static function.
    void AddRawFunction(detail::ClassInfo& cls, std::string_view name, int (*fn)(lua_State*));
    // Puts a plain function straight into a module table (callback constructors).
    void AddModuleFunction(std::string_view module, std::string_view name, detail::FunctionInfo& f,
                           std::string_view doc);

    // Replaces the trampoline through which scripts reach the function `name` of `cls` (an
    // instance function or a function of the class table, as `f` says) by `trampoline`, which
    // takes `f` as its upvalue.
    void SetTrampoline(detail::ClassInfo& cls, std::string_view name, detail::FunctionInfo& f,
                       int (*trampoline)(lua_State*));

    // Makes the class table callable: `Class(...)` runs `f` with the class table first.
    void SetCallable(detail::ClassInfo& cls, detail::FunctionInfo& f);

    // Resolves base classes, flattens inherited members into each class and logs at debug level
    // "Register lua type cost time: {0}" with the seconds since this registry was created (or
    // since the previous Finish). Throws lua::Error when a declared base class was never
    // registered.
    void Finish();

    // What the API writers read (through ApiView): the classes in order of registration and the
    // functions put straight into module tables.
    struct ModuleFunction {
        std::string module;
        std::string name;
        std::string kind;
        const detail::FunctionInfo* function = nullptr;
        detail::FormDoc form;  // when there is no FunctionInfo (a raw C function)
    };
    const std::vector<detail::ClassInfo*>& Classes() const { return m_order; }
    const std::vector<ModuleFunction>& ModuleFunctions() const { return m_moduleFunctions; }

    // Pushes the table of `module` ("" pushes the globals), creating it when missing.
    void PushModule(std::string_view module);

    // The shared __eq function; one object for all classes, because Lua 5.1 only calls __eq
    // when both operands carry the same metamethod.
    int EqRef() const { return m_eqRef; }

    // Lazy registration (LazyRegistration.cpp). `define` registers the class of `type` as
    // `module`.`name` (with ClassBuilder, as at start-up); it runs, followed by Finish(), the
    // first time a script reads that name from its module table, or native code pushes or looks
    // up an object of that type. `module` must not be the global namespace. Throws lua::Error
    // when the name or the type is registered already.
    void DefineOnFirstUse(std::type_index type, std::string_view module, std::string_view name,
                          std::function<void(Registry&)> define);
    // The defined class of `type`, running its pending definition first; null when there is
    // none. May throw what the definition throws.
    detail::ClassInfo* Resolve(std::type_index type);
    // The same, for callers on the common path: the pending definitions are searched only when
    // the class of `type` is one still waiting for its first use.
    detail::ClassInfo* FindDefined(std::type_index type) { return Defined(Find(type), type); }
    template <class T>
    detail::ClassInfo* FindDefined() {
        return Defined(Find<T>(), typeid(T));
    }
    // Runs the pending definition named `module`.`name`; false when there is none.
    bool DefinePending(std::string_view module, std::string_view name);
    // Runs every pending definition (the API reference lists them all).
    void DefineAllPending();

private:
    struct PendingClass {
        std::type_index type;
        std::string module;
        std::string name;
        std::function<void(Registry&)> define;
    };
    void RunPending(std::size_t index);
    detail::ClassInfo* Defined(detail::ClassInfo* found, std::type_index type) {
        if (found && !found->defined && found->lazy) found = Resolve(type);
        return found && found->defined ? found : nullptr;
    }
    std::vector<PendingClass> m_pending;

    lua_State* m_L;
    detail::Context* m_context;
    std::uint64_t m_serial;
    int m_eqRef = -2;
    std::unordered_map<std::type_index, std::unique_ptr<detail::ClassInfo>> m_byType;
    std::vector<detail::ClassInfo*> m_order;
    std::vector<ModuleFunction> m_moduleFunctions;
    std::vector<std::unique_ptr<detail::FunctionInfo>> m_functions;
    std::vector<std::unique_ptr<detail::PropertyInfo>> m_properties;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace lua
