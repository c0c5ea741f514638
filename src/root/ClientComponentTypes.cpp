/*
 * Fills the registry the caller passes by handing it to one subsystem's registration function
 * after another; it keeps no state of its own, so two registries filled here do not affect each
 * other.
 */
#include "src/root/ClientComponentTypes.h"

#include "platform/tween/TweenerComponents.h"
#include "platform/tween/ui/AlphaTweener.h"
#include "platform/ui/ComponentTypes.h"
#include "src/launch/LaunchPanel.h"
#include "src/script/ScriptComponentTypes.h"
#include "src/ui/EffectComponentTypes.h"

namespace Orvex {

void RegisterClientComponentTypes(engine::ComponentTypeRegistry& registry) {
    ui::RegisterComponentTypes(registry);
    LaunchPanel::RegisterComponentType(registry);
    RegisterScriptComponentTypes(registry);
    ::RegisterEffectComponentTypes(registry);
    tween::RegisterComponentTypes(registry);
    tween::RegisterWidgetComponentTypes(registry);
}

}  // namespace Orvex
