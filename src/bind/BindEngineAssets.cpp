#include <optional>
#include <string>

#include "platform/engine/bundle/Asset.h"
#include "platform/engine/bundle/AudioClip.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/SceneTemplate.h"
#include "platform/engine/bundle/TextAsset.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/lua/ClassBuilder.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

// The assets a load callback hands to scripts. A scene template has no members of its own:
// scripts only pass it on to InstantiateGame. An audio clip's samples have no script form.
void BindEngineAssets(lua::Registry& r) {
    using engine::Asset;

    lua::ClassBuilder<Asset>(r, "Engine", "Asset")
        .Base<engine::Object>()
        .Function("Type", &Asset::Type)
        .Function("IsUnloaded", &Asset::IsUnloaded);

    lua::ClassBuilder<engine::SceneTemplateAsset>(r, "Engine", "SceneTemplateAsset").Base<Asset>();

    lua::ClassBuilder<engine::TextAsset>(r, "Engine", "TextAsset")
        .Base<Asset>()
        .Function("Text", &engine::TextAsset::Text)
        .Function("Bytes", &engine::TextAsset::Bytes);

    // The pixels are R G B A bytes per pixel, rows top to bottom, as one string.
    lua::ClassBuilder<engine::Texture>(r, "Engine", "Texture")
        .Base<Asset>()
        .Function("Width", &engine::Texture::Width)
        .Function("Height", &engine::Texture::Height)
        .Function("Pixels", &engine::Texture::Pixels);
    // What a PNG in a bundle decodes to. GetPixel(x, y) counts from the top-left pixel.
    lua::ClassBuilder<engine::Texture2D>(r, "Engine", "Texture2D")
        .Base<engine::Texture>()
        .Function("GetPixel", &engine::Texture2D::GetPixel)
        .Params("x", "y");

    lua::ClassBuilder<engine::AudioClip>(r, "Engine", "AudioClip")
        .Base<Asset>()
        .Function("Frames", &engine::AudioClip::Frames)
        .Function("Channels", &engine::AudioClip::Channels)
        .Function("SampleRate", &engine::AudioClip::SampleRate)
        .Function("LengthSeconds", &engine::AudioClip::LengthSeconds);

    lua::ClassBuilder<engine::Material>(r, "Engine", "Material")
        .Base<Asset>()
        .Function("MaterialName", &engine::Material::MaterialName)
        .Function("RenderQueue", &engine::Material::RenderQueue)
        // The texture's request path, or nil.
        .Function("TextureReference", [](const engine::Material& m) -> std::optional<std::string> {
            const auto* ref = m.TextureReference();
            if (!ref) return std::nullopt;
            return ref->path;
        });
}

}  // namespace Orvex::bind
