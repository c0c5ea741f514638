/*
 * Walks the active objects below the root once, sorting widgets into one group per enabled panel
 * and listing renderers apart, then works in two passes over the groups in depth order. The first
 * pass batches each group's widgets into draw calls and numbers their queues. The renderers then
 * hear that they will render, and are sorted by the queue they end up with. The second pass fills
 * the draw list from the finished calls, slipping renderers in between. Both passes must visit
 * groups and widgets in the same order, because the second reads the placements the first stored
 * by position.
 */
#include "platform/ui/Draw.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/Renderer.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/Widget.h"

namespace ui {

namespace {

// What one panel contributes to the frame. Groups refer to each other by index, since the vector
// holding them grows during the walk. The clip and softness mean something only while clips is
// true, and alpha already includes that of the enclosing groups.
struct Group {
    Panel* panel = nullptr;  // null for the root's own group
    int parent = -1;
    int depth = 0;
    int order = 0;
    float alpha = 1;
    bool clips = false;
    display::Rect clip;
    display::Softness softness;
    std::vector<std::pair<Widget*, int>> widgets;  // with their hierarchy order
    std::vector<DrawCall> ownCalls;                // the root's group keeps its calls here
    // One for each widget of the draw calls, in their order: emitting reuses what batching found.
    std::vector<Painter::Placement> placements;

