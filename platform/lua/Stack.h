#pragma once
// Conversions between script values and native values, deduced from C++ types.
//
// lua::Type<T> answers three questions about the value at a stack index: does it fit T
// (Fits, used by overload resolution; never raises), what is it as T (Get, only called after
// Fits or Coerces said yes) and how is a T pushed (Push). None of them raises a Lua error:
// failures are C++ exceptions, which the bound function's boundary turns into script errors.
//
// Coerces, where a Type has it, is the looser fit of Lua's own conversions (a number for a text,
// a numeric text for a number, nil for a text). Overload resolution asks it only after no form
// fitted strictly, so a call that resolves without conversions always resolves the same way.
// Types without Coerces fit the same in both passes (see FitsCoerced).
//
// Objects of registered classes:
//   T* / engine::Handle<T>   nil or an object of T or a derived class; nil and destroyed engine
//                            objects read as null. Pushing null or a destroyed object pushes nil.
//   T& / T                   a live object (a value type is copied in and out).
//   std::shared_ptr<T>       nil or an object pushed as a shared_ptr (scripts then hold a share).
//   std::unique_ptr<T>       pushing hands the object to the script side (deleted when collected).
// A pushed T* of a class that is not an engine object is borrowed: native code keeps it alive.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/lua/Call.h"
#include "platform/lua/Context.h"
#include "platform/lua/LuaApi.h"
#include "platform/lua/Ref.h"
#include "platform/lua/Registry.h"
#include "platform/lua/StackGuard.h"

namespace lua {

// A native byte array; a Lua string on the script side, both ways.
using Bytes = std::vector<std::uint8_t>;

// The remaining arguments of a call, as the last parameter of a bound function: that form fits
// any number of further arguments, none included.
struct Rest {
    std::vector<Value> values;
};

template <class T, class Enable = void>
struct Type;

namespace detail {

template <class T>
ClassInfo* ClassOf(lua_State* L) {
    ClassInfo* cls = RegistryOf(L).FindDefined<T>();
    if (!cls)
        throw Error(std::string("native type is not registered with the script runtime: ") +
                    typeid(T).name());
    return cls;
}

// The box at `index` when it holds an object of T (or derived), else null.
template <class T>
Box* BoxOf(lua_State* L, int index) {
    Box* box = ToBox(L, index);
    if (!box) return nullptr;
    ClassInfo* want = RegistryOf(L).Find<T>();
    if (!want || !IsA(box->cls, want)) return nullptr;
    return box;
}

// Only called once the box is known to hold a T (or derived).
template <class T>
T* ObjectOf(lua_State* L, const Box& box) {
    if (!box.cls->base) return static_cast<T*>(box.ptr);
    ClassInfo* want = RegistryOf(L).Find<T>();
    return static_cast<T*>(ObjectAs(box, want));
}

template <class T>
const void* IdentityOf(T* p) {
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const void*>(p);
    else
        return p;
}

// The class to box `p` as: its dynamic class when that one is registered, so that scripts see
// the members of the object's real class. Returns the object's address as that class.
template <class T>
std::pair<ClassInfo*, void*> ClassForObject(lua_State* L, T* p) {
    if constexpr (std::is_polymorphic_v<T>) {
        if (typeid(*p) != typeid(T)) {
            if (ClassInfo* dyn = RegistryOf(L).FindDefined(typeid(*p)))
                return {dyn, const_cast<void*>(dynamic_cast<const void*>(p))};
        }
    }
    return {ClassOf<std::remove_cv_t<T>>(L), const_cast<std::remove_cv_t<T>*>(p)};
}

template <class T>
void PushPointer(lua_State* L, T* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        if (!p->IsAlive()) {
            lua_pushnil(L);
            return;
        }
    }
    auto [cls, object] = ClassForObject(L, p);
    std::shared_ptr<void> keep;
    BoxKind kind = BoxKind::Borrowed;
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        keep = p->Life();
        kind = BoxKind::Engine;
    }
    Box* box = NewBox(L, cls, BoxKind::Borrowed);
    box->keep = std::move(keep);
    box->ptr = object;
    box->identity = IdentityOf(p);
    box->kind = kind;
}

