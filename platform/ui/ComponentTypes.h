#pragma once
// Registers the toolkit's components with a component type registry, so that scene templates
// can name them: module "UI" for the toolkit ("UI.Label", "UI.Sprite", "UI.Panel", ...) and the
// box collider as "Engine.BoxCollider". docs/scene-template.md lists every type and field. A field
// the type does not know, a value of the wrong kind or an asset reference that does not resolve is
// an error naming the field (the instantiation adds the type, the object path and the template).

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Asset;
class ComponentTypeRegistry;
}  // namespace engine

namespace ui {

// Finds a loaded asset by request path ("UI/Common") for template references to atlases,
// textures and fonts; null when there is none. The runner's is installed by its composition
// root; tests set their own. Main thread.
using AssetLookup = std::function<std::shared_ptr<engine::Asset>(const std::string& path)>;
void SetAssetLookup(AssetLookup lookup);

// Throws std::invalid_argument when one of the names is already registered. Main thread.
void RegisterComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace ui
