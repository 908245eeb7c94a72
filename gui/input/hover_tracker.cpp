/*
 * Turns mouse messages into onEnter, onHover and onLeave by comparing pointInside with active,
 * holding the capture from the first point inside to the first one outside. A lost capture, a loss
 * of focus where asked for, or the system's leave message can also end the hover without a move.
 */
#include "gui/input/hover_tracker.h"

#include "gui/input/cursor.h"
#include "gui/input/input_event.h"
#include "gui/input/system_input.h"
#include "gui/kernel/window.h"

bool GHoverTracker::pointInside(uintptr_t wParam, i32 x, i32 y) const {
    HWND hwnd = owner() ? owner()->hwnd : nullptr;
    if (!hwnd) return false;
    // A held button counts as inside wherever the pointer is, so dragging out of the window does
    // not end the hover.
    if (kind == HoverWhileHeld && (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) return true;
    if (kind == HoverWhileHeld && !IsWindowEnabled(hwnd)) return pointInActiveClient(hwnd, x, y);
    return pointerOverWindow(hwnd, x, y);
}

bool GHoverTracker::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t*) {
    if (message == WM_CAPTURECHANGED || (message == WM_KILLFOCUS && cancelOnFocusLoss)) {
        if (active) cancel();
        return false;
    }
    if (message == WM_MOUSELEAVE) {
        systemLeave();
        return false;
    }
    if (!isMouseMessage(message)) return false;
    i32 x = (i16)LOWORD(lParam), y = (i16)HIWORD(lParam);
    // The move that the capture's release sends to where the pointer was seen last is no move.
    if (leftBySystem && message == WM_MOUSEMOVE && x == lastX && y == lastY) return false;
    // Any other mouse message ends the suppression, so a later move to that same point counts
    // again.
    leftBySystem = false;
    bool inside = pointInside(wParam, x, y);
    if (inside) {
        lastX = x;
        lastY = y;
        requestHoverTracking(owner());
    }
    if (inside && !active) {
        begin(x, y);
        onEnter(x, y);
    } else if (inside) {
        onHover(x, y);
    } else if (active) {
        end();
        onLeave();
    }
    return false;
}

void GHoverTracker::systemLeave() {
    if (!active || !owner() || !owner()->hwnd) return;
    i32 x, y;
    getCursorClientPos(owner()->hwnd, &x, &y);
    uintptr_t keys = 0;
    // WM_MOUSELEAVE carries no button flags, so they are rebuilt in the wParam form that
    // pointInside expects.
    if (systemInput.keyState(VK_LBUTTON) & 0x8000) keys |= MK_LBUTTON;
    if (systemInput.keyState(VK_RBUTTON) & 0x8000) keys |= MK_RBUTTON;
    if (systemInput.keyState(VK_MBUTTON) & 0x8000) keys |= MK_MBUTTON;
    if (pointInside(keys, x, y)) {
        requestHoverTracking(owner());
        return;
    }
    // Set before end, because the echoed move may follow from the release of the capture there.
    leftBySystem = true;
    end();
    onLeave();
}

void GHoverTracker::cancel() {
    if (!active) return;
    end();
    onLeave();
}
