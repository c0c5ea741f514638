#pragma once
// What the bus registers for a message name: a class it creates afresh (with no arguments) for
// each delivery. A class that is not a command is still created, and then ignored.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "src/core/ICommand.h"

class CommandType {
public:
    template <class T>
    static CommandType Of() {
        static_assert(std::is_default_constructible_v<T>,
                      "a command class must be creatable with no arguments");
        CommandType t;
        t.m_name = typeid(T).name();
        t.m_create = [] {
            T* object = new T();
            ICommand* command = nullptr;
            if constexpr (std::is_base_of_v<ICommand, T>) command = object;
            return Instance{Owned(object, [](void* p) { delete static_cast<T*>(p); }), command};
        };
        return t;
    }

    using Owned = std::unique_ptr<void, void (*)(void*)>;
    struct Instance {
        Owned object;
        ICommand* command;  // null when the class is not a command
    };
    Instance Create() const { return m_create(); }
    bool operator==(const CommandType& o) const { return m_create == o.m_create; }

private:
    CommandType() = default;
    const char* m_name = "";
    Instance (*m_create)() = nullptr;
};
