#pragma once
// Renderers: components that draw their object with a material, apart from the UI's widgets (an
// effect's quad, particles or mesh). Whoever draws a frame draws every visible renderer at its
// material's render queue among its own draws: the UI (ui::Draw) puts a renderer after every
// draw call whose queue is at most the renderer's and before the first one above it, so a
// renderer sharing a draw call's queue shows right above that draw call's widgets. Just before a
// renderer is drawn, the behaviours on its object hear OnWillRenderObject and may still change
// its material's queue.
//
// A renderer lives here, beside Material, because the material is a bundle asset. Main thread.

#include <memory>

#include "platform/engine/EnableableComponent.h"
#include "platform/engine/Math.h"

namespace engine {

class Material;
class Texture;

// A disabled renderer (or one on an inactive object, or without a material) is not drawn.
class Renderer : public EnableableComponent {
public:
    Renderer() { SetFamily(kFamilyRenderer); }
    // The material as assigned, possibly shared with every other user of the same asset.
    const std::shared_ptr<Material>& sharedMaterial() const { return m_shared; }
    // Assigns the shared material and drops the renderer's own instance, if it had one.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // The renderer's own material: the first call makes an instance of the shared one, so that
    // changing it (its render queue) moves this renderer alone. Null without a material.
    Material* material();
    // What it draws with: its own instance once made, else the shared material; may be null.
    const Material* DrawnMaterial() const { return m_own ? m_own.get() : m_shared.get(); }

    // Enabled, alive, its object active in the hierarchy, with a material.
    bool IsVisible() const;
    // Calls OnWillRenderObject of every active and enabled behaviour on the own object; called by
    // whoever draws, just before drawing this renderer.
    void WillRender();

    const char* TypeName() const override { return "Renderer"; }

protected:
    void CopyRendererState(const Renderer& from);

private:
    std::shared_ptr<Material> m_shared;
    std::shared_ptr<Material> m_own;
};

// Draws a rectangle of `size` centred on its object (in the object's local space), in `color`,
// textured with `texture` when it has one (the tint multiplies it).
class QuadRenderer final : public Renderer {
public:
    Vector2 size{100, 100};
    Color color{1, 1, 1, 1};
    std::shared_ptr<const Texture> texture;

    void CopyFrom(const QuadRenderer& other);

    const char* TypeName() const override { return "QuadRenderer"; }
};

}  // namespace engine
