#include "platform/engine/bundle/Renderer.h"

#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/Material.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    m_shared = std::move(material);
    m_own.reset();
}

Material* Renderer::material() {
    if (!m_own && m_shared) m_own = m_shared->Instantiate();
    return m_own.get();
}

bool Renderer::IsVisible() const {
    return IsActiveAndEnabled() && DrawnMaterial();
}

void Renderer::WillRender() {
    // A callback may add components to the object: walk a snapshot.
    std::vector<Behaviour*> behaviours = GetSceneObject().GetComponents<Behaviour>();
    for (Behaviour* b : behaviours)
        if (b->IsAlive() && b->IsActiveAndEnabled()) b->OnWillRenderObject();
}

void Renderer::CopyRendererState(const Renderer& from) {
    SetEnabled(from.Enabled());
    // A copy shares the asset and makes its own instance when it needs one.
    m_shared = from.m_shared;
    m_own = from.m_own ? from.m_own->Instantiate() : nullptr;
}

void QuadRenderer::CopyFrom(const QuadRenderer& other) {
    CopyRendererState(other);
    size = other.size;
    color = other.color;
    texture = other.texture;
}

}  // namespace engine
