#include "apps/orvex-pack/TemplateCheck.h"

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/FieldRule.h"
#include "platform/engine/bundle/SceneTemplate.h"

namespace orvex_pack {

namespace {

void CheckNode(const engine::SceneNode& node, const engine::ComponentTypeRegistry* types,
               const std::string& source) {
    for (const engine::ComponentTemplate& c : node.components) {
        const std::string type = c.module.empty() ? c.type : c.module + "." + c.type;
        const auto* entry = types ? types->Find(c.module, c.type) : nullptr;
        const bool described = entry && !entry->fields.empty();
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const auto& [name, value] = c.fields[i];
            const int line = i < c.fieldLines.size() ? c.fieldLines[i] : 0;
            const auto fail = [&](const std::string& reason) {
                throw PackError(source + ":" + std::to_string(line) + ": field " + name + " of " +
                                type + ": " + reason);
            };
            const engine::FieldRule* rule = described ? entry->FindField(name) : nullptr;
            if (described && !rule) fail(type + " has no field " + name);
            const engine::FieldCheck check =
                rule ? engine::CheckField(*rule, value, name) : engine::CheckText(value, name);
            if (check.result != engine::FieldCheck::Result::Ok) fail(check.reason);
        }
    }
    for (const engine::SceneNode& child : node.children) CheckNode(child, types, source);
}

}  // namespace

void CheckTemplateFields(const engine::SceneTemplate& sceneTemplate,
                         const engine::ComponentTypeRegistry* types, const std::string& source) {
    CheckNode(sceneTemplate.Root(), types, source);
}

}  // namespace orvex_pack