template <class T>
void PushValue(lua_State* L, T&& value) {
    using V = std::remove_cvref_t<T>;
    static_assert(alignof(V) <= alignof(void*), "value types must not need extra alignment");
    ClassInfo* cls = ClassOf<V>(L);
    if (!cls->valueType) {
        // A registered reference class returned by value: scripts own the copy.
        Box* box = NewBox(L, cls, BoxKind::Borrowed);
        auto owned = std::make_unique<V>(std::forward<T>(value));
        box->ptr = owned.get();
        box->identity = owned.get();
        box->kind = BoxKind::Owned;
        static_cast<void>(owned.release());  // the box owns it now
        return;
    }
    Box* box = NewBox(L, cls, BoxKind::Value);
    void* storage = box->ptr;
    box->ptr = nullptr;
    new (storage) V(std::forward<T>(value));
    box->ptr = storage;
    box->identity = storage;
    box->kind = BoxKind::Value;
}

// The box at `index` after Fits has accepted it (so it is known to be a box).
inline Box* CheckedBox(lua_State* L, int index) {
    return static_cast<Box*>(lua_touserdata(L, index));
}

template <class T>
inline constexpr bool kIsIntegral = std::is_integral_v<T> && !std::is_same_v<T, bool>;

}  // namespace detail

// Registered classes and value types (the primary template).
template <class T, class Enable>
struct Type {
    static bool Fits(lua_State* L, int i) {
        detail::Box* box = detail::BoxOf<T>(L, i);
        return box && box->Alive();
    }
    static T& Get(lua_State* L, int i) {
        return *detail::ObjectOf<T>(L, *detail::CheckedBox(L, i));
    }
    template <class U>
    static void Push(lua_State* L, U&& v) {
        detail::PushValue(L, std::forward<U>(v));
    }
    static constexpr bool kPrimary = true;
};

namespace detail {
// A number converts to text as Lua converts it; nil stands for the null text.
inline bool TextCoerces(lua_State* L, int i) {
    const int t = lua_type(L, i);
    return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TNIL || t == LUA_TNONE;
}
// A numeric text converts to a number where Lua's arithmetic would convert it.
inline bool NumberCoerces(lua_State* L, int i) {
    const int t = lua_type(L, i);
    return t == LUA_TNUMBER || (t == LUA_TSTRING && lua_isnumber(L, i));
}
}  // namespace detail

// The second-pass fit of T: its Coerces where it has one, else its Fits.
template <class T>
bool FitsCoerced(lua_State* L, int i) {
    if constexpr (requires { Type<T>::Coerces(L, i); })
        return Type<T>::Coerces(L, i);
    else
        return Type<T>::Fits(L, i);
}

template <>
struct Type<bool> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

template <class T>
struct Type<T, std::enable_if_t<detail::kIsIntegral<T>>> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER && InRange(L, i); }
    static bool Coerces(lua_State* L, int i) {
        return detail::NumberCoerces(L, i) && InRange(L, i);
    }
    static T Get(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }

private:
    static bool InRange(lua_State* L, int i) {
        const double t = std::trunc(static_cast<double>(lua_tonumber(L, i)));
        return t >= static_cast<double>(std::numeric_limits<T>::min()) &&
               t < static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    }
};

template <class T>
struct Type<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static bool Coerces(lua_State* L, int i) { return detail::NumberCoerces(L, i); }
    static T Get(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Type<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool Fits(lua_State* L, int i) { return Type<U>::Fits(L, i); }
    static bool Coerces(lua_State* L, int i) { return Type<U>::Coerces(L, i); }
    static T Get(lua_State* L, int i) { return static_cast<T>(Type<U>::Get(L, i)); }
    static void Push(lua_State* L, T v) { Type<U>::Push(L, static_cast<U>(v)); }
};

