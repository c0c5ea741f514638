#include "src/ui/WrapGrid.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "src/core/Error.h"

namespace Orvex {

namespace {

// The margin, in the grid's units, beyond the panel's edges where children stay active.
constexpr float kMargin = 100;

ui::Panel* NearestPanel(engine::Transform* t) {
    for (; t; t = t->Parent())
        if (auto* panel = t->GetSceneObject().GetComponent<ui::Panel>()) return panel;
    return nullptr;
}

}  // namespace

void WrapGrid::Start() {
    try {
        InitGrid();
    } catch (const Error& e) {
        engine::Log::Error(e.what());
    }
    mFirstTime = false;
}

void WrapGrid::InitGrid() {
    mTrans = &GetTransform();
    mPanel = NearestPanel(mTrans);
    if (!mPanel) throw Error("WrapGrid: no UI panel at or above \"" + Name() + "\"");
    mScroll = mPanel->GetSceneObject().GetComponent<ui::ScrollView>();
    if (mScroll) mPanel->onClipMove = [this](ui::Panel& panel) { OnMove(panel); };
    m_camera = nullptr;
    if (ui::UIRoot* root = ui::UIRoot::Above(*mTrans))
        m_camera =
            engine::Handle<ui::UICamera>(root->GetSceneObject().GetComponent<ui::UICamera>());
    if (!m_camera) m_camera = engine::Handle<ui::UICamera>(ui::UICamera::First());
    mChildren.clear();
    for (engine::Transform* child : mTrans->Children()) mChildren.emplace_back(child);
    std::stable_sort(mChildren.begin(), mChildren.end(), [](const auto& a, const auto& b) {
        return a->GetSceneObject().Name() < b->GetSceneObject().Name();
    });
    if (!mScroll) return;
    if (mScroll->movement == ui::Movement::Horizontal)
        mHorizontal = true;
    else if (mScroll->movement == ui::Movement::Vertical)
        mHorizontal = false;
    WrapContent();
}

void WrapGrid::OnMove(ui::Panel&) {
    WrapContent();
}

void WrapGrid::WrapContent() {
    if (!mPanel || !mTrans) return;
    auto corners = mPanel->worldCorners();
    for (auto& c : corners) c = mTrans->InverseTransformPoint(c);
    const engine::Vector3 center = (corners[0] + corners[2]) * 0.5f;
    auto axis = [this](const engine::Vector3& v) { return mHorizontal ? v.x : v.y; };
    const float min = axis(corners[0]) - kMargin;
    const float max = axis(corners[2]) + kMargin;
    const float clipOffset = mHorizontal ? mPanel->clipOffset().x : mPanel->clipOffset().y;
    const float gridOffset = axis(mTrans->LocalPosition());
    const ui::UICamera* camera = m_camera.Get();
    for (const auto& handle : mChildren) {
        engine::Transform* child = handle.Get();
        if (!child) continue;
        engine::SceneObject& item = child->GetSceneObject();
        if (camera && camera->IsPressed(item)) continue;
        const float distance =
            axis(child->LocalPosition()) - axis(center) + clipOffset - gridOffset;
        const bool inside = distance > min && distance < max;
        if (item.ActiveSelf() != inside) item.SetActive(inside);
    }
}

}  // namespace Orvex
