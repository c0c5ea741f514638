// Kept apart from the other scene operations: it is the only part of Util that needs the
// bundle layer's registry of component types (orvex_engine_bundle).

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

const engine::ComponentTypeRegistry*& Registry() {
    static const engine::ComponentTypeRegistry* registry = nullptr;
    return registry;
}

}  // namespace

// Only the pointer is kept, so the registry must outlive every later AddComponent. Passing null
// withdraws it, after which AddComponent throws.
void Util::SetComponentTypes(const engine::ComponentTypeRegistry* registry) {
    Registry() = registry;
}

// Looks the type up by assembly and class name and lets the entry's factory create it on go. A
// null object, an absent registry and an unknown type all throw.
engine::Component* Util::AddComponent(engine::SceneObject* go, const std::string& assembly,
                                      const std::string& classname) {
    if (!go) throw Error("AddComponent: the scene object is nil");
    const engine::ComponentTypeRegistry* registry = Registry();
    if (!registry) throw Error("AddComponent: no component types are registered");
    const std::string qualified = assembly + "." + classname;
    const engine::ComponentTypeRegistry::Entry* entry = registry->Find(assembly, classname);
    if (!entry) {
        // The dot belongs to the prefix so that "Game" is not taken as known because of a name
        // like "GameUi.Panel". The scan runs only after a failed lookup and merely decides which
        // of the two errors is thrown.
        const std::string prefix = assembly + ".";
        bool moduleKnown = false;
        for (const std::string& name : registry->Names())
            if (name.compare(0, prefix.size(), prefix) == 0) moduleKnown = true;
        if (!moduleKnown)
            throw Error("AddComponent: no module of component types named \"" + assembly + "\"");
        throw Error("AddComponent: the module \"" + assembly + "\" has no component type \"" +
                    qualified + "\"");
    }
    return static_cast<engine::Component*>(entry->factory(go));
}

}  // namespace Orvex
