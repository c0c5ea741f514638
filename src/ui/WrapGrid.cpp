/*
 * Culls the children of a scrolling grid by switching each scene object on or off as the panel's
 * clip region moves. Start runs InitGrid, which finds the panel, scroll view and camera, lists the
 * children and makes the first pass. From then on the panel's clip callback leads through OnMove
 * to WrapContent, which compares child positions with the panel's extent. The passes read a
 * raw-pointer cache that RefreshItems rebuilds from the handles whenever the world's hierarchy
 * generation has changed.
 */
#include "src/ui/WrapGrid.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/World.h"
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

// A missing panel is logged here instead of propagating; mPanel then stays null, which makes
// WrapContent return at once.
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
    if (!mPanel)
        throw Error("WrapGrid: no UI panel at or above \"" + GetSceneObject().Name() + "\"");
    mScroll = mPanel->GetSceneObject().GetComponent<ui::ScrollView>();
    // Without a scroll view no callback is installed and InitGrid returns before culling, so the
    // children keep their active state.
    if (mScroll) mPanel->onClipMove = [this](ui::Panel& panel) { OnMove(panel); };
    m_camera = nullptr;
    if (ui::UIRoot* root = ui::UIRoot::Above(*mTrans))
        m_camera =
            engine::Handle<ui::UICamera>(root->GetSceneObject().GetComponent<ui::UICamera>());
    if (!m_camera) m_camera = engine::Handle<ui::UICamera>(ui::UICamera::First());
    mChildren.clear();
    for (engine::Transform* child : mTrans->Children()) mChildren.emplace_back(child);
    // Names compare as text, so "item10" comes before "item2"; children with equal names keep
    // their hierarchy order.
    std::stable_sort(mChildren.begin(), mChildren.end(), [](const auto& a, const auto& b) {
        return a->GetSceneObject().Name() < b->GetSceneObject().Name();
    });
    RefreshItems();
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

void WrapGrid::RefreshItems() {
    m_items.resize(mChildren.size());
    for (std::size_t i = 0; i < mChildren.size(); ++i) {
        engine::Transform* child = mChildren[i].Get();
        m_items[i] = {child, child ? &child->GetSceneObject() : nullptr};
    }
    m_itemsGeneration = GetSceneObject().GetWorld().HierarchyGeneration();
}

void WrapGrid::WrapContent() {
    if (!mPanel || !mTrans) return;
    auto corners = mPanel->worldCorners();
    // Child positions are local to the grid, so the corners must be brought into that space before
    // they are compared.
    for (auto& c : corners) c = mTrans->InverseTransformPoint(c);
    const engine::Vector3 center = (corners[0] + corners[2]) * 0.5f;
    auto axis = [this](const engine::Vector3& v) { return mHorizontal ? v.x : v.y; };
    // With corners at 100 and 500 the limits are 0 and 600 and the centre is 300. For a clip
    // offset of 300 and a grid offset of 0, a child at 550 gives 550 - 300 + 300 = 550 and is
    // shown, while one at 650 is hidden.
    const float min = axis(corners[0]) - kMargin;
    const float max = axis(corners[2]) + kMargin;
    const float clipOffset = mHorizontal ? mPanel->clipOffset().x : mPanel->clipOffset().y;
    // Where the panel holds the grid: its local position only when it is the panel's child.
    const float gridOffset = axis(mPanel->GetTransform().InverseTransformPoint(mTrans->Position()));
    const ui::UICamera* camera = m_camera.Get();
    const engine::World& world = GetSceneObject().GetWorld();
    if (m_itemsGeneration != world.HierarchyGeneration() || m_items.size() != mChildren.size())
        RefreshItems();
    float engine::Vector3::*const a = mHorizontal ? &engine::Vector3::x : &engine::Vector3::y;
    const float centerA = center.*a;
    // The children lie scattered in memory: fetching a few ahead keeps the loop from waiting on
    // each one in turn.
    constexpr std::size_t kAhead = 16;
    const std::size_t n = m_items.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            // The position and the active flag share a line.
            if (const engine::Transform* ahead = m_items[i + kAhead].transform)
                __builtin_prefetch(&ahead->LocalPosition());
        }
        // Copied because SetActive below can lead to RefreshItems rewriting m_items.
        const Item item = m_items[i];
        if (!item.transform) continue;
        if (camera && camera->IsPressed(*item.object)) continue;
        const float distance =
            item.transform->LocalPosition().*a - centerA + clipOffset - gridOffset;
        const bool inside = distance > min && distance < max;
        // Skipping unchanged children keeps a scroll step from calling SetActive on them.
        if (item.transform->ObjectActiveSelf() == inside) continue;
        item.object->SetActive(inside);
        // OnEnable / OnDisable ran: if they destroyed or moved objects, look again.
        if (m_itemsGeneration != world.HierarchyGeneration()) {
            RefreshItems();
            // The raw camera pointer may have died with the destroyed objects, so it is taken from
            // the handle again.
            camera = m_camera.Get();
        }
    }
}

}  // namespace Orvex
