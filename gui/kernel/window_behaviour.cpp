/*
 * Turns the layout tree under a top-level window's content into a sequence of child windows, and
 * builds the focus walk and the background erase on that sequence. Dirty state takes a separate
 * path: markOwnerDirty flags the top-level window, sets relayoutPending and installs the idle
 * call, which later refreshes the windows whose repaint flag is set.
 */
#include "gui/kernel/window_behaviour.h"

#include "gui/kernel/application.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_transaction.h"

GChildWindow* focusWindow = nullptr;
bool relayoutPending = false;

// The cast relies on topLevelOf stopping only at a TypeParentWindow or at null, and null passes
// through it unchanged.
static GParentWindow* topLevelParent(GWindow* window) { return static_cast<GParentWindow*>(topLevelOf(window)); }

void markOwnerDirty(GWindow* window) {
    GParentWindow* top = topLevelParent(window);
    if (!top) return;
    top->flags |= WindowDirty;
    relayoutPending = true;
    installIdleRefresh();
}

static GLayoutCell* rootCell(GParentWindow* parent) {
    return parent && parent->content ? parent->content->asLayoutCell() : nullptr;
}

// Tree order from `cell` (exclusive) to the first window, staying under root.
static GChildWindow* windowAfter(GLayoutCell* root, GLayoutCell* cell, bool descend) {
    // A null cell starts the walk at root itself. The descend argument governs only the first
    // step, away from the starting cell; later steps pass true.
    for (GLayoutCell* c = cell ? nextCellInTreeOrder(cell, descend) : root; c; c = nextCellInTreeOrder(c, true)) {
        if (!isWithin(c, root)) return nullptr;
        if (GChildWindow* w = c->asChildWindow()) return w;
    }
    return nullptr;
}

GChildWindow* firstChildWindow(GParentWindow* parent) {
    GLayoutCell* root = rootCell(parent);
    return root ? windowAfter(root, nullptr, true) : nullptr;
}

GChildWindow* nextWindow(GChildWindow* window) {
    GLayoutCell* root = rootCell(topLevelParent(window->owner));
    return root ? windowAfter(root, window, false) : nullptr;
}

GChildWindow* lastChildWindow(GParentWindow* parent) {
    GChildWindow* last = nullptr;
    for (GChildWindow* w = firstChildWindow(parent); w; w = nextWindow(w)) last = w;
    return last;
}

GChildWindow* previousWindow(GChildWindow* window) {
    // Windows are reached forwards only, so the walk runs from the first window and remembers the
    // one before. If `window` is never met, the result is the last window of the sequence.
    GChildWindow* previous = nullptr;
    for (GChildWindow* w = firstChildWindow(topLevelParent(window->owner)); w && w != window; w = nextWindow(w))
        previous = w;
    return previous;
}

// The last window of a subtree owned by `owner`, depth first from the end.
static GChildWindow* lastWindowIn(GLayoutCell* cell, GWindow* owner) {
    if (!cell) return nullptr;
    // A window cell ends the search of its branch: with another owner or no handle it counts as
    // nothing found.
    if (GChildWindow* w = cell->asChildWindow()) return w->owner == owner && w->hwnd ? w : nullptr;
    if (GLayoutItem* item = cell->asLayoutItem())
        for (int i = item->childCount() - 1; i >= 0; --i)
            if (GChildWindow* w = lastWindowIn(item->childAt(i), owner)) return w;
    return nullptr;
}

GChildWindow* previousSiblingWindow(GChildWindow* window) {
    // Each level tries the earlier siblings, nearest first, before climbing to the container. From
    // index 3 that means 2, 1, 0, then the cells before the container itself.
    for (GLayoutCell* c = window; c->container; c = c->container)
        for (int i = c->index - 1; i >= 0; --i)
            if (GChildWindow* w = lastWindowIn(c->container->childAt(i), window->owner)) return w;
    return nullptr;
}

bool canTakeFocus(GChildWindow* window, bool needTabStop) {
    if (!window || window->destroyed() || !window->hwnd || !window->acceptsFocus()) return false;
    LONG style = GetWindowLongA(window->hwnd, GWL_STYLE);
    // These are the window's own style bits; a hidden or disabled ancestor is not noticed here.
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) return false;
    return !needTabStop || (style & WS_TABSTOP);
}

static bool insideClient(GChildWindow* window, GParentWindow* parent) {
    const RECT& r = window->rect;
    if (rectEmpty(r)) return false;
    RECT client;
    GetClientRect(parent->hwnd, &client);
    // The whole rectangle must fit, though edges may touch: in a client area 200 wide, a right
    // edge of 200 passes and 201 fails.
    return r.left >= client.left && r.top >= client.top && r.right <= client.right && r.bottom <= client.bottom;
}

GChildWindow* nextFocusable(GParentWindow* parent, GChildWindow* from, bool forward) {
    GChildWindow* w = from;
    // With windows A, B, C and `from` = C, a forward walk finds no next window, wraps to A, then
    // tries B and gives null on reaching C again. `from` itself is therefore never the result.
    // With a null `from`, the first rejected candidate becomes the stopping mark.
    for (;;) {
        w = w ? (forward ? nextWindow(w) : previousWindow(w)) : nullptr;
        if (!w) w = forward ? firstChildWindow(parent) : lastChildWindow(parent);
        if (!w || w == from) return nullptr;
        if (canTakeFocus(w, true) && insideClient(w, parent)) return w;
        if (!from) from = w;  // no start: stop after one round
    }
}

void giveFocus(GChildWindow* window) {
    GParentWindow* parent = topLevelParent(window->owner);
    // Recorded before SetFocus, because focus messages are handled inside that call.
    if (parent) parent->focusChild = window;
    if (window->hwnd) SetFocus(window->hwnd);
}

// ---- idle refresh ----

namespace {
GItemBase* g_idleRefresh = nullptr;
}  // namespace

void installIdleRefresh() { installIdleCall(g_idleRefresh, refreshDirtyWindows); }

void refreshDirtyWindows() {
    if (!relayoutPending) return;
    GWindowMap::Iterator it(parentWindowMap());
    while (GWindowMapEntry* entry = it.next()) {
        GParentWindow* window = static_cast<GParentWindow*>(static_cast<GWindow*>(entry));
        if (window->flags & WindowRepaintPending) window->refresh();
    }
    relayoutPending = false;
}

// ---- background ----

void eraseParentBackground(GParentWindow* window, HDC dc) {
    RectangleList area;
    RECT client;
    GetClientRect(window->hwnd, &client);
    area.add(client);
    for (GChildWindow* w = firstChildWindow(window); w; w = nextWindow(w))
        if (w->visible() && w->hwnd && IsWindowVisible(w->hwnd)) w->removeCoveredArea(area);
    paintUncoveredArea(dc, rootCell(window), area);
}

bool hasNonClientPart(HWND hwnd) {
    // WS_CAPTION consists of WS_BORDER and WS_DLGFRAME, so a title bar counts as well.
    const LONG frames = WS_BORDER | WS_DLGFRAME | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL;
    const LONG edges = WS_EX_CLIENTEDGE | WS_EX_STATICEDGE | WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME;
    return (GetWindowLongA(hwnd, GWL_STYLE) & frames) || (GetWindowLongA(hwnd, GWL_EXSTYLE) & edges);
}
