/*
 * Maps C++ types to TypeDoc values by template dispatch. DocOf strips references and top-level
 * const and hands the bare type to DocTraits, whose specializations unwrap handles, smart
 * pointers, optionals and std::function, while its primary template sorts the rest through an
 * ordered chain of tests. Wrappers go back through DocTraits or DocOf, so a nested type is
 * described from the inside out. ResultDocs does the same for a return type but yields a list.
 */
#pragma once
// DocOf<T>(): how a native type looks to scripts, deduced the way lua::Type converts it.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "platform/lua/ApiDoc.h"
#include "platform/lua/Stack.h"

namespace lua::detail {

template <class T>
TypeDoc DocOf();

template <class T>
struct DocTraits {
    static TypeDoc Of() {
        using K = TypeDoc::Kind;
        // The order of the tests matters: bool is taken before the integral test can claim it, and
        // character pointers before the general pointer test, which would describe what they point
        // to.
        if constexpr (std::is_same_v<T, bool>) {
            return {K::Boolean};
        } else if constexpr (kIsIntegral<T>) {
            return {K::Integer};
        } else if constexpr (std::is_floating_point_v<T>) {
            return {K::Number};
        } else if constexpr (std::is_enum_v<T>) {
            return {K::Enum, typeid(T)};
        } else if constexpr (std::is_same_v<T, std::string> ||
                             std::is_same_v<T, std::string_view> || std::is_same_v<T, Bytes> ||
                             std::is_same_v<T, std::span<const std::uint8_t>>) {
            return {K::String};
        } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
            return {K::String, typeid(void), true};
        } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
            return {K::Nil};
        } else if constexpr (std::is_same_v<T, Value> ||
                             std::is_same_v<T, Ref>) {  // NOLINT(bugprone-branch-clone)
            // Named here, before the object test below would take them.
            return {K::Any};
        } else if constexpr (std::is_same_v<T, FunctionRef>) {
            return {K::Function, typeid(void), true};
        } else if constexpr (std::is_same_v<T, TableRef>) {
            return {K::Table, typeid(void), true};
        } else if constexpr (std::is_same_v<T, Rest>) {
            return {K::Rest};
        } else if constexpr (std::is_pointer_v<T>) {
            // A pointer is described as its target plus nil: for an object type Foo, const Foo*
            // sheds the pointer and the const and becomes a nullable Object with typeid(Foo).
            return Nullable(DocOf<std::remove_cv_t<std::remove_pointer_t<T>>>());
        } else if constexpr (kIsObjectType<T>) {
            return {K::Object, typeid(T)};
        } else {
            return {K::Any};
        }
    }
    static TypeDoc Nullable(TypeDoc d) {
        d.nullable = true;
        return d;
    }
};

template <class T>
struct DocTraits<engine::Handle<T>> {
    static TypeDoc Of() { return DocTraits<T*>::Of(); }
};
template <class T>
struct DocTraits<std::shared_ptr<T>> {
    static TypeDoc Of() { return DocTraits<T*>::Of(); }
};
// Matches the default deleter only; a unique_ptr with its own deleter goes to the primary
// template.
template <class T>
struct DocTraits<std::unique_ptr<T>> {
    static TypeDoc Of() { return DocTraits<T*>::Of(); }
};
template <class T>
struct DocTraits<std::optional<T>> {
    // Nullable does not depend on T; int merely picks an instantiation of the primary template,
    // which has it.
    static TypeDoc Of() { return DocTraits<int>::Nullable(DocOf<T>()); }
};
template <class R, class... A>
struct DocTraits<std::function<R(A...)>> {
    static TypeDoc Of() {
        TypeDoc d{TypeDoc::Kind::Callback, typeid(std::function<R(A...)>), true};
        (d.params.push_back(DocOf<A>()), ...);
        d.results = ResultsOf();
        return d;
    }
    // Defined further down, because ResultDocs is not yet declared here.
    static std::vector<TypeDoc> ResultsOf();
};

// The results a native function's return type gives scripts: none for void, one per element
// of a tuple.
template <class R>
struct ResultDocsOf {
    static std::vector<TypeDoc> Get() { return {DocOf<R>()}; }
};
template <>
struct ResultDocsOf<void> {
    static std::vector<TypeDoc> Get() { return {}; }
};
template <class... T>
struct ResultDocsOf<std::tuple<T...>> {
    // The braces keep the element order; an empty tuple gives no results, like void.
    static std::vector<TypeDoc> Get() { return {DocOf<T>()...}; }
};
template <class R>
std::vector<TypeDoc> ResultDocs() {
    return ResultDocsOf<std::remove_cvref_t<R>>::Get();
}

template <class R, class... A>
std::vector<TypeDoc> DocTraits<std::function<R(A...)>>::ResultsOf() {
    return ResultDocs<R>();
}

template <class T>
TypeDoc DocOf() {
    return DocTraits<std::remove_cvref_t<T>>::Of();
}

}  // namespace lua::detail
