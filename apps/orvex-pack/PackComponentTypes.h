#pragma once
// The component types whose field tables the packer checks templates against: the UI
// toolkit's, the effect components' and the tweeners'. Types a game registers in its own
// client are not known here; their fields get the text checks only.

namespace engine {
class ComponentTypeRegistry;
}

namespace orvex_pack {

void RegisterPackComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace orvex_pack
