#pragma once
// One form of a bound function, deduced from a C++ signature: how its arguments are checked
// (strictly, then with Lua's own conversions), converted and passed, and how its results are
// pushed. Used by lua::ClassBuilder; registrations do not name these types.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/lua/Stack.h"
#include "platform/lua/TypeDoc.h"

namespace lua {

// Values for the trailing parameters of one form, used when a script leaves them out.
template <class... D>
struct Defaults {
    explicit Defaults(D... d) : values(std::move(d)...) {}
    std::tuple<D...> values;
};
template <class... D>
Defaults(D...) -> Defaults<D...>;

namespace detail {

template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Args = std::tuple<C&, A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> {
    using Result = R;
    using Args = std::tuple<const C&, A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...) const> {};

template <class M>
struct CallOperator;
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) const> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...)> : CallOperator<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) const noexcept> : CallOperator<R (C::*)(A...) const> {};
template <class R, class C, class... A>
struct CallOperator<R (C::*)(A...) noexcept> : CallOperator<R (C::*)(A...) const> {};

template <class F>
requires requires {
    &F::operator();
}
struct Signature<F> : CallOperator<decltype(&F::operator())> {};

template <class T>
using Plain = std::remove_cvref_t<T>;

// An object returned by reference: a value type is copied, anything else is lent.
template <class D>
int PushReference(lua_State* L, D& r) {
    ClassInfo* cls = RegistryOf(L).Find<std::remove_cv_t<D>>();
    if (cls && cls->valueType) {
        PushValue(L, r);
    } else {
        PushPointer(L, &r);
    }
    return 1;
}

template <class R>
int PushAny(lua_State* L, R&& r) {
    using D = Plain<R>;
    if constexpr (std::is_void_v<D>) {
        return 0;
    } else if constexpr (std::is_lvalue_reference_v<R> && kIsObjectType<D>) {
        return PushReference(L, r);
    } else {
        Push(L, std::forward<R>(r));
        return 1;
    }
}

template <class... T>
int PushAny(lua_State* L, std::tuple<T...>&& r) {
    return std::apply(
        [L](auto&&... v) { return (PushAny(L, std::forward<decltype(v)>(v)) + ... + 0); },
        std::move(r));
}

template <class... A>
struct LastIsRest : std::false_type {};
template <class... A>
requires(sizeof...(A) > 0) struct LastIsRest<A...>
    : std::is_same<Plain<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>, Rest> {
};

// The general trampoline of every bound function (upvalue 1: its FunctionInfo), and the two
// halves of its exception boundary for the direct trampolines below: the error is noted while
// C++ objects may be alive, and raised once they are gone.
int CallFunction(lua_State* L);
void SetCallError(const FunctionInfo& f, const std::exception* e) noexcept;
[[noreturn]] int RaiseCallError(lua_State* L, const FunctionInfo& f);

template <class F, class Args, class Defs>
class FunctionForm;

// N parameters, the last K of which have defaults. A last parameter of type lua::Rest takes
// whatever arguments follow the others.
template <class F, class... A, class... D>
class FunctionForm<F, std::tuple<A...>, std::tuple<D...>> final : public Form {
public:
    static constexpr int N = sizeof...(A);
    static constexpr int K = sizeof...(D);
    static constexpr bool kRest = LastIsRest<A...>::value;
    // Parameters that take one argument each.
    static constexpr int M = kRest ? N - 1 : N;
    static_assert(K <= M, "more defaults than parameters");

    FunctionForm(F f, std::tuple<D...> defaults)
        : m_f(std::move(f)), m_defaults(std::move(defaults)) {}

    bool Fits(lua_State* L, int n) const override {
        if (!CountFits(n)) return false;
        return FitsAll<false>(L, n, std::make_index_sequence<M>{});
    }

    bool FitsCoerced(lua_State* L, int n) const override {
        if (!CountFits(n)) return false;
        return FitsAll<true>(L, n, std::make_index_sequence<M>{});
    }

    int Invoke(lua_State* L, int n) const override {
        return Call(L, n, std::make_index_sequence<N>{});
    }

    int TryInvoke(lua_State* L, int n) const override {
        if (!CountFits(n) || !FitsAll<false>(L, n, std::make_index_sequence<M>{})) return kNoFit;
        return Call(L, n, std::make_index_sequence<N>{});
    }

