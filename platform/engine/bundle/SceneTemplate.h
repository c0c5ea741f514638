#pragma once
// A scene template as plain data: a tree of nodes, each with a name, an active flag, local
// transform values and components by registered type name with their field values. The text
// form is described in docs/scene-template.md; instantiation lives with the scene objects.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/bundle/Asset.h"
#include "platform/engine/bundle/TemplateValue.h"

namespace engine {

struct TemplateFloat3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const TemplateFloat3&) const = default;
};

struct ComponentTemplate {
    std::string module;  // "UI" of "UI.Slider"; empty when the type name has no module
    std::string type;    // "Slider"
    std::vector<std::pair<std::string, TemplateValue>> fields;  // in text order, names unique
    std::vector<int> fieldLines;  // the 1-based line of each field, in the same order
    int line = 0;                 // the 1-based line of its "component" line

    // The value of the named field, or null.
    const TemplateValue* Find(std::string_view field) const;
};

struct SceneNode {
    std::string name;
    bool active = true;
    TemplateFloat3 localPosition{0, 0, 0};
    TemplateFloat3 localEulerDegrees{0, 0, 0};
    TemplateFloat3 localScale{1, 1, 1};
    std::vector<ComponentTemplate> components;
    std::vector<SceneNode> children;

    // The first direct child with this name, or null.
    const SceneNode* FindChild(std::string_view childName) const;
};

class SceneTemplate {
public:
    // Parses the text form. Throws TextParseError ("<source>:<line>: <reason>") for any fault.
    static SceneTemplate Parse(std::string_view text, const std::string& source);

    const SceneNode& Root() const { return m_root; }

    // Every asset reference of the tree, depth first, each path once in order of first use.
    std::vector<std::string> References() const;

private:
    SceneNode m_root;
};

// The asset form of a scene template: the parsed tree plus the text it came from.
class SceneTemplateAsset : public Asset {
public:
    static constexpr AssetType kType = AssetType::SceneTemplate;

    SceneTemplateAsset(std::string name, SceneTemplate sceneTemplate)
        : Asset(std::move(name), AssetType::SceneTemplate), m_template(std::move(sceneTemplate)) {}

    const SceneTemplate& Template() const { return m_template; }

private:
    SceneTemplate m_template;
};

}  // namespace engine
