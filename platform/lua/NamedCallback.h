#pragma once
// Callback constructors that share a signature with another one: `System.Action` and an engine's
// own parameterless action both wrap a script function into a std::function<void()>, but the
// registry knows one class per native type. A named callback is a type of its own (told apart
// by a tag type), registered under its own name and deriving from the plain signature's class:
// scripts construct it by its name, `tostring` shows that name, and it fits every parameter of
// the plain signature, since the binding sees it as that class's subclass.
//
//   struct EngineActionTag {};
//   lua::RegisterCallback<void()>(r, "System", "Action");
//   lua::RegisterNamedCallback<void(), EngineActionTag>(r, "Engine", "Action");
//
// The plain signature's class must be registered too (before or after); Finish() reports it
// missing otherwise. Main thread, at registration.

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/lua/ClassBuilder.h"

namespace lua {

template <class Sig, class Tag>
struct NamedCallback : std::function<Sig> {
    NamedCallback() = default;
    explicit NamedCallback(std::function<Sig> f) : std::function<Sig>(std::move(f)) {}
};

namespace detail {

// Name(func) on a named callback's class table: argument 1 is the class table.
template <class Sig, class Tag>
class NamedCallbackConstructor final : public Form {
public:
    using F = std::function<Sig>;
    using N = NamedCallback<Sig, Tag>;
    bool Fits(lua_State* L, int n) const override {
        return n == 2 && lua_type(L, 2) == LUA_TFUNCTION;
    }
    int Invoke(lua_State* L, int) const override {
        Push(L, N(Type<F>::Wrap(Type<FunctionRef>::Get(L, 2))));
        return 1;
    }
    FormDoc Doc() const override {
        FormDoc doc;
        doc.params = {DocOf<F>()};
        doc.params.front().nullable = false;
        doc.names = {"func"};
        doc.results = {DocOf<N>()};
        doc.results.front().nullable = false;
        return doc;
    }
};

}  // namespace detail

template <class Sig, class Tag>
void RegisterNamedCallback(Registry& registry, std::string_view module, std::string_view name) {
    using N = NamedCallback<Sig, Tag>;
    ClassBuilder<N> b(registry, module, name);
    b.ValueType();
    b.template Base<std::function<Sig>>();
    b.Info().isCallback = true;
    auto& ctor = registry.NewFunction(b.Info().fullName, false, false);
    ctor.forms.push_back(std::make_unique<detail::NamedCallbackConstructor<Sig, Tag>>());
    registry.SetCallable(b.Info(), ctor);
}

}  // namespace lua
