/*
 * Collects the window moves of one layout change and applies them together when the outermost
 * level ends. While a level is open, setWindowRect changes only the stored rectangle, after
 * recordInLayoutTransaction has kept the old one; the end compares the two, moves the native
 * windows, paints what was left bare and then invalidates. The entries, the uncovered area and the
 * deferred invalidations are shared by the functions here, so begin and end must be paired, and a
 * listed window must be taken out before it is destroyed.
 */
#include "gui/layout/layout_transaction.h"

#include <algorithm>

#include "gui/kernel/child_window.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/layout/deferred_focus.h"
#include "gui/paint/colors.h"

i32 layoutTransactionDepth = 0;

namespace {
// One entry per window: transactionPending on the window guards against a second one.
std::vector<LayoutTransactionEntry> g_entries;
RectangleList g_uncovered;
std::vector<GChildWindow*> g_invalidated;  // invalidations deferred to the end

// Called with true before a change, for the place the window has then, and with false after it,
// for the place it ends in.
void addToUncovered(GChildWindow* window, bool add) {
    if (add)
        window->addOwnArea(g_uncovered);
    else
        window->removeCoveredArea(g_uncovered);
}

// The item whose tree holds the window's cell: its root, or the owner's content.
GLayoutCell* rootOf(GWindow* window) {
    if (!window || !window->isKindOf(TypeParentWindow)) return nullptr;
    GItemBase* content = static_cast<GParentWindow*>(window)->content;
    return content ? content->asLayoutCell() : nullptr;
}

// Re-arranges the nearest container above each listed window that did not ask for a relayout.
void applyRequestedRelayouts() {
    size_t n = g_entries.size();
    // n is read once, so windows recorded by the relayouts below are not visited; the second test
    // guards against a list that got shorter meanwhile.
    for (size_t i = 0; i < n && i < g_entries.size(); ++i) {
        GChildWindow* window = g_entries[i].window;
        if (!(window->cellFlags & CellRelayoutRequested)) continue;
        GLayoutCell* item = window->container;
        while (item && (item->cellFlags & CellRelayoutRequested)) item = item->container;
        // Reached with null when the window has no container or the whole chain above it is
        // flagged; the root of the top-level window is arranged instead.
        if (!item) item = rootOf(topLevelOf(window->owner));
        if (!item) continue;
        applyLayoutChange(item, item->rect);
        // With the flags below the item gone, a later listed window under it is skipped, so two
        // flagged siblings cost one arrangement.
        clearRelayoutFlags(item);
    }
}

// The frame of a window with a non-client part is drawn again too (it was moved without redraw).
UINT frameFlag(HWND hwnd) { return hasNonClientPart(hwnd) ? RDW_FRAME : 0; }

void paintUncovered(GWindow* top) {
    if (g_uncovered.empty() || !top || !top->hwnd) return;
    HDC dc = GetDC(top->hwnd);
    int saved = SaveDC(dc);
    // A window without a layout root passes null here, and the whole area then takes the class
    // background.
    paintUncoveredArea(dc, rootOf(top), g_uncovered);
    RestoreDC(dc, saved);
    ReleaseDC(top->hwnd, dc);
}
}  // namespace

// Splits the area into two lists before filling. A visible cell with its own background moves its
// part from area to own, and its children's rectangles are then cut out of own, so neither colour
// is painted there. With an area from 0 to 100, such a cell at 20 to 80 and a child at 30 to 50,
// area keeps 0 to 20 and 80 to 100, and own gets 20 to 30 and 50 to 80.
void paintUncoveredArea(HDC dc, GLayoutCell* root, RectangleList& area) {
    RectangleList own;
    GLayoutCell* cell = root;
    while (cell) {
        bool descend = false;
        if (cell->visible()) {
            GLayoutItem* item = cell->asLayoutItem();
            if (cell->cellFlags & CellOwnBackground) {
                area.copyInside(cell->rect, own);
                if (!rectEmpty(cell->rect)) area.subtract(cell->rect);
                if (item)
                    for (int i = 0; i < item->childCount(); ++i)
                        if (GLayoutCell* child = item->childAt(i))
                            if (!rectEmpty(child->rect)) own.subtract(child->rect);
            } else {
                // Only a visible item without its own background is entered; a hidden cell skips
                // its whole subtree.
                descend = item != nullptr;
            }
        }
        GLayoutCell* next = nextCellInTreeOrder(cell, descend);
        // Tree order can lead out of the root's subtree, where the walk must stop.
        cell = next && isWithin(next, root) ? next : nullptr;
    }
    area.fill(dc, toolkitColors.classBackground);
    own.fill(dc, toolkitColors.background);
    area.clear();
}

void beginLayoutTransaction() {
    if (++layoutTransactionDepth == 1) clearLayoutTransaction();
}

void clearLayoutTransaction() {
    // The flags go first, while the entries still tell which windows carry them; the swap below
    // also gives up the list's memory.
    for (const LayoutTransactionEntry& e : g_entries) e.window->transactionPending = false;
    std::vector<LayoutTransactionEntry>().swap(g_entries);
    g_uncovered.clear();
    g_invalidated.clear();
}

void recordInLayoutTransaction(GChildWindow* window) {
    if (window->transactionPending) return;
    window->transactionPending = true;
    // Must run before the rectangle or the visibility changes, because the end compares against
    // the values stored here.
    g_entries.push_back(LayoutTransactionEntry{window, window->rect, window->visible()});
    if (window->visible() && window->rect.right >= 0) addToUncovered(window, true);
}

