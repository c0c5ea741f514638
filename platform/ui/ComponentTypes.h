#pragma once
// Registers the toolkit's components with a component type registry under the module "UI", so
// that scene templates can name them: "UI.Root"; "UI.Widget" (field "color");
// "UI.Label" ("text", "fontSize", "color"); "UI.Slider" ("value", "size", "color").

namespace engine {
class ComponentTypeRegistry;
}

namespace ui {

// Throws std::invalid_argument when one of the names is already registered. Main thread.
void RegisterComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace ui
