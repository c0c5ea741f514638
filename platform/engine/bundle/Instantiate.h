#pragma once
// Building real scene objects from a scene template, and deep copies of live scene objects.
// Components are made through a ComponentTypeRegistry: a template's components by their
// "Module.Type" name and field values, a live object's components by their TypeName() and the
// type's copier. Main thread only; the new objects belong to the current world.

#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/SceneTemplate.h"

namespace engine {

// Builds the template's tree under `parent` (null: a root), keeping the template's names,
// active flags and local transform values, and returns the root object. `source` names the
// template in errors. Throws BundleError naming the component type and the template for a type
// the registry does not know, a field given to a type without a field setter, or a field the
// setter refuses; nothing of the tree is left behind then.
SceneObject& Instantiate(const SceneTemplate& sceneTemplate, const ComponentTypeRegistry& types,
                         const std::string& source, Transform* parent = nullptr);

// As above for a template asset; the asset's name is the source.
SceneObject& Instantiate(const SceneTemplateAsset& asset, const ComponentTypeRegistry& types,
                         Transform* parent = nullptr);

// A deep copy of `original` and its subtree (names, active flags, local transform values,
// components with the state their type's copier gives them) under `parent` (null: a root).
// Throws BundleError naming the type and the object for a component type the registry does not
// know; nothing of the copy is left behind then.
SceneObject& Instantiate(const SceneObject& original, const ComponentTypeRegistry& types,
                         Transform* parent = nullptr);

// The name the engine gives a copy of an object named `name` ("Panel" -> "Panel(Clone)").
std::string CloneName(const std::string& name);

}  // namespace engine
