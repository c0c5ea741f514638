#pragma once
// Registration of native classes for scripts, with conversions deduced from C++ signatures:
//
//   lua::ClassBuilder<GameManager>(registry, "Orvex", "GameManager")
//       .Base<Manager>()
//       .Function("DestroyLaunch", &GameManager::DestroyLaunch)
//       .Function("SetPos", &SetPosXYZ)            // same name again: a second form, tried
//       .Function("SetPos", &SetPosTarget)         // in declared order
//       .Static("RecyTexture", &RecyTexture, lua::Defaults(0))  // trailing default
//       .Property("downTotal", &GameManager::downTotal)         // field: read-write
//       .Property("state", &GameManager::State)                 // getter only: read-only
//       .Constant("Version", 3)
//       .Constructor<>().Constructor<int>();                    // New(), New(n)
//   registry.Finish();
//
// Function() binds instance functions (member functions, or callables whose first parameter is
// the object); Static() binds functions of the class table. Each call with a name already used
// adds one more form to that name; a last parameter of type lua::Rest takes any further
// arguments. Params("a", "b") after a Function/Static/Constructor names the parameters of the
// form just added, for the API reference and the editor annotations (without it they are
// named by position). All registration is on the main thread, before scripts run.

#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/lua/Forms.h"
#include "platform/lua/Properties.h"
#include "platform/lua/Stack.h"

namespace lua {

template <class T>
class ClassBuilder {
public:
    // Builds a T from constructor arguments; an aggregate (a plain value type) by braces, since
    // not every compiler we build with accepts parentheses for it yet.
    template <class... A>
    static T Make(A&&... a) {
        if constexpr (std::is_aggregate_v<T>)
            return T{std::forward<A>(a)...};
        else
            return T(std::forward<A>(a)...);
    }

    ClassBuilder(Registry& registry, std::string_view module, std::string_view name)
        : m_registry(registry), m_cls(registry.Define(typeid(T), module, name)) {
        if constexpr (std::is_class_v<T> && !std::is_abstract_v<T> && std::is_destructible_v<T>)
            m_cls.deleteOwned = [](void* p) { delete static_cast<T*>(p); };
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            m_cls.engineObject = true;
            // A component goes by the name of its scene object, as scripts see it everywhere.
            m_cls.describe = [](const void* p, const detail::ClassInfo& cls) -> std::string {
                const T& object = *static_cast<const T*>(p);
                if constexpr (std::is_base_of_v<engine::Component, T>)
                    return object.GetSceneObject().Name() + " (" + cls.fullName + ")";
                else
                    return object.Name() + " (" + cls.fullName + ")";
            };
        }
    }

    // Declares the registered base class; its members become visible on this class's objects
    // and objects of this class fit parameters of the base. The base may be registered later.
    template <class B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        m_cls.baseType = typeid(B);
        m_cls.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // An instance function (object first); a repeated name adds a form.
    template <class F, class... D>
    ClassBuilder& Function(std::string_view name, F f, Defaults<D...> defaults = Defaults<>()) {
        auto& info = Slot(m_instance, name, true);
        AddForm(name, info, std::move(f), std::move(defaults.values));
        return *this;
    }

    // A function of the class table; a repeated name adds a form.
    template <class F, class... D>
    ClassBuilder& Static(std::string_view name, F f, Defaults<D...> defaults = Defaults<>()) {
        auto& info = Slot(m_static, name, false);
        AddForm(name, info, std::move(f), std::move(defaults.values));
        return *this;
    }

    // A form of `New`; scripts own the new object (a value type is a copy in its box).
    template <class... A, class... D>
    ClassBuilder& Constructor(Defaults<D...> defaults = Defaults<>()) {
        auto& info = Slot(m_static, "New", false, true);
        if constexpr (std::is_copy_constructible_v<T>) {
            if (m_cls.valueType) {
                AddForm(
                    "New", info, [](A... a) { return Make(std::forward<A>(a)...); },
                    std::move(defaults.values));
                return *this;
            }
        }
        AddForm(
            "New", info,
            [](A... a) {
                if constexpr (std::is_aggregate_v<T>)
                    return std::unique_ptr<T>(new T{std::forward<A>(a)...});
                else
                    return std::make_unique<T>(std::forward<A>(a)...);
            },
            std::move(defaults.values));
        return *this;
    }

