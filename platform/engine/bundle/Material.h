#pragma once
// A material: a name, a render queue and an optional texture reference. Text form:
//   orvex-material 1
//   name UIAtlas          (optional; defaults to the asset name)
//   queue 3000            (optional; defaults to kDefaultRenderQueue)
//   texture @GUI/Atlas    (optional)
// Blank lines and lines starting with "#" are ignored.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/bundle/Asset.h"
#include "platform/engine/bundle/TemplateValue.h"

namespace engine {

struct MaterialDescription {
    static constexpr int kDefaultRenderQueue = 2000;

    std::string name;
    int renderQueue = kDefaultRenderQueue;
    std::optional<AssetReference> texture;

    // Parses the text form; `defaultName` is used when the text names no material. Throws
    // TextParseError ("<source>:<line>: <reason>").
    static MaterialDescription Parse(std::string_view text, const std::string& source,
                                     const std::string& defaultName);
};

class Material : public Asset {
public:
    static constexpr AssetType kType = AssetType::Material;

    Material(std::string name, MaterialDescription description)
        : Asset(std::move(name), AssetType::Material), m_description(std::move(description)) {}

    const std::string& MaterialName() const { return m_description.name; }
    int RenderQueue() const { return m_description.renderQueue; }
    // Where among the frame's draws this material is drawn (see Renderer.h). A material loaded
    // from a bundle is shared by everything that uses it: change the queue of an instance
    // (Instantiate, or Renderer::material()) unless every user is meant to move.
    void SetRenderQueue(int queue) { m_description.renderQueue = queue; }

    // A copy of its own, named "<name> (Instance)", that no bundle holds.
    std::shared_ptr<Material> Instantiate() const {
        return std::make_shared<Material>(Name() + " (Instance)", m_description);
    }
    // The texture's request path, or null when the material has none.
    const AssetReference* TextureReference() const {
        return m_description.texture ? &*m_description.texture : nullptr;
    }

private:
    MaterialDescription m_description;
};

}  // namespace engine
