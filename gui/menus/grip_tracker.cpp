/*
 * Turns mouse messages on a tool bar's grip into a live drag: each step finds a dock slot, moves
 * the bar's cell there, sets its alignment and lays the window out again. The state goes from idle
 * to hover, pressed and dragging, and the mouse capture is held from the press until the release.
 * Ending a drag stores the placement of every tool bar in the window and then notifies the
 * thread's other application windows of the same kind. Because releasing the capture sends a
 * message back to the bar, a flag keeps that message from being taken for a lost capture.
 */
#include "gui/menus/grip_tracker.h"

#include "core/processor_fault.h"
#include "gui/controls/tool_bar.h"
#include "gui/input/input_event.h"
#include "gui/input/system_input.h"
#include "gui/kernel/application.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/action_table.h"
#include "gui/menus/dock_slot.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/saved_dc.h"

void (*toolBarSetChanged)(GParentWindow* window) = GAppWindow::updateSystemMenu;

namespace {
GParentWindow* topOf(GToolBar* bar) { return static_cast<GParentWindow*>(bar->topLevelWindow()); }

void relayout(GParentWindow* top) {
    GLayoutCell* content = top && top->content ? top->content->asLayoutCell() : nullptr;
    if (!content || !top->hwnd) return;
    RECT client;
    GetClientRect(top->hwnd, &client);
    applyLayoutChange(content, client);
}

}  // namespace

ToolBarGripTracker::ToolBarGripTracker(GToolBar* bar) : bar(bar) { beginMouseTracking(this, bar); }

void ToolBarGripTracker::enter() {
    hot = 1;
    InvalidateRect(bar->hwnd, nullptr, FALSE);
}

void ToolBarGripTracker::leave() {
    // Covers a drag broken off from outside, such as by a lost capture. endDrag sets the state to
    // idle itself, so a leave that follows it does not end the drag twice.
    if (state == GripDragging) endDrag();
    hot = 0;
    state = GripIdle;
    if (bar->hwnd) InvalidateRect(bar->hwnd, nullptr, FALSE);
}

