#pragma once
// What the registration knows about each member beyond its name: the types scripts pass and get
// back, form by form. The API reference and the editor annotations are written from it; nothing
// in a call reads it.

#include <cstdint>
#include <string>
#include <typeindex>
#include <vector>

namespace lua::detail {

// A parameter's, result's or variable's type as scripts see it. Classes are kept as their C++
// type and named only when a reference is written, because a class may be registered after
// the member that mentions it.
struct TypeDoc {
    enum class Kind : std::uint8_t {
        Any,
        Nil,
        Boolean,
        Integer,
        Number,
        String,
        Function,  // any script function
        Table,
        Object,    // a registered class (`cls`)
        Enum,      // an enumeration (`cls`), an integer when it is not registered
        Callback,  // a native callback (`cls` is its std::function type) or a script function
        Rest,      // the remaining arguments of a call
    };
    TypeDoc() = default;
    TypeDoc(Kind k, std::type_index c = typeid(void), bool n = false)
        : kind(k), cls(c), nullable(n) {}

    Kind kind = Kind::Any;
    std::type_index cls = typeid(void);
    bool nullable = false;         // nil is accepted (parameters) or may come back (results)
    std::vector<TypeDoc> params;   // Callback: what the script function receives
    std::vector<TypeDoc> results;  // Callback: what it returns
};

// One form of a function: its parameters (without the object of an instance function), how many
// trailing ones may be left out, and its results.
struct FormDoc {
    std::vector<TypeDoc> params;
    std::vector<std::string> names;  // parameter names where the registration gave them
    std::vector<TypeDoc> results;
    int defaults = 0;
};

}  // namespace lua::detail
