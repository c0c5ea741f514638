#pragma once
// What a writer of the API reference may read of a finished registry, and nothing that changes
// it: the classes in order of registration, the functions put straight into module tables, a
// class by its C++ type, and the state whose globals the base library added.

#include <typeindex>
#include <vector>

#include "platform/lua/Registry.h"

namespace lua {

class ApiView {
public:
    explicit ApiView(const Registry& registry) : m_registry(registry) {}

    const std::vector<detail::ClassInfo*>& Classes() const { return m_registry.Classes(); }
    const std::vector<Registry::ModuleFunction>& ModuleFunctions() const {
        return m_registry.ModuleFunctions();
    }
    const detail::ClassInfo* Find(std::type_index type) const { return m_registry.Find(type); }
    lua_State* L() const { return m_registry.L(); }

private:
    const Registry& m_registry;
};

}  // namespace lua
