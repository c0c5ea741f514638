#pragma once
// Every component type the client builds templates with: the toolkit's, the launch panel's,
// the script host's, the effect components' and the tweeners'. The packer checks templates
// against the same list, so that a template it accepts is one the client can build.

namespace engine {
class ComponentTypeRegistry;
}

namespace Orvex {

void RegisterClientComponentTypes(engine::ComponentTypeRegistry& registry);

}  // namespace Orvex
