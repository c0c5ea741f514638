#pragma once
// Typed registration of a component class with a ComponentTypeRegistry: the factory adds a T to
// the scene object, the field setter and copier see T itself.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"

namespace engine {

template <class T>
void RegisterComponentType(
    ComponentTypeRegistry& registry, const std::string& module, const std::string& type,
    std::function<void(T&, std::string_view, const TemplateValue&)> setField = {},
    std::function<void(const T&, T&)> copy = {}) {
    ComponentTypeRegistry::FieldSetter setter;
    if (setField) {
        setter = [setField](void* c, std::string_view field, const TemplateValue& value) {
            setField(*static_cast<T*>(c), field, value);
        };
    }
    ComponentTypeRegistry::Copier copier;
    if (copy) {
        copier = [copy](const void* from, void* to) {
            copy(dynamic_cast<const T&>(*static_cast<const Component*>(from)),
                 *static_cast<T*>(to));
        };
    }
    registry.Register(
        module, type,
        [](void* sceneObject) -> void* {
            return static_cast<void*>(&static_cast<SceneObject*>(sceneObject)->AddComponent<T>());
        },
        std::move(setter), std::move(copier));
}

}  // namespace engine
