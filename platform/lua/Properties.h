#pragma once
// Getters and setters of bound variables, deduced from fields, member functions or callables.
// Used by lua::ClassBuilder; registrations do not name these types.

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/lua/Forms.h"
#include "platform/lua/Stack.h"
#include "platform/lua/TypeDoc.h"

namespace lua::detail {

template <class T, class G>
class GetterImpl final : public Getter {
public:
    explicit GetterImpl(G g) : m_g(std::move(g)) {}
    bool Get(lua_State* L, int self) const override {
        if constexpr (std::is_invocable_v<const G&>) {
            PushAny(L, std::invoke(m_g));
            return true;
        } else {
            Box* box = BoxOf<T>(L, self);
            if (!box || !box->Alive()) return false;
            T& object = *ObjectOf<T>(L, *box);
            PushAny(L, std::invoke(m_g, object));
            return true;
        }
    }
    TypeDoc Doc() const override {
        if constexpr (std::is_invocable_v<const G&>)
            return DocOf<std::invoke_result_t<const G&>>();
        else
            return DocOf<std::invoke_result_t<const G&, T&>>();
    }

private:
    G m_g;
};

// Values are converted as a call's arguments are: strictly, else with Lua's own conversions.
template <class T, class V, class S>
class SetterImpl final : public Setter {
public:
    explicit SetterImpl(S s) : m_s(std::move(s)) {}
    bool Set(lua_State* L, int self, int value) const override {
        if (!Type<V>::Fits(L, value) && !FitsCoerced<V>(L, value)) return false;
        if constexpr (std::is_invocable_v<const S&, V>) {
            std::invoke(m_s, Type<V>::Get(L, value));
            return true;
        } else {
            Box* box = BoxOf<T>(L, self);
            if (!box || !box->Alive()) return false;
            T& object = *ObjectOf<T>(L, *box);
            if constexpr (std::is_member_object_pointer_v<S>)
                object.*m_s = Type<V>::Get(L, value);
            else
                std::invoke(m_s, object, Type<V>::Get(L, value));
            return true;
        }
    }

private:
    S m_s;
};

// The value type a setter takes: its last parameter (or the field's type).
template <class S>
struct SetterValue {
    using Args = typename Signature<S>::Args;
    using type = Plain<std::tuple_element_t<std::tuple_size_v<Args> - 1, Args>>;
};
template <class M, class C>
requires(!std::is_function_v<M>) struct SetterValue<M C::*> {
    using type = Plain<M>;
};

}  // namespace lua::detail
