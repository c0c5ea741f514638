#pragma once
// The component types the packer checks templates against: the client's own list, so that a
// type the client cannot build is refused here.

namespace engine {
class ComponentTypeRegistry;
}

namespace orvex_pack {

void RegisterPackComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace orvex_pack
