// The widget setters, value-change hooks and the gray-out of UIUtil.

#include "platform/engine/bundle/Texture.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Sprite.h"
#include "src/ui/UIUtil.h"

namespace Orvex {

void UIUtil::SetText(ui::Label* uiLabel, const std::string& value) {
    if (uiLabel) uiLabel->SetText(value);
}
void UIUtil::SetText(ui::Label* uiLabel, const std::string& value, bool gradient) {
    if (!uiLabel) return;
    uiLabel->SetApplyGradient(gradient);
    uiLabel->SetText(value);
}
// The range is checked before the cast, so only 0 to 3 reach the enum; -1 or 4 leaves the label's
// current style untouched.
void UIUtil::SetFontStyle(ui::Label* uiLabel, int type) {
    if (!uiLabel || type < 0 || type > 3) return;
    uiLabel->SetFontStyle(static_cast<display::FontStyle>(type));
}
void UIUtil::SetTextEffect(ui::Label* uiLabel, int type) {
    if (!uiLabel || type < 0 || type > 3) return;
    uiLabel->SetEffectStyle(static_cast<display::TextEffect>(type));
}
void UIUtil::SetSpriteName(ui::Sprite* uiSprite, const std::string& value, bool perfect) {
    if (!uiSprite) return;
    uiSprite->SetSpriteName(value);
    // This must follow the name change, so that the sizing works on the new sprite and not on the
    // one shown before.
    if (perfect) uiSprite->MakePixelPerfect();
}
void UIUtil::SetSpriteAmount(ui::BasicSprite* uiSprite, float value) {
    if (uiSprite) uiSprite->SetFillAmount(value);
}
void UIUtil::SetSpriteDepth(engine::Transform* transform, int depth) {
    if (!transform) return;
    if (auto* sprite = transform->GetSceneObject().GetComponent<ui::BasicSprite>())
        sprite->SetDepth(depth);
}
void UIUtil::SetSpriteDepth(engine::SceneObject* go, int depth) {
    if (go) SetSpriteDepth(&go->GetTransform(), depth);
}
void UIUtil::SetSliderValue(ui::ProgressBar* slider, float value) {
    if (slider) slider->SetValue(value);
}
void UIUtil::SetTextureHeight(engine::Transform* tran, int height) {
    if (!tran) return;
    if (auto* texture = tran->GetSceneObject().GetComponent<ui::TextureWidget>())
        texture->SetHeight(height);
}
// A null texture is a valid argument and clears the widget's texture, whereas a null transform or
// an object without a texture widget changes nothing.
void UIUtil::SetTexture(engine::Transform* tran, engine::Texture* texture) {
    if (!tran) return;
    auto* widget = tran->GetSceneObject().GetComponent<ui::TextureWidget>();
    if (!widget) return;
    // The widget shares the asset: the asset's own share keeps it alive while it is loaded.
    widget->SetMainTexture(texture ? texture->Share<const engine::Texture>() : nullptr);
}
void UIUtil::EnableCollider(engine::Transform* transform, bool enabled) {
    if (!transform) return;
    if (auto* collider = transform->GetSceneObject().GetComponent<ui::BoxCollider>())
        collider->SetEnabled(enabled);
}

// With `change` false all change handlers of the slider go, whoever added them. Otherwise each
// call adds one more, so a repeated call makes the script function run twice per change.
void UIUtil::SliderChange(ui::ProgressBar* slider, std::function<void(float)> luafunc,
                          bool change) {
    if (!slider) return;
    if (!change) {
        slider->RemoveAllOnChange();
        return;
    }
    // Tested after the removal branch, so handlers can be removed without passing a function.
    if (!luafunc) return;
    // The value handed to the handler is ignored; the script gets what the slider reports at that
    // moment. The lambda keeps a raw pointer to the slider that stores it.
    slider->AddOnChange(
        [slider, luafunc = std::move(luafunc)](float) { luafunc(slider->value()); });
}

void UIUtil::SetUIGray(engine::SceneObject* go, bool state) {
    if (go) SetUIGray(&go->GetTransform(), state);
}

// Recolours the sprites and labels of the whole subtree, then switches the collider. Undoing is
// not symmetric: labels return to their recorded colour, but sprites become plain white whatever
// tint they had before.
void UIUtil::SetUIGray(engine::Transform* transform, bool state) {
    if (!transform) return;
    engine::SceneObject& root = transform->GetSceneObject();
    const auto sprites = root.GetComponentsInChildren<ui::Sprite>(true);
    const auto labels = root.GetComponentsInChildren<ui::Label>(true);
    for (ui::Sprite* sprite : sprites) {
        if (state) {
            // Gray sprites get (0, 1, 1) and normal ones (1, 1, 1), so only the red channel tells
            // the two states apart. The shared static colour is filled in completely before each
            // use, since other calls may have left values in it.
            s_col3Value.r = 0;
            s_col3Value.g = 1;
            s_col3Value.b = 1;
        } else {
            s_col3Value.r = 1;
            s_col3Value.g = 1;
            s_col3Value.b = 1;
        }
        sprite->SetColor(s_col3Value);
    }
    for (ui::Label* label : labels) {
        if (state) {
            s_col3Value.r = 0.7f;
            s_col3Value.g = 0.7f;
            s_col3Value.b = 0.7f;
            label->SetColor(s_col3Value);
        } else {
            // The label's own `original_color` is used, so calling this repeatedly with either
            // state never loses the colour.
            label->SetColor(label->original_color);
        }
    }
    // Only the collider on `transform`'s own object is switched; those on its children keep their
    // state. Passing false for `state` enables it even if it was disabled before the gray-out.
    EnableCollider(transform, !state);
}

}  // namespace Orvex
