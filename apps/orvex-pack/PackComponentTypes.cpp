#include "apps/orvex-pack/PackComponentTypes.h"

#include "platform/tween/TweenerComponents.h"
#include "platform/ui/ComponentTypes.h"
#include "src/ui/EffectComponentTypes.h"

namespace orvex_pack {

void RegisterPackComponentTypes(engine::ComponentTypeRegistry& registry) {
    ui::RegisterComponentTypes(registry);
    ::RegisterEffectComponentTypes(registry);
    tween::RegisterComponentTypes(registry);
}

}  // namespace orvex_pack
