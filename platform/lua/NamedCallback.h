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

template <class Sig, class Tag>
void RegisterNamedCallback(Registry& registry, std::string_view module, std::string_view name) {
    using N = NamedCallback<Sig, Tag>;
    ClassBuilder<N> b(registry, module, name);
    b.ValueType();
    b.template Base<std::function<Sig>>();
    b.Info().isCallback = true;
    auto& ctor = registry.NewFunction(b.Info().fullName, false, false);
    ctor.forms.push_back(std::make_unique<detail::CallbackConstructor<std::function<Sig>, N>>());
    registry.SetCallable(b.Info(), ctor);
}

}  // namespace lua