    // The trampoline of a function that has this one form: the common call checks and calls
    // it without a search through forms or a virtual call. Whatever does not fit strictly
    // takes the general way (Lua's conversions, the error texts), which gives the same answer
    // it gives for any function.
    static int Direct(lua_State* L) {
        const auto* f = static_cast<const FunctionInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
        const auto& form = static_cast<const FunctionForm&>(*f->forms.front());
        int results = kNoFit;
        bool failed = false;
        try {
            results = form.TryInvoke(L, lua_gettop(L));
        } catch (const std::exception& e) {
            SetCallError(*f, &e);
            failed = true;
        } catch (...) {
            SetCallError(*f, nullptr);
            failed = true;
        }
        if (failed) return RaiseCallError(L, *f);
        if (results != kNoFit) return results;
        return CallFunction(L);
    }

    int Misfit(lua_State* L, int n) const override {
        int at = 0;
        FirstMisfit(L, n, at, std::make_index_sequence<M>{});
        if (at > 0) return at;
        if (n < M - K) return n + 1;
        if (!kRest && n > M) return 0;
        return -1;
    }

    int TryInvokeFirstKnown(lua_State* L, int n, const Box* first) const override {
        if constexpr (M == 0) {
            return TryInvoke(L, n);
        } else {
            if (!CountFits(n) || !FitsAfterFirst(L, n, std::make_index_sequence<M>{}))
                return kNoFit;
            if constexpr (kByReference<0>) {
                if (!first->Alive()) return kNoFit;
            }
            return Call(L, n, std::make_index_sequence<N>{}, first);
        }
    }

    const ClassInfo* FirstClass(lua_State* L) const override {
        if constexpr (M == 0) {
            return nullptr;
        } else if constexpr (kByReference<0>) {
            return Wanted<0>(L);
        } else if constexpr (std::is_pointer_v<Plain<Arg<0>>> &&
                             kIsObjectType<
                                 std::remove_cv_t<std::remove_pointer_t<Plain<Arg<0>>>>>) {
            const ClassInfo* cls =
                RegistryOf(L).Find<std::remove_cv_t<std::remove_pointer_t<Plain<Arg<0>>>>>();
            return cls && cls->defined ? cls : nullptr;
        } else {
            return nullptr;
        }
    }

    FormDoc Doc() const override {
        FormDoc doc;
        doc.params = {DocOf<A>()...};
        doc.results = ResultDocs<std::invoke_result_t<const F&, A...>>();
        doc.defaults = K;
        doc.names = names;
        return doc;
    }

private:
    template <std::size_t I>
    using Arg = std::tuple_element_t<I, std::tuple<A...>>;

    static bool CountFits(int n) { return n >= M - K && (kRest || n <= M); }