    std::vector<DrawCall>& Calls() { return panel ? panel->MutableDrawCalls() : ownCalls; }
};

// Strict comparisons, so rectangles that only share an edge do not overlap: one from x 0 to 10 and
// one starting at x 10 fail the second test, 10 < 10.
bool Overlaps(const display::Rect& a, const display::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class Collector {
public:
    Collector(UIRoot& root, std::vector<Group>& groups, std::vector<engine::Renderer*>& renderers)
        : m_root(root), m_groups(groups), m_renderers(renderers) {}

    // Goes parent first, so a group is complete before its descendants read its alpha and clip,
    // and groups are stored in hierarchy order. The group index is passed by value: a panel
    // redirects its own subtree without affecting its siblings.
    void Walk(engine::SceneObject& object, int group) {
        if (!object.ActiveInHierarchy()) return;
        // Components are told apart by their family, not by casts: this runs for every
        // component below the root each frame.
        Panel* panel = nullptr;
        for (auto& c : object.Components()) {
            if (c->Family() == engine::kFamilyPanel && c->IsAlive()) {
                panel = static_cast<Panel*>(c.get());
                break;
            }
        }
        // A disabled panel opens no group, so its widgets fall to the enclosing one.
        if (panel && panel->IsActiveAndEnabled()) {
            Group g;
            g.panel = panel;
            g.parent = group;
            g.depth = panel->depth();
            g.order = static_cast<int>(m_groups.size());
            // Alpha multiplies down the tree: a panel at 0.5 inside a group at 0.8 draws at 0.4.
            g.alpha = panel->alpha() * m_groups[static_cast<std::size_t>(group)].alpha;
            const Group& up = m_groups[static_cast<std::size_t>(group)];
            if (panel->clipping() != Clipping::None) {
                const auto corners = panel->worldCorners();
                const engine::Vector2 a = m_root.WorldToScreen(corners[1]);
                const engine::Vector2 b = m_root.WorldToScreen(corners[3]);
                // The screen's y runs opposite to the world's, so the minimum and the absolute
                // difference give a proper rectangle whichever corner comes out first.
                g.clip = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                          std::abs(b.y - a.y)};
                if (panel->clipping() == Clipping::Soft) {
                    // The softness is in the panel's units; the region's size on screen scales it.
                    const ClipRegion region = panel->FinalClipRegion();
                    // A region 200 units wide that covers 100 on screen gives 0.5, so a softness
                    // of 10 becomes 5. An empty region gives 0 instead of a division by zero.
                    const float sx = region.w > 0 ? g.clip.w / region.w : 0;
                    const float sy = region.h > 0 ? g.clip.h / region.h : 0;
                    const float x = std::max(0.0f, panel->clipSoftness().x) * sx;
                    const float y = std::max(0.0f, panel->clipSoftness().y) * sy;
                    g.softness = {x, y, x, y};
                }
                // The enclosing clip was already cut by those above it, so one intersection
                // accounts for the whole chain.
                if (up.clips) display::IntersectClip(g.clip, g.softness, up.clip, up.softness);
                g.clips = true;
            } else if (up.clips) {
                g.clip = up.clip;
                g.softness = up.softness;
                g.clips = true;
            }
            // This may reallocate the vector and leave the reference to the enclosing group
            // dangling, so nothing may read it from here on.
            m_groups.push_back(std::move(g));
            group = static_cast<int>(m_groups.size()) - 1;
        }
        // Runs after the panel's group is opened, so that widgets on the panel's own object belong
        // to that panel.
        for (auto& c : object.Components()) {
            if (c->Family() == engine::kFamilyWidget) {
                auto* w = static_cast<Widget*>(c.get());
                if (w->IsAlive() && w->IsActiveAndEnabled())
                    m_groups[static_cast<std::size_t>(group)].widgets.emplace_back(w, m_order++);
            } else if (c->Family() == engine::kFamilyRenderer) {
                if (auto* r = static_cast<engine::Renderer*>(c.get()); r->IsVisible())
                    m_renderers.push_back(r);
            }
        }
        for (engine::Transform* child : object.GetTransform().Children())
            Walk(child->GetSceneObject(), group);
    }

private:
    UIRoot& m_root;
    std::vector<Group>& m_groups;
    std::vector<engine::Renderer*>& m_renderers;
    int m_order = 0;
};

struct Queued {
    engine::Renderer* renderer;
    int queue;
};

// Centres the quad on its transform: a size of 4 by 2 spans -2 to 2 and -1 to 1. Panel alpha does
// not apply, as the painter begins with 1.
void DrawRenderer(Painter& painter, const engine::Renderer& renderer) {
    const auto* quad = dynamic_cast<const engine::QuadRenderer*>(&renderer);
    if (!quad) return;  // the only kind that draws today
    painter.Begin(quad->GetTransform(), 1);
    const LocalRect r{-quad->size.x / 2, -quad->size.y / 2, quad->size.x / 2, quad->size.y / 2};
    if (quad->texture)
        painter.Textured(r, quad->texture, {}, quad->color);
    else
        painter.Solid(r, quad->color);
}

}  // namespace

DrawStats Draw(UIRoot& root, display::DrawList& list) {
    list.Clear();
    DrawStats stats;
    std::vector<Group> groups(1);
    std::vector<engine::Renderer*> renderers;
    Collector(root, groups, renderers).Walk(root.GetSceneObject(), 0);
    // Sorts indices and leaves the groups in place. Depths 0, 5, 5, -1 give the order 3, 0, 1, 2,
    // the equal ones keeping their hierarchy order.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return groups[a].depth < groups[b].depth;
    });

    // Batching first, emitting after: a renderer's behaviours may take a draw call's queue
    // while they hear OnWillRenderObject, which they can only do once the calls of this frame
    // stand.
    Painter painter(list, &root);
    const std::uint64_t rootVersion = root.GetTransform().WorldVersion();
    // A widget is placed again only once it or the root moved.
    auto place = [&](Widget& w) -> const Painter::Placement& {
        Widget::PlacementCache& cache = w.DrawPlacement();
        const std::uint64_t version = w.GetTransform().WorldVersion();
        if (cache.transform != version || cache.root != rootVersion) {
            cache.at = painter.Place(w.GetTransform());
            cache.transform = version;
            cache.root = rootVersion;
        }
        return cache.at;
    };
    // Runs on across groups. After a panel that starts at 4000 and makes two calls, the next group
    // continues at 4002.
    int queue = 3000;
    for (std::size_t gi : order) {
        Group& g = groups[gi];
        if (g.panel && g.panel->renderQueue == RenderQueueMode::StartAt)
            queue = g.panel->startingRenderQueue;
        std::vector<DrawCall>& calls = g.Calls();
        // Cleared before the check for an empty group, so a panel that lost its widgets does not
        // keep last frame's calls.
        calls.clear();
        g.placements.clear();
        const unsigned long long serial = g.panel ? g.panel->NextDrawSerial() : 0;
        if (g.panel || !g.widgets.empty()) ++stats.panels;
        if (g.widgets.empty()) continue;
        const auto byDepth = [](const auto& a, const auto& b) {
            return a.first->depth() < b.first->depth();
        };
        // Mostly in order already (depths change rarely): a look is cheaper than a sort.
        if (!std::is_sorted(g.widgets.begin(), g.widgets.end(), byDepth))
            std::stable_sort(g.widgets.begin(), g.widgets.end(), byDepth);
        for (auto& [w, index] : g.widgets) {
            // Comes before the placement, bounds, texture and key are read, so that a change it
            // makes to them counts in this frame.
            w->PrepareDraw();
            const Painter::Placement& placement = place(*w);
            // A zero scale on the way up collapses the widget; text would still come out at
            // its smallest size, so nothing of it is drawn.
            if (placement.ax == engine::Vector3{} || placement.ay == engine::Vector3{}) continue;
            painter.Begin(placement, w->alpha() * g.alpha);
            // A skipped widget does not end a run: its neighbours on either side still share a
            // call if their key and texture match.
            if (g.clips && !Overlaps(painter.ToScreen(w->LocalBounds()), g.clip)) continue;
            auto texture = w->mainTexture();
            const std::string* key = w->InternedMaterialKey();
            // Interned keys are compared by pointer, not by text. Only the last call is
            // considered, since joining an earlier one would change the drawing order: textures A,
            // A, B, A make three calls.
            if (calls.empty() || calls.back().internedKey != key ||
                calls.back().texture != texture) {
                DrawCall& call = calls.emplace_back();
                call.renderQueue = queue++;
                call.materialKey = *key;
                call.internedKey = key;
                call.texture = std::move(texture);
            }
            calls.back().widgets.emplace_back(w);
            // Must stay paired with the widget added above, because emitting finds placements by
            // counting widgets.
            g.placements.push_back(placement);
            if (g.panel) w->NoteDrawCall(*g.panel, serial, static_cast<int>(calls.size()) - 1);
            ++stats.widgets;
        }
        stats.drawCalls += static_cast<int>(calls.size());
    }

    // Every renderer is told before any queue is read, as a behaviour may change a queue or hide a
    // renderer; hence the second visibility check below.
    for (engine::Renderer* r : renderers) r->WillRender();
    std::vector<Queued> queued;
    queued.reserve(renderers.size());
    for (engine::Renderer* r : renderers)
        if (r->IsVisible()) queued.push_back({r, r->DrawnMaterial()->RenderQueue()});
    std::stable_sort(queued.begin(), queued.end(),
                     [](const Queued& a, const Queued& b) { return a.queue < b.queue; });
    stats.renderers = static_cast<int>(queued.size());

    // Shared by the two lambdas below and only moves forward, so each queued renderer is handled
    // once.
    std::size_t next = 0;
    // Draws the renderers whose queue is below `below`.
    auto renderersBelow = [&](long long below) {
        // Strictly below, so a renderer at queue 3001 waits until call 3001 is out and comes
        // before call 3002.
        while (next < queued.size() && queued[next].queue < below)
            DrawRenderer(painter, *queued[next++].renderer);
    };
    auto anyBelow = [&](long long below) {
        return next < queued.size() && queued[next].queue < below;
    };
    for (std::size_t gi : order) {
        Group& g = groups[gi];
        std::vector<DrawCall>& calls = g.Calls();
        if (calls.empty()) continue;
        // Done before the clip is pushed, which spares the first call a pop and a push.
        renderersBelow(calls.front().renderQueue);
        if (g.clips) list.PushClip(g.clip, g.softness);
        std::size_t placed = 0;
        for (DrawCall& call : calls) {
            // Renderers are not clipped by the panels they sit between.
            if (anyBelow(call.renderQueue)) {
                if (g.clips) list.PopClip();
                renderersBelow(call.renderQueue);
                if (g.clips) list.PushClip(g.clip, g.softness);
            }
            // Taken after the renderers in between, so their items are not counted as this call's.
            call.firstItem = list.Items().size();
            for (auto& handle : call.widgets) {
                // Advances even when the widget turns out to be gone, or every later widget of the
                // group would get its neighbour's placement.
                const Painter::Placement& placement = g.placements[placed++];
                Widget* w = handle.Get();
                if (!w) continue;
                painter.Begin(placement, w->alpha() * g.alpha);
                w->Fill(painter);
            }
            call.itemCount = list.Items().size() - call.firstItem;
        }
        if (g.clips) list.PopClip();
    }
    // Draws what is left, above the last call or with no calls at all. The bound is wider than
    // int, so even the largest queue lies below it.
    renderersBelow(std::numeric_limits<long long>::max());
    return stats;
}

}  // namespace ui