void setWindowRect(GChildWindow* window, const RECT& r) {
    if (rectsEqual(r, window->rect)) return;
    // Recording comes before the assignment at the end, or the entry would hold the new rectangle.
    if (layoutTransactionDepth != 0)
        recordInLayoutTransaction(window);
    else if (window->hwnd)
        window->setRect(r, SWP_NOACTIVATE);
    window->rect = r;
}

void removeFromLayoutTransaction(GChildWindow* window) {
    g_invalidated.erase(std::remove(g_invalidated.begin(), g_invalidated.end(), window), g_invalidated.end());
    // A recorded window that was visible has already given its old place to the uncovered area, so
    // dropping the entry is enough.
    if (window->transactionPending) {
        for (size_t i = 0; i < g_entries.size(); ++i)
            if (g_entries[i].window == window) {
                g_entries.erase(g_entries.begin() + i);
                break;
            }
        // Cleared, so that the window's later changes in transactions are recorded again.
        window->transactionPending = false;
        return;
    }
    if (window->visible() && window->rect.right > 0) addToUncovered(window, true);
}

void invalidateWindow(GChildWindow* window) {
    if (!window->hwnd) return;
    // A locked window only notes that a repaint is due, inside a transaction too.
    if (window->redrawLock != 0) {
        window->flags |= WindowRepaintPending;
        return;
    }
    if (layoutTransactionDepth > 0) {
        // A recorded window is left out because the end invalidates it anyway if it is visible
        // then; the search keeps the others from being listed twice.
        if (!window->transactionPending &&
            std::find(g_invalidated.begin(), g_invalidated.end(), window) == g_invalidated.end())
            g_invalidated.push_back(window);
        return;
    }
    InvalidateRect(window->hwnd, nullptr, TRUE);
}

void repaintArea(GWindow* owner, const RECT& r) {
    if (rectEmpty(r)) return;
    if (layoutTransactionDepth > 0) {
        // Cutting r out before adding it avoids filling the overlap twice: 0 to 10 in the list and
        // r from 5 to 15 give 0 to 5 and 5 to 15.
        g_uncovered.subtract(r);
        g_uncovered.add(r);
        return;
    }
    if (owner && owner->hwnd) InvalidateRect(owner->hwnd, &r, TRUE);
}

void clearRelayoutFlags(GLayoutCell* cell) {
    cell->cellFlags &= ~CellRelayoutRequested;
    if (GLayoutItem* item = cell->asLayoutItem())
        for (int i = 0; i < item->childCount(); ++i)
            if (GLayoutCell* child = item->childAt(i)) clearRelayoutFlags(child);
}

void endLayoutTransaction(GWindow* window) {
    // Done while the depth is still 1, so that moves made through setWindowRect by the relayouts
    // are recorded instead of reaching the native windows.
    if (layoutTransactionDepth == 1 && !g_entries.empty()) applyRequestedRelayouts();
    if (--layoutTransactionDepth != 0) return;
    // From here the depth is 0, so a move or invalidation requested while the entries are applied
    // acts at once.
    std::vector<GChildWindow*> invalidated;
    invalidated.swap(g_invalidated);
    if (!g_entries.empty()) {
        // A window that stays visible is moved without redraw and without copying its pixels, which
        // shows nothing in between just as hiding it would; only windows that change their
        // visibility are hidden or shown. The parent is erased with the uncovered area, not per move.
        for (const LayoutTransactionEntry& e : g_entries)
            if (e.redraw && !e.window->visible() && e.window->hwnd)
                SetWindowPos(e.window->hwnd, nullptr, 0, 0, 0, 0, 0x79F);
        for (const LayoutTransactionEntry& e : g_entries) {
            GChildWindow* w = e.window;
            // A window moved away and back within the transaction needs no native move.
            if (rectsEqual(w->rect, e.rect)) continue;
            if (w->visible()) {
                if (w->hwnd) w->setRect(w->rect, SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_DEFERERASE);
            } else {
                // The native window is still at the old place; with the new rectangle stored, a
                // later setWindowRect to that same place would return early and not move it.
                w->rect = e.rect;  // a hidden window is not moved
            }
        }
        // Showing comes after the moves, so a window appears in its final place. That place is
        // then cut from the uncovered area, which must be finished before it is painted below.
        for (const LayoutTransactionEntry& e : g_entries) {
            if (!e.window->visible()) continue;
            if (!e.redraw && e.window->hwnd) SetWindowPos(e.window->hwnd, nullptr, 0, 0, 0, 0, 0x75F);
            addToUncovered(e.window, false);
        }
        paintUncovered(topLevelOf(window));
        for (const LayoutTransactionEntry& e : g_entries) {
            if (e.window->visible() && e.window->hwnd)
                RedrawWindow(e.window->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | frameFlag(e.window->hwnd));
            e.window->transactionPending = false;
        }
    }
    for (GChildWindow* w : invalidated)
        if (w->hwnd) InvalidateRect(w->hwnd, nullptr, TRUE);
    clearLayoutTransaction();
    // Reached only at the outermost end, once windows have been moved, shown and hidden.
    applyDeferredFocus();
}

// Refers to the live list, which is empty again after the outermost end.
const std::vector<LayoutTransactionEntry>& layoutTransactionEntries() { return g_entries; }
const RectangleList& uncoveredArea() { return g_uncovered; }