    // Names the parameters of the form added last (without the object of an instance
    // function); documentation only.
    template <class... S>
    ClassBuilder& Params(S... names) {
        if (m_last) m_last->names = {std::string(names)...};
        return *this;
    }

    // A variable read through `getter` (a member function, a field, or a callable taking the
    // object); read-only.
    template <class G>
    ClassBuilder& Property(std::string_view name, G getter) {
        auto& p = NewProperty(name);
        p.get = std::make_unique<detail::GetterImpl<T, G>>(getter);
        if constexpr (std::is_member_object_pointer_v<G>) {
            using V = typename detail::SetterValue<G>::type;
            if constexpr (!std::is_const_v<
                              std::remove_reference_t<decltype(std::declval<T&>().*getter)>>)
                p.set = std::make_unique<detail::SetterImpl<T, V, G>>(getter);
        }
        m_registry.AddInstanceProperty(m_cls, p);
        return *this;
    }
    // A read-write variable.
    template <class G, class S>
    ClassBuilder& Property(std::string_view name, G getter, S setter) {
        auto& p = NewProperty(name);
        p.get = std::make_unique<detail::GetterImpl<T, G>>(getter);
        using V = typename detail::SetterValue<S>::type;
        p.set = std::make_unique<detail::SetterImpl<T, V, S>>(setter);
        m_registry.AddInstanceProperty(m_cls, p);
        return *this;
    }
    // Variables of the class table: `getter()` and `setter(value)` (or a pointer to a static).
    template <class G>
    ClassBuilder& StaticProperty(std::string_view name, G getter) {
        auto& p = NewProperty(name);
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
            using V = std::remove_cv_t<std::remove_pointer_t<G>>;
            auto get = [getter]() -> V { return *getter; };
            p.get = std::make_unique<detail::GetterImpl<T, decltype(get)>>(get);
            if constexpr (!std::is_const_v<std::remove_pointer_t<G>>) {
                auto set = [getter](V v) { *getter = std::move(v); };
                p.set = std::make_unique<detail::SetterImpl<T, V, decltype(set)>>(set);
            }
        } else {
            p.get = std::make_unique<detail::GetterImpl<T, G>>(getter);
        }
        m_registry.AddStaticProperty(m_cls, p);
        return *this;
    }
    template <class G, class S>
    ClassBuilder& StaticProperty(std::string_view name, G getter, S setter) {
        auto& p = NewProperty(name);
        p.get = std::make_unique<detail::GetterImpl<T, G>>(getter);
        using V = typename detail::SetterValue<S>::type;
        p.set = std::make_unique<detail::SetterImpl<T, V, S>>(setter);
        m_registry.AddStaticProperty(m_cls, p);
        return *this;
    }

    // A read-only value of the class table, fixed now.
    template <class V>
    ClassBuilder& Constant(std::string_view name, V&& value) {
        StackGuard guard(m_registry.L());
        Push(m_registry.L(), std::forward<V>(value));
        m_registry.AddConstantFromTop(m_cls, name, "constant");
        return *this;
    }

    // A function written against the C API; it must follow the same rules as the trampolines
    // (no Lua error over live C++ objects).
    ClassBuilder& Raw(std::string_view name, int (*fn)(lua_State*)) {
        m_registry.AddRawFunction(m_cls, name, fn);
        return *this;
    }

    // The text of `tostring(object)`.
    ClassBuilder& ToString(std::string (*describe)(const T&)) {
        // The hook receives the object only, so the function is kept in a per-type slot.
        DescribeSlot() = describe;
        m_cls.describe = [](const void* p, const detail::ClassInfo&) {
            return DescribeSlot()(*static_cast<const T*>(p));
        };
        return *this;
    }

    // Marks the class as a small value type: pushed by copy, stored inside its box.
    ClassBuilder& ValueType() {
        static_assert(std::is_copy_constructible_v<T>);
        m_cls.valueType = true;
        m_cls.valueSize = sizeof(T);
        m_cls.destroyValue = [](void* p) { static_cast<T*>(p)->~T(); };
        m_cls.copyValue = [](void* dst, const void* src) {
            new (dst) T(*static_cast<const T*>(src));
        };
        return *this;
    }

    // Marks the class as a static library (no instances; shown so in the API reference).
    ClassBuilder& StaticLibrary() {
        m_cls.isStaticLibrary = true;
        return *this;
    }

    detail::ClassInfo& Info() { return m_cls; }