template <>
struct Type<std::string> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static bool Coerces(lua_State* L, int i) { return detail::TextCoerces(L, i); }
    // A number is converted in place on the stack, as lua_tolstring does.
    static std::string Get(lua_State* L, int i) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return s ? std::string(s, n) : std::string();
    }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

// A view into the script's string; valid while the argument is on the stack (the call).
template <>
struct Type<std::string_view> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static bool Coerces(lua_State* L, int i) { return detail::TextCoerces(L, i); }
    static std::string_view Get(lua_State* L, int i) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return s ? std::string_view(s, n) : std::string_view();
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Type<const char*> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    // nil arrives as a null pointer.
    static bool Coerces(lua_State* L, int i) { return detail::TextCoerces(L, i); }
    static const char* Get(lua_State* L, int i) { return lua_tostring(L, i); }
    static void Push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};

template <>
struct Type<Bytes> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static Bytes Get(lua_State* L, int i) {
        size_t n = 0;
        const auto* s = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, i, &n));
        return Bytes(s, s + n);
    }
    static void Push(lua_State* L, const Bytes& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
};

template <>
struct Type<std::span<const std::uint8_t>> {
    static bool Fits(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::span<const std::uint8_t> Get(lua_State* L, int i) {
        size_t n = 0;
        const auto* s = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, i, &n));
        return {s, n};
    }
    static void Push(lua_State* L, std::span<const std::uint8_t> v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
};

template <>
struct Type<std::nullptr_t> {
    static bool Fits(lua_State* L, int i) { return lua_isnoneornil(L, i); }
    static std::nullptr_t Get(lua_State*, int) { return nullptr; }
    static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Type<Value> {
    static bool Fits(lua_State*, int) { return true; }
    static Value Get(lua_State* L, int i) { return Value::At(L, i); }
    static void Push(lua_State* L, const Value& v) { v.Push(L); }
};

template <>
struct Type<Ref> {
    static bool Fits(lua_State*, int) { return true; }
    static Ref Get(lua_State* L, int i) {
        lua_pushvalue(L, i);
        return Ref::Pop(L);
    }
    static void Push(lua_State* L, const Ref& v) { v.Push(L); }
};

template <>
struct Type<FunctionRef> {
    static bool Fits(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION;
    }
    static FunctionRef Get(lua_State* L, int i) {
        lua_pushvalue(L, i);
        return FunctionRef(Ref::Pop(L));
    }
    static void Push(lua_State* L, const FunctionRef& v) { v.Push(L); }
};

template <>
struct Type<TableRef> {
    static bool Fits(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE;
    }
    static TableRef Get(lua_State* L, int i) {
        lua_pushvalue(L, i);
        return TableRef(Ref::Pop(L));
    }
    static void Push(lua_State* L, const TableRef& v) { v.Push(L); }
};

template <class T>
struct Type<T*> {
    static bool Fits(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || detail::BoxOf<std::remove_cv_t<T>>(L, i) != nullptr;
    }
    static T* Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        detail::Box* box = detail::CheckedBox(L, i);
        if (!box->Alive()) return nullptr;
        return detail::ObjectOf<std::remove_cv_t<T>>(L, *box);
    }
    static void Push(lua_State* L, T* p) { detail::PushPointer(L, p); }
};

template <class T>
struct Type<engine::Handle<T>> {
    static bool Fits(lua_State* L, int i) { return Type<T*>::Fits(L, i); }
    static engine::Handle<T> Get(lua_State* L, int i) {
        return engine::Handle<T>(Type<T*>::Get(L, i));
    }
    static void Push(lua_State* L, const engine::Handle<T>& h) { detail::PushPointer(L, h.Get()); }
};

