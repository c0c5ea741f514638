#pragma once
// The pack-time check of a scene template's field values against the field rules of the
// component types (engine::FieldRule): what a loader would only warn about and clamp (a number
// outside its range, an enumeration's number past its names, a text that is not UTF-8 or holds
// a NUL), and what it would refuse (a value of the wrong kind, a field the type does not
// take), are packing errors here, so that no new package carries them.

#include <string>

namespace engine {
class ComponentTypeRegistry;
class SceneTemplate;
}  // namespace engine

namespace orvex_pack {

// Throws PackError "<source>:<line>: field <name> of <Module.Type>: <reason>" for the first
// faulty field. Types that `types` does not know, or that describe no fields, have their texts
// checked only; without `types` every type is such a type.
void CheckTemplateFields(const engine::SceneTemplate& sceneTemplate,
                         const engine::ComponentTypeRegistry* types, const std::string& source);

}  // namespace orvex_pack
