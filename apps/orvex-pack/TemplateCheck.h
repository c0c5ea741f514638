#pragma once
// The pack-time check of a scene template against the component types' field rules
// (engine::FieldRule): what a loader would only warn about and clamp (a number outside its
// range, an enumeration's number past its names, a text that is not UTF-8 or holds a NUL), and
// what it would refuse (a component type it does not know, a value of the wrong kind, a field
// the type does not take), are packing errors here, so that no new package carries them.
//
// What a script may still put right at run time (a sprite the atlas lacks, a font that is not
// packed, a child path that names no object of the template) is a warning.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class ComponentTypeRegistry;
class SceneTemplate;
}  // namespace engine

namespace orvex_pack {

// Throws PackError "<source>:<line>: field <name> of <Module.Type>: <reason>" for the first
// faulty field, or "<source>:<line>: unknown component type <Module.Type>" for a type that
// `types` does not know; both end in " (did you mean <name>?)" when a known name is close.
// Without `types` only the texts are checked.
void CheckTemplateFields(const engine::SceneTemplate& sceneTemplate,
                         const engine::ComponentTypeRegistry* types, const std::string& source);

// What the rest of the package holds, by bundle key (engine::AssetKeyOf of a request path).
struct PackageIndex {
    std::map<std::string, std::set<std::string>, std::less<>> atlasSprites;
    std::set<std::string, std::less<>> fonts;
};

// One line per reference the template makes that the package cannot satisfy:
// "<source>:<line>: field <name> of <Module.Type>: <what is missing>".
std::vector<std::string> TemplateWarnings(const engine::SceneTemplate& sceneTemplate,
                                          const engine::ComponentTypeRegistry* types,
                                          const PackageIndex& package, const std::string& source);

// The candidate closest to `name` when it is close enough to be a slip (letter case aside,
// at most a third of its letters differ), else "".
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace orvex_pack
