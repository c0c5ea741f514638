// Toggles, inputs, grids, tables, scroll views, springs and the typewriter through UIUtil.

#include "platform/ui/Grid.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SpringPanel.h"
#include "platform/ui/Table.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Typewriter.h"
#include "platform/ui/WrapContent.h"
#include "src/core/Error.h"
#include "src/ui/UIUtil.h"

namespace Orvex {

namespace {

// A null transform and a missing component both come back as null, so callers need one test. What
// null means is their choice: GridRest, TableRest and RestTypeWrite throw, while the scroll, wrap
// and other typewriter calls treat it as nothing to do.
template <class T>
T* On(engine::Transform* t) {
    return t ? t->GetSceneObject().GetComponent<T>() : nullptr;
}
// The same lookup starting from a component: it finds a T on the object that owns `c`, so a script
// may pass another component of that object.
template <class T>
T* On(engine::Component* c) {
    return c ? c->GetSceneObject().GetComponent<T>() : nullptr;
}

// Lays out now, and again in the next update (children added later in this frame).
template <class Layout>
void RepositionTwice(Layout& layout) {
    layout.Reposition();
    layout.repositionNow = true;
}

}  // namespace

void UIUtil::SetToggleValue(ui::Toggle* toggle, bool select) {
    if (toggle) toggle->Set(select);
}
bool UIUtil::GetToggleValue(ui::Toggle* toggle) {
    return toggle && toggle->value();
}
// None means there is no input field; a field that holds no text gives an empty string instead, so
// the two cases stay distinct.
std::optional<std::string> UIUtil::GetInputValue(ui::InputField* input) {
    if (!input) return std::nullopt;
    return input->value();
}
void UIUtil::SetInputValue(ui::InputField* input, const std::string& value) {
    if (input) input->SetValue(value);
}

void UIUtil::GridRest(ui::Grid* grid) {
    if (grid) RepositionTwice(*grid);
}
// Stricter than the overload taking a grid, which ignores null: here a null transform and an
// object without a grid both throw.
void UIUtil::GridRest(engine::Transform* transform) {
    ui::Grid* grid = On<ui::Grid>(transform);
    if (!grid) throw Error("GridRest: the object has no grid");
    RepositionTwice(*grid);
}
// A null object is passed on as a null transform, so it ends in the same Error as a missing grid.
void UIUtil::GridRest(engine::SceneObject* go) {
    GridRest(go ? &go->GetTransform() : nullptr);
}
void UIUtil::TableRest(engine::Transform* transform) {
    ui::Table* table = On<ui::Table>(transform);
    if (!table) throw Error("TableRest: the object has no table");
    RepositionTwice(*table);
}
void UIUtil::ScrollViewRest(engine::Transform* transform) {
    if (auto* scroll = On<ui::ScrollView>(transform)) scroll->ResetPosition();
}
void UIUtil::UpdateWrapContent(engine::Transform* wrapTran) {
    if (auto* wrap = On<ui::WrapContent>(wrapTran)) wrap->SortBasedOnScrollMovement();
}
void UIUtil::SpringPanelEx(engine::Transform* transform, float x, float y, float z) {
    if (!transform) return;
    // The vector is a shared static that each call overwrites, so its contents mean nothing once
    // the call is over.
    s_vec3Value = {x, y, z};
    ui::SpringPanel::Begin(transform->GetSceneObject(), s_vec3Value, 50);
}

void UIUtil::RestTypeWrite(engine::Component* component) {
    ui::Typewriter* effect = On<ui::Typewriter>(component);
    if (!effect) throw Error("RestTypeWrite: the object has no typewriter effect");
    effect->ResetToBeginning();
}
void UIUtil::TypeWriteEffectStop(engine::Component* component) {
    if (auto* effect = On<ui::Typewriter>(component)) effect->Finish();
}
// A null component or an object without a typewriter counts as active. False therefore means that
// an effect exists and is not running, and a caller waiting for false would wait forever on an
// object that has none.
bool UIUtil::TypeWriteActive(engine::Component* component) {
    ui::Typewriter* effect = On<ui::Typewriter>(component);
    return !effect || effect->isActive();
}

// With `change` false this clears every handler of the field, including those added elsewhere, and
// `luafunc` is ignored. With `change` true handlers accumulate: two calls leave two entries. An
// empty function is not added, since invoking an empty std::function throws.
void UIUtil::InputChange(ui::InputField* input, std::function<void()> luafunc, bool change) {
    if (!input) return;
    if (!change) {
        input->onChange.RemoveAll();
        return;
    }
    if (luafunc) input->onChange.Add(std::move(luafunc));
}
// Follows the rules of InputChange, applied to the finish event of the typewriter on the
// component's object; an object without one is ignored.
void UIUtil::TypeWriteFinish(engine::Component* component, std::function<void()> luafunc,
                             bool finish) {
    ui::Typewriter* effect = On<ui::Typewriter>(component);
    if (!effect) return;
    if (!finish) {
        effect->onFinished.RemoveAll();
        return;
    }
    if (luafunc) effect->onFinished.Add(std::move(luafunc));
}

}  // namespace Orvex