template <class T>
struct Type<std::shared_ptr<T>> {
    static bool Fits(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return true;
        detail::Box* box = detail::BoxOf<T>(L, i);
        return box && box->kind == detail::BoxKind::Shared;
    }
    static std::shared_ptr<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        detail::Box* box = detail::CheckedBox(L, i);
        return std::shared_ptr<T>(box->keep, detail::ObjectOf<T>(L, *box));
    }
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        auto [cls, object] = detail::ClassForObject(L, p.get());
        detail::Box* box = detail::NewBox(L, cls, detail::BoxKind::Borrowed);
        box->keep = std::const_pointer_cast<void>(std::static_pointer_cast<const void>(p));
        box->ptr = object;
        box->identity = detail::IdentityOf(p.get());
        box->kind = detail::BoxKind::Shared;
    }
};

template <class T>
struct Type<std::unique_ptr<T>> {
    static void Push(lua_State* L, std::unique_ptr<T> p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        auto [cls, object] = detail::ClassForObject(L, p.get());
        if (!cls->deleteOwned) throw Error("scripts cannot own objects of " + cls->fullName);
        detail::Box* box = detail::NewBox(L, cls, detail::BoxKind::Borrowed);
        box->ptr = object;
        box->identity = detail::IdentityOf(p.get());
        box->kind = detail::BoxKind::Owned;
        static_cast<void>(p.release());  // the box owns it now
    }
};

template <class T>
struct Type<std::optional<T>> {
    static bool Fits(lua_State* L, int i) { return lua_isnoneornil(L, i) || Type<T>::Fits(L, i); }
    static bool Coerces(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || FitsCoerced<T>(L, i);
    }
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Type<T>::Get(L, i);
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Type<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
};

// Pushes any native value by its deduced conversion.
template <class T>
void Push(lua_State* L, T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_pointer_v<D> && !std::is_same_v<D, const char*>) {
        Type<D>::Push(L, value);
    } else if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
        Type<const char*>::Push(L, value);
    } else {
        Type<D>::Push(L, std::forward<T>(value));
    }
}

// Script function results, read as R; throws lua::Error when a result does not fit.
template <class R>
R GetResult(lua_State* L, int index, const char* what) {
    using D = std::remove_cvref_t<R>;
    if (!Type<D>::Fits(L, index))
        throw Error(std::string(what) + ": script result has the wrong type (" +
                    luaL_typename(L, index) + ")");
    return Type<D>::Get(L, index);
}

// Calls a script function with native arguments and reads one result as R (nothing for void).
// Returns R{} without calling anything when the function's runtime is closed. Throws
// lua::Error with message and traceback when the script raises an error.
template <class R = void, class... A>
R Invoke(const FunctionRef& f, A&&... args) {
    lua_State* L = f.State();
    if (!L) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    StackGuard guard(L);
    f.Push(L);
    (Push(L, std::forward<A>(args)), ...);
    if constexpr (std::is_void_v<R>) {
        PCall(L, static_cast<int>(sizeof...(A)), 0);
    } else {
        PCall(L, static_cast<int>(sizeof...(A)), 1);
        struct Pop {
            lua_State* L;
            ~Pop() { lua_pop(L, 1); }
        } pop{L};
        return GetResult<R>(L, -1, "callback");
    }
}

// Native callbacks of a registered callback type: a std::function that calls a script function.
template <class R, class... A>
struct Type<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static bool Fits(lua_State* L, int i) {
        return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION ||
               detail::BoxOf<F>(L, i) != nullptr;
    }
    static F Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return {};
        if (lua_type(L, i) == LUA_TFUNCTION) return Wrap(Type<FunctionRef>::Get(L, i));
        return *detail::ObjectOf<F>(L, *detail::CheckedBox(L, i));
    }
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
            return;
        }
        detail::PushValue(L, F(f));
    }
    // The callback holds the script function until the last copy of the callback goes; after the
    // runtime is closed it does nothing and returns R{}.
    static F Wrap(FunctionRef ref) {
        return [ref = std::move(ref)](A... args) -> R {
            return Invoke<R>(ref, std::forward<A>(args)...);
        };
    }
};

namespace detail {
// True for types converted as registered classes (the primary lua::Type).
template <class T>
inline constexpr bool kIsObjectType = requires {
    Type<T>::kPrimary;
};
}  // namespace detail

}  // namespace lua
