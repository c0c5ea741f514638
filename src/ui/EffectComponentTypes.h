#pragma once
// Registers the thirteen tween effects as component types with the empty module, so that UI
// templates name them bare ("component ButtonScaleEffect") and set their fields:
//   numbers        duration, delay, stay, strength, end_x, ... (integers or reals)
//   vectors        start, end, center, endPos: (x y z)
//   ease           the easing curve by name ("OutQuad") or number
//   type           the loop mode by name ("Yoyo") or number (0 Restart, 1 Yoyo, 2 Incremental)
//   content, path  texts
//   hp             the path of the label's object below the effect's own ("" for itself)
//   childs         the paths of the children below the effect's own, separated by commas
// Copies of a template's objects (instantiation, pools) carry the same settings.
// Also the diagnostics and helpers of module "Orvex": "Orvex.WrapGrid",
// "Orvex.BindRenderQueueToWidget" (no fields) and "Orvex.UIInvisibleWidget" (depth), and the bare
// "ShowFps".

namespace engine {
class ComponentTypeRegistry;
}

// Throws std::invalid_argument when one of the names is already registered. Main thread.
void RegisterEffectComponentTypes(engine::ComponentTypeRegistry& registry);
