/*
 * Hands the registry on to the client's own registration function, adding nothing itself.
 */
#include "apps/orvex-pack/PackComponentTypes.h"

#include "src/root/ClientComponentTypes.h"

namespace orvex_pack {

void RegisterPackComponentTypes(engine::ComponentTypeRegistry& registry) {
    Orvex::RegisterClientComponentTypes(registry);
}

}  // namespace orvex_pack