private:
    static std::string (*&DescribeSlot())(const T&) {
        static std::string (*slot)(const T&) = nullptr;
        return slot;
    }

    detail::FunctionInfo& Slot(std::unordered_map<std::string, detail::FunctionInfo*>& map,
                               std::string_view name, bool instance, bool ctor = false) {
        auto it = map.find(std::string(name));
        if (it != map.end()) return *it->second;
        auto& info =
            m_registry.NewFunction(m_cls.fullName + "." + std::string(name), instance, ctor);
        if (ctor) info.noMatchError = "invalid arguments to ctor method: " + info.fullName;
        if (instance)
            m_registry.AddInstanceFunction(m_cls, name, info);
        else
            m_registry.AddStaticFunction(m_cls, name, info, ctor ? "ctor" : "static function");
        map.emplace(std::string(name), &info);
        return info;
    }

    // A function with one form is reached through that form's direct trampoline; a second
    // form puts the general one back.
    template <class F, class Defs>
    void AddForm(std::string_view name, detail::FunctionInfo& info, F f, Defs defaults) {
        using Form = detail::FormOf<F, Defs>;
        info.forms.push_back(std::make_unique<Form>(std::move(f), std::move(defaults)));
        m_last = info.forms.back().get();
        if (info.forms.size() <= 2)
            m_registry.SetTrampoline(
                m_cls, name, info, info.forms.size() == 1 ? &Form::Direct : &detail::CallFunction);
    }

    detail::PropertyInfo& NewProperty(std::string_view name) {
        return m_registry.NewProperty(m_cls.fullName + "." + std::string(name), std::string(name));
    }

    Registry& m_registry;
    detail::ClassInfo& m_cls;
    detail::Form* m_last = nullptr;
    std::unordered_map<std::string, detail::FunctionInfo*> m_instance;
    std::unordered_map<std::string, detail::FunctionInfo*> m_static;
};

// Registers an enumeration as a table of read-only numbers `module`.`name`.
template <class E>
class EnumBuilder {
public:
    EnumBuilder(Registry& registry, std::string_view module, std::string_view name)
        : m_registry(registry), m_cls(registry.Define(typeid(E), module, name)) {}
    EnumBuilder& Value(std::string_view name, E value) {
        StackGuard guard(m_registry.L());
        Push(m_registry.L(), value);
        m_registry.AddConstantFromTop(m_cls, name, "enum value");
        return *this;
    }

private:
    Registry& m_registry;
    detail::ClassInfo& m_cls;
};

// Registers the callback type std::function<Sig> as `module`.`name` without a constructor:
// native code hands such callbacks to scripts (which may `Invoke` them and pass them on), but
// scripts cannot make one from the type.
template <class Sig>
detail::ClassInfo& RegisterCallbackType(Registry& registry, std::string_view module,
                                        std::string_view name) {
    using F = std::function<Sig>;
    ClassBuilder<F> b(registry, module, name);
    b.ValueType();
    b.Info().isCallback = true;
    b.Function("Invoke", &detail::CallbackParts<Sig>::Invoke);
    return b.Info();
}

// Registers the callback constructor `module`.`name`(func): it wraps a script function into a
// native callback of type std::function<Sig>, which any bound function taking that type
// accepts (as it accepts a plain script function). The callback holds the script function
// until its last copy goes; scripts may call it with `cb:Invoke(...)`.
template <class Sig>
void RegisterCallback(Registry& registry, std::string_view module, std::string_view name) {
    using F = std::function<Sig>;
    detail::ClassInfo& cls = RegisterCallbackType<Sig>(registry, module, name);
    auto& ctor = registry.NewFunction(cls.fullName, false, false);
    ctor.forms.push_back(std::make_unique<detail::CallbackConstructor<F>>());
    registry.SetCallable(cls, ctor);
}

}  // namespace lua
