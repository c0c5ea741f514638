#pragma once
// A widget that takes part in its panel's drawing order without showing anything: it gets a
// draw call of its own (its texture is its own, so no neighbour batches with it) whose render
// queue an effect can borrow (BindRenderQueueToWidget), putting the effect between the widgets
// below it and the ones above. Its geometry is a quad whose four corners lie on one line, so
// it has no area and nothing is drawn.

#include <array>
#include <memory>

#include "platform/engine/Math.h"
#include "platform/ui/Widget.h"

namespace engine {
class Material;
class Texture;
}  // namespace engine

namespace Orvex {

class UIInvisibleWidget : public ui::Widget {
public:
    // A 0 x 0 texture made when the component is created; never replaced.
    std::shared_ptr<const engine::Texture> mTex;
    // Never set: the widget has no material.
    std::shared_ptr<engine::Material> mMat;

    // The geometry set when the component is created: positions, texture coordinates and
    // colours of the four corners.
    std::array<engine::Vector3, 4> verts{};
    std::array<engine::Vector2, 4> uvs{};
    std::array<engine::Color, 4> cols{};

    // Read-only: the texture is always mTex and the material always mMat.
    std::shared_ptr<const engine::Texture> mainTexture() const override { return mTex; }
    const std::shared_ptr<engine::Material>& material() const { return mMat; }

    std::string MaterialKey() const override { return "invisible"; }
    void Fill(ui::Painter& painter) const override;

    const char* TypeName() const override { return "UIInvisibleWidget"; }

protected:
    void Awake() override;
};

}  // namespace Orvex