    template <bool Coerce, std::size_t... I>
    bool FitsAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int n,
                 std::index_sequence<I...>) const {
        return ((static_cast<int>(I) >= n || ArgFits<Coerce, I>(L)) && ...);
    }

    template <std::size_t... I>
    void FirstMisfit([[maybe_unused]] lua_State* L, [[maybe_unused]] int n, int& at,
                     std::index_sequence<I...>) const {
        ((at == 0 && static_cast<int>(I) < n && !ArgFits<true, I>(L)
              ? (at = static_cast<int>(I) + 1)
              : 0),
         ...);
    }

    template <std::size_t... I>
    bool FitsAfterFirst([[maybe_unused]] lua_State* L, [[maybe_unused]] int n,
                        std::index_sequence<I...>) const {
        return ((I == 0 || static_cast<int>(I) >= n || ArgFits<false, I>(L)) && ...);
    }

    // Objects passed by reference are checked against their class, found once per form: a form
    // belongs to one registry, so the class it finds stays valid.
    template <std::size_t I>
    static constexpr bool kByReference = kIsObjectType<Plain<Arg<I>>>&& std::is_reference_v<Arg<I>>;

    template <std::size_t I>
    ClassInfo* Wanted(lua_State* L) const {
        ClassInfo*& want = m_wanted[I];
        if (!want) {
            ClassInfo* cls = RegistryOf(L).Find<Plain<Arg<I>>>();
            if (cls && cls->defined) want = cls;
        }
        return want;
    }

    template <bool Coerce, std::size_t I>
    bool ArgFits(lua_State* L) const {
        using P = Plain<Arg<I>>;
        constexpr int i = static_cast<int>(I) + 1;
        if constexpr (kByReference<I>) {
            Box* box = ToBox(L, i);
            ClassInfo* want = box ? Wanted<I>(L) : nullptr;
            return want && IsA(box->cls, want) && box->Alive();
        } else if constexpr (Coerce) {
            return lua::FitsCoerced<P>(L, i);
        } else {
            return Type<P>::Fits(L, i);
        }
    }

    // The first parameter is an object taken by pointer.
    static constexpr bool kPointerFirst = [] {
        if constexpr (M == 0) {
            return false;
        } else {
            using P = Plain<Arg<0>>;
            return std::is_pointer_v<P> &&
                   kIsObjectType<std::remove_cv_t<std::remove_pointer_t<P>>>;
        }
    }();

    // `first`: the box of argument 1 when it is known to be exactly the class the parameter
    // names, which then needs neither a second look at its metatable nor a cast up its bases.
    template <std::size_t I>
    decltype(auto) Get(lua_State* L, int n, const Box* first = nullptr) const {
        using P = Plain<Arg<I>>;
        if constexpr (I == 0 && static_cast<int>(I) < M - K && (kPointerFirst || kByReference<0>)) {
            if (first) {
                if constexpr (kByReference<0>)
                    return *static_cast<P*>(first->ptr);
                else
                    return first->Alive() ? static_cast<P>(first->ptr) : P{};
            }
        }
        if constexpr (std::is_same_v<P, Rest>) {
            Rest rest;
            for (int i = static_cast<int>(I) + 1; i <= n; ++i)
                rest.values.push_back(Value::At(L, i));
            return rest;
        } else if constexpr (static_cast<int>(I) >= M - K) {
            if (static_cast<int>(I) < n) return P(Type<P>::Get(L, static_cast<int>(I) + 1));
            return P(std::get<I - (M - K)>(m_defaults));
        } else if constexpr (kByReference<I>) {
            const Box& box = *CheckedBox(L, static_cast<int>(I) + 1);
            ClassInfo* want = m_wanted[I];
            return *static_cast<P*>(box.cls == want ? box.ptr : ObjectAs(box, want));
        } else {
            return Type<P>::Get(L, static_cast<int>(I) + 1);
        }
    }

    template <std::size_t... I>
    int Call([[maybe_unused]] lua_State* L, [[maybe_unused]] int n, std::index_sequence<I...>,
             [[maybe_unused]] const Box* first = nullptr) const {
        using R = std::invoke_result_t<const F&, Arg<I>...>;
        if constexpr (std::is_void_v<R>) {
            std::invoke(m_f, Get<I>(L, n, first)...);
            return 0;
        } else {
            return PushAny(L, std::invoke(m_f, Get<I>(L, n, first)...));
        }
    }

    F m_f;
    std::tuple<D...> m_defaults;
    mutable ClassInfo* m_wanted[M > 0 ? M : 1] = {};
};

template <class F, class Defs>
using FormOf = FunctionForm<F, typename Signature<F>::Args, Defs>;

template <class Sig>
struct CallbackParts;
template <class R, class... A>
struct CallbackParts<R(A...)> {
    using F = std::function<R(A...)>;
    static R Invoke(const F& f, A... a) {
        if (!f) throw Error("callback is empty");
        return f(std::forward<A>(a)...);
    }
};

// Class(func) on a callback type's class table: argument 1 is the class table. `Made` is what
// the function is wrapped into: the callback type itself, or a named type over it.
template <class F, class Made = F>
class CallbackConstructor final : public Form {
public:
    bool Fits(lua_State* L, int n) const override {
        return n == 2 && lua_type(L, 2) == LUA_TFUNCTION;
    }
    int Invoke(lua_State* L, int) const override {
        Push(L, Made(Type<F>::Wrap(Type<FunctionRef>::Get(L, 2))));
        return 1;
    }
    int Misfit(lua_State* L, int n) const override {
        if (n < 2 || lua_type(L, 2) != LUA_TFUNCTION) return 2;
        return n > 2 ? 0 : -1;
    }
    int Leading() const override { return 1; }
    FormDoc Doc() const override {
        FormDoc doc;
        doc.params = {DocOf<F>()};
        doc.params.front().nullable = false;
        doc.names = {"func"};
        doc.results = {DocOf<Made>()};
        doc.results.front().nullable = false;
        return doc;
    }
};

}  // namespace detail
}  // namespace lua
