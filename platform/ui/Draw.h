#pragma once
// Turns the UI below a UI root into a draw list, once per frame.
//
// Panels are drawn in order of their depth (ties: hierarchy order); the widgets of a panel (the
// enabled widgets on active objects below it, down to the next panel) in order of their depth
// (ties: hierarchy order). Consecutive widgets with the same material key and texture share one
// draw call; draw calls get render queues numbered in drawing order from 3000 (or from a panel's
// startingRenderQueue when it asks to start there). Widgets below no panel belong to the root's
// own drawing group (depth 0, no clipping). A clipping panel pushes its clip rectangle (cut by the
// clips of the panels above it; a soft one fading over its softness) around its draw calls;
// widgets wholly outside it are skipped.
//
// Renderers (engine::Renderer) below the root are drawn among the draw calls by their material's
// render queue: after every draw call of a queue up to theirs (ties: the draw call first), in
// hierarchy order among equal queues, unclipped. Their objects' behaviours hear
// OnWillRenderObject once the frame's draw calls stand, so they can take a draw call's queue.
//
// Space: see UIRoot.h; every item lands in the root's virtual screen, top left origin, y down.

#include "platform/display/types/DrawList.h"

namespace ui {

class UIRoot;

struct DrawStats {
    int panels = 0;     // drawing groups, the root's own included
    int drawCalls = 0;  // over all panels
    int widgets = 0;    // widgets drawn (culled ones not counted)
    int renderers = 0;  // renderers drawn
};

// Clears `list` and fills it from `root`'s subtree; records each panel's draw calls and each
// widget's draw call. Main thread.
DrawStats Draw(UIRoot& root, display::DrawList& list);

}  // namespace ui
