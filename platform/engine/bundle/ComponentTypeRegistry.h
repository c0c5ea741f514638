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

#include "platform/engine/bundle/FieldRule.h"
#include "platform/engine/bundle/TemplateValue.h"

namespace engine {

class ComponentTypeRegistry {
public:
    // Adds a component of the type to `sceneObject` and returns it (both opaque).
    using Factory = std::function<void*(void* sceneObject)>;
    // Gives one template field to a component made by the factory. Throws for a field the type
    // does not know or a value of the wrong kind; the instantiation names the template.
    using FieldSetter =
        std::function<void(void* component, std::string_view field, const TemplateValue& value)>;
    // Copies the state of `source` (the live component, passed as a `const engine::Component*`)
    // into `target`, a fresh component as the factory returned it.
    using Copier = std::function<void(const void* source, void* target)>;

    struct Entry {
        std::string module;
        std::string type;
        Factory factory;
        FieldSetter setField;  // may be empty: the type takes no fields
        Copier copy;           // may be empty: a copy starts as the factory makes it
        // The fields the type takes, when it describes them (types registered through a
        // FieldTable do); empty: unknown, only texts are checked.
        std::vector<FieldRule> fields;

        // The rule of a field, or null.
        const FieldRule* FindField(std::string_view name) const;
    };

    // Registers a type. Throws std::invalid_argument for an empty type name, an empty factory
    // or a (module, type) pair that is already registered.
    void Register(std::string module, std::string type, Factory factory, FieldSetter setField = {},
                  Copier copy = {}, std::vector<FieldRule> fields = {});

    // The entry of (module, type), or null. The pointer stays valid until the registry dies.
    const Entry* Find(std::string_view module, std::string_view type) const;
    // Looks up "Module.Type" (split at the last "."; no "." means an empty module).
    const Entry* Find(std::string_view qualifiedName) const;

    // The entry whose type name (without module) or "Module.Type" equals `typeName`, for
    // copying live components by their TypeName(); null when absent or when several modules
    // register that bare type name.
    const Entry* FindByTypeName(std::string_view typeName) const;

    // Every entry, sorted by "Module.Type".
    std::vector<const Entry*> Entries() const;

    // The reference of the template format's component fields, as a Markdown table: one row
    // per type that describes its fields ("none" for types that take none), sorted by name.
    std::string FieldReference() const;

    // "Module.Type" of every registered type, sorted.
    std::vector<std::string> Names() const;

private:
    std::map<std::pair<std::string, std::string>, Entry, std::less<>> m_entries;
};

}  // namespace engine
