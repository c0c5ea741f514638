#pragma once
// Component types by name, for building scene objects from scene templates. A template names a
// component as "Module.Type"; the registry maps (module, type) to a factory that adds such a
// component to a scene object. The bundle layer knows nothing of scene objects: the factory
// takes the scene object and returns the new component as opaque pointers, and the code that
// registers a type casts them. Main thread only; the registry is a plain object (no global
// instance), owned by whoever instantiates templates.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class ComponentTypeRegistry {
public:
    // Adds a component of the type to `sceneObject` and returns it (both opaque).
    using Factory = std::function<void*(void* sceneObject)>;

    struct Entry {
        std::string module;
        std::string type;
        Factory factory;
    };

    // Registers a type. Throws std::invalid_argument for an empty type name, an empty factory
    // or a (module, type) pair that is already registered.
    void Register(std::string module, std::string type, Factory factory);

    // The entry of (module, type), or null. The pointer stays valid until the registry dies.
    const Entry* Find(std::string_view module, std::string_view type) const;
    // Looks up "Module.Type" (split at the last "."; no "." means an empty module).
    const Entry* Find(std::string_view qualifiedName) const;

    // "Module.Type" of every registered type, sorted.
    std::vector<std::string> Names() const;

private:
    std::map<std::pair<std::string, std::string>, Entry, std::less<>> m_entries;
};

}  // namespace engine
