/*
 * Offers an input event to an item and then to each next receiver until one takes it, and makes
 * events from the cursor position or from a raw mouse event.
 */
#include "gui/views/input_bubbling.h"

#include <windows.h>

#include "gui/input/system_input.h"
#include "gui/kernel/child_window.h"
#include "gui/layout/layout_cell.h"

bool bubbleInputEvent(GItemBase* item, GInputEvent* event) {
    for (; item; item = nextReceiver(item))
        if (item->handleMouse(event)) return true;
    return false;
}

GInputEvent makeCursorEvent(GItemBase* target, u32 kind, u32 key, u32 modifiers) {
    GInputEvent e;
    e.target = target;
    e.kind = kind;
    e.key = key;
    e.modifiers = modifiers;
    POINT p{0, 0};
    systemInput.cursorPos(&p);
    GLayoutCell* cell = target ? target->asLayoutCell() : nullptr;
    GChildWindow* child = target ? target->asChildWindow() : nullptr;
    GWindow* window = child ? static_cast<GWindow*>(child) : cell ? cell->owner : nullptr;
    // A child window is measured against itself, a cell against its owner. Without a target, an
    // owner or a window handle the point keeps what cursorPos gave.
    if (window && window->hwnd) ScreenToClient(window->hwnd, &p);
    e.x = p.x;
    e.y = p.y;
    return e;
}

GInputEvent makeInputEvent(const GInputEvent& raw, u32 key, u32 modifiers) {
    GInputEvent e;
    e.target = raw.target;
    e.x = raw.x;
    e.y = raw.y;
    e.mouse = raw.mouse;
    e.button = raw.button;
    e.key = key;
    e.modifiers = modifiers;
    // Any other action leaves kind at the value a new event starts with.
    if (raw.mouse) {
        if (raw.action == MousePress) e.kind = CellInputPress;
        else if (raw.action == MouseDoubleClick) e.kind = CellInputDoubleClick;
        else if (raw.action == MouseRelease) e.kind = CellInputRelease;
    }
    return e;
}