void ToolBarGripTracker::showCursor(u32 id) {
    static HCURSOR cursors[7] = {};
    static bool tried[7] = {};
    // Unsigned, so an id below 8000 wraps to a huge number and fails the range test as well. 8006
    // gives 6, the last entry.
    u32 i = id - CursorDockStart;
    if (i > 6) return;
    if (!tried[i]) {
        // Set before the load, so a missing resource is looked up once and not on every mouse
        // move.
        tried[i] = true;
        cursors[i] = LoadCursorA(programInstance ? programInstance : GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    }
    lastCursor = id;
    if (cursors[i]) SetCursor(cursors[i]);  // a cursor that cannot be loaded leaves the previous one
}

bool ToolBarGripTracker::handleMessage(u32 message, uintptr_t, intptr_t lParam, intptr_t* result) {
    if (!bar->hasGrip()) return false;
    // Read as signed: under capture the mouse can be left of or above the bar, which gives
    // negative coordinates.
    const i32 x = (i16)LOWORD(lParam), y = (i16)HIWORD(lParam);
    const RECT grip = bar->gripRect();
    const bool inside = rectContainsPoint(grip, x, y);
    switch (message) {
    case WM_MOUSEMOVE:
        if (hot) {
            if (state == GripPressed) {
                state = GripDragging;
                // The drag starts with the first move after the press. Taking the cursor position
                // here makes the dragStep that follows return at once unless the mouse has moved
                // on in between.
                systemInput.cursorPos(&press);
            }
            if (state == GripDragging) {
                dragStep();
                *result = 0;
                // Taken here, so the bar does not treat drag moves as its own mouse moves.
                return true;
            }
            if (!inside) leave();
        } else if (inside && IsWindowEnabled(bar->hwnd) && IsWindowVisible(bar->hwnd)) {
            state = GripHover;
            enter();
        }
        return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (hot) {
            state = GripPressed;
            grab = POINT{x, y};
            SetCapture(bar->hwnd);
        }
        return false;
    case WM_LBUTTONUP:
        if (hot) {
            if (state == GripDragging) {
                endDrag();
                leave();
            } else {
                state = GripHover;
                releaseCapture();
                if (!inside) leave();
            }
        }
        return false;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_CAPTURECHANGED:
        // Another button or a capture taken elsewhere breaks the drag off. The flag leaves out the
        // message caused by our own release.
        if (!releasing && (hot || state != GripIdle)) leave();
        return false;
    }
    return false;
}

void ToolBarGripTracker::dragStep() {
    POINT cursor;
    systemInput.cursorPos(&cursor);
    // Windows also sends mouse moves when only the windows under the cursor changed, as after a
    // relayout. Without this test each such move would lay the window out again.
    if (cursor.x == press.x && cursor.y == press.y) return;
    press = cursor;
    GParentWindow* top = topOf(bar);
    if (!top || !top->hwnd) return;
    POINT at = cursor;
    ScreenToClient(top->hwnd, &at);
    const i32 w = bar->width(), h = bar->height();
    // Keeps the grabbed point under the cursor: cursor at (200, 40), grab (3, 8) and a bar of 100
    // by 26 give left 197, top 32, right 297, bottom 58.
    RECT moved = {at.x - grab.x, at.y - grab.y, at.x - grab.x + w, at.y - grab.y + h};
    DockSlot slot;
    bool found = false;
    for (GStripItem* dock : dockList(top))
        if (findDockSlot(dock, bar, moved, &slot)) {
            found = true;
            break;
        }
    if (!found) {
        showCursor(CursorNoDock);
        return;
    }
    GStripItem* current = stripOf(bar->container);
    // -2 matches no slot row, as those start at -1, so a bar that is in no strip is moved in any
    // case.
    int row = -2, index = -2;
    if (current) current->findCell(bar, &row, &index);
    // The position was counted with the bar still in its row, so both its own index and the one
    // after it mean where it already is. For index 1, positions 1 and 2 cause no move.
    if (slot.dock != current || slot.row != row || (slot.position != index && slot.position != index + 1)) {
        if (current) current->dragged = nullptr;
        GStripItem::moveCell(bar, slot.dock, slot.row, slot.position);
    }
    GStripItem* dock = slot.dock;
    // The move changed the bar's row and index, so they are looked up again before its neighbours
    // are used.
    if (!dock->findCell(bar, &row, &index)) return;
    const bool across = dock->orientation == 0;
    const std::vector<GLayoutCell*>& cells = dock->rows[row];
    i32 spanStart = across ? dock->rect.left : dock->rect.top;
    i32 spanEnd = across ? dock->rect.right : dock->rect.bottom;
    if (index > 0 && cells[index - 1]) spanStart = across ? cells[index - 1]->rect.right : cells[index - 1]->rect.bottom;
    if (index + 1 < (i32)cells.size() && cells[index + 1])
        spanEnd = across ? cells[index + 1]->rect.left : cells[index + 1]->rect.top;
    const i32 pos = across ? moved.left : moved.top, length = across ? w : h;
    char letter;
    u32 cursorId;
    // With free space from 50 to 400 and a bar 100 long, pos 40 gives the start letter, 300 the
    // end letter (300 + 100 reaches 400) and 200 the middle one.
    if (pos < spanStart) {
        letter = across ? '<' : '^';
        cursorId = 0;
    } else if (pos + length >= spanEnd) {
        letter = across ? '>' : 'v';
        cursorId = 2;
    } else {
        letter = across ? '|' : '-';
        cursorId = 1;
    }
    if (across)
        bar->hAlign = letter;
    else
        bar->vAlign = letter;
    if (cursorId == 1) {
        // Only a place between the ends needs exact coordinates; at either end the alignment
        // letter says enough.
        dock->dragged = bar;
        dock->dragRect = across ? RECT{pos, bar->rect.top, pos + length, bar->rect.bottom}
                                : RECT{bar->rect.left, pos, bar->rect.right, pos + length};
    } else {
        dock->dragged = nullptr;
    }
    relayout(top);
    // The end of a horizontal row gives 8000 + 2 = 8002, the end of a column 8005.
    showCursor(CursorDockStart + cursorId + (across ? 0 : 3));
}

namespace {
struct EndWalk {
    GParentWindow* top;
    WindowKind* kind;
};

BOOL CALLBACK storeEach(HWND hwnd, LPARAM) {
    GChildWindow* child = windowFromHandle(hwnd);
    if (child && child->isKindOf(TypeToolBar)) static_cast<GToolBar*>(child)->storePlacement();
    return TRUE;
}

BOOL CALLBACK tellEach(HWND hwnd, LPARAM arg) {
    EndWalk* walk = (EndWalk*)arg;
    GParentWindow* window = parentWindowFromHandle(hwnd);
    // The dragged window is skipped, as its bars are already in place.
    if (window && window != walk->top && window->isKindOf(TypeAppWindow) && windowKindOf(window) == walk->kind &&
        toolBarSetChanged)
        toolBarSetChanged(window);
    return TRUE;
}
}  // namespace

void ToolBarGripTracker::endDrag() {
    state = GripIdle;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    releaseCapture();
    GParentWindow* top = topOf(bar);
    if (GStripItem* strip = stripOf(bar->container))
        strip->dragged = nullptr;
    // Runs after the strip has dropped its drag rectangle and before the placements are stored, so
    // that what is stored is the final layout.
    relayout(top);
    if (!top || !top->hwnd) return;
    WindowKind* kind = windowKindOf(top);
    if (!kind) return;
    EnumChildWindows(top->hwnd, guardedCallback<storeEach>, 0);
    EndWalk walk = {top, kind};
    EnumThreadWindows(GetCurrentThreadId(), guardedCallback<tellEach>, (LPARAM)&walk);
}

void ToolBarGripTracker::releaseCapture() {
    if (GetCapture() != bar->hwnd) return;
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns, and without the flag handleMessage
    // would call leave in the middle of this call.
    releasing = true;
    ReleaseCapture();
    releasing = false;
}

// The bar stays where the last step put it, and that place is stored; the place before the drag
// does not come back.
void ToolBarGripTracker::cancelDrag() { leave(); }

void ToolBarGripTracker::paintGrip(HDC hdc, const RECT& grip) {
    GSavedDC dc(hdc);
    if (state == GripHover || state == GripDragging) {
        RECT r = grip;
        DrawEdge(hdc, &r, BDR_RAISEDINNER, BF_RECT);
    }
    // The dotted lines follow the longer side. A grip 7 wide and 26 high has its centre at 3, so
    // the lines stand at x = 2 and x = 4.
    const bool wide = grip.right - grip.left > grip.bottom - grip.top;
    if (wide) {
        const i32 c = (grip.top + grip.bottom) / 2;
        drawDottedLine(dc, grip.left + 1, c - 1, grip.right - 2, c - 1, toolkitColors.lightShade);
        drawDottedLine(dc, grip.left + 1, c + 1, grip.right - 2, c + 1, toolkitColors.darkShade);
    } else {
        const i32 c = (grip.left + grip.right) / 2;
        drawDottedLine(dc, c - 1, grip.top + 1, c - 1, grip.bottom - 2, toolkitColors.lightShade);
        drawDottedLine(dc, c + 1, grip.top + 1, c + 1, grip.bottom - 2, toolkitColors.darkShade);
    }
}
