#include "platform/lua/ClassBuilder.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Collider.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

namespace {
// Our engine skins no meshes and renders into no textures: the two names exist, empty.
enum class SkinWeightsValues {};
struct RenderTextureLibrary {};
}  // namespace

void BindCollider(lua::Registry& r) {
    lua::ClassBuilder<ui::Collider>(r, "Engine", "Collider")
        .Base<engine::Behaviour>()
        .Property("enabled", &ui::Collider::Enabled, &ui::Collider::SetEnabled);
}

// Defined the first time a script names them or native code hands one out (a box collider
// found by GetComponent).
void BindLazyEngineTypes(lua::Registry& r) {
    r.DefineOnFirstUse(typeid(ui::BoxCollider), "Engine", "BoxCollider", [](lua::Registry& reg) {
        lua::ClassBuilder<ui::BoxCollider>(reg, "Engine", "BoxCollider")
            .Base<ui::Collider>()
            .Property("center", &ui::BoxCollider::center)
            .Property("size", &ui::BoxCollider::size);
    });
    r.DefineOnFirstUse(typeid(SkinWeightsValues), "Engine", "SkinWeights", [](lua::Registry& reg) {
        lua::EnumBuilder<SkinWeightsValues>(reg, "Engine", "SkinWeights");
    });
    r.DefineOnFirstUse(
        typeid(RenderTextureLibrary), "Engine", "RenderTexture", [](lua::Registry& reg) {
            lua::ClassBuilder<RenderTextureLibrary>(reg, "Engine", "RenderTexture").StaticLibrary();
        });
}

}  // namespace Orvex::bind
