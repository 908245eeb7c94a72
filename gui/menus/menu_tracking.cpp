#include "gui/menus/menu_tracking.h"

#include <cstring>

#include "core/task_queue.h"
#include "core/wide_text.h"
#include "gui/kernel/application.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/ui_thread.h"
#include "gui/menus/menu.h"
#include "gui/menus/menu_painter.h"

OpenMenuStack openMenuStack;
u32 currentPopupFlags = 0;

namespace {
MenuModeMarker* g_marker = nullptr;

void push(HMENU menu, u8 flag) {
    if (openMenuStack.count < sizeof openMenuStack.entries / sizeof openMenuStack.entries[0])
        openMenuStack.entries[openMenuStack.count++] = {menu, flag};
}

void releaseMarker() {
    MenuModeMarker* marker = g_marker;
    g_marker = nullptr;
    if (!marker) return;
    marker->opened = false;
    if (GApplication* app = application()) ListenerChain::notify(app->eventList, marker);
    delete marker;
}

bool onInitMenuPopup(GParentWindow* window, HMENU popup, u32 position, bool systemMenu) {
    if (systemMenu) {
        if (openMenuStack.count) openMenuStack.entries[openMenuStack.count - 1].menu = popup;
        return openMenuStack.count != 0;
    }
    while (openMenuStack.count) {
        OpenMenuEntry& top = openMenuStack.entries[openMenuStack.count - 1];
        if (top.menu == popup) break;
        if (GetMenuItemCount(top.menu) > (i32)position && GetSubMenu(top.menu, (i32)position) == popup) {
            HMENU parent = top.menu;
            push(popup, 0);
            window->updateMenuState((intptr_t)parent, (intptr_t)position, (intptr_t)popup);
            assignMenuMnemonics(popup);
            return true;
        }
        if (top.flag == 1) return true;
        --openMenuStack.count;
    }
    window->updateMenuState(0, (intptr_t)position, (intptr_t)popup);
    assignMenuMnemonics(popup);
    return openMenuStack.count != 0;
}

bool onMenuSelect(GParentWindow* window, u32 item, u32 flags, HMENU menu) {
    if (!menu) {
        while (openMenuStack.count) {
            u8 flag = openMenuStack.entries[--openMenuStack.count].flag;
            if (flag == 1) break;
        }
        if (openMenuStack.count) return true;
        releaseMarker();
        return false;
    }
    i32 id = (i32)item;
    HMENU submenu = nullptr;
    if (flags & MF_POPUP) {
        submenu = GetSubMenu(menu, (i32)item);
        GMenuItemData* data = (flags & MF_OWNERDRAW) ? menuItemDataAt(menu, (i32)item) : nullptr;
        id = data ? data->commandId : -(i32)item;
    }
    window->onMenuItemSelected(menu, id, submenu);
    return true;
}

// Posted by a closing menu of the bar to check the loop after it.
UINT loopCheckMessage() {
    static const UINT message = RegisterWindowMessageA("GMenuLoopCheck");
    return message;
}

// Whether the bar's loop was entered from the keyboard (F10, Alt, Alt and a letter).
bool keyboardLoop = false;

// A menu of the bar closed: it and what was open above it leave the stack. Unless another menu of
// the bar opens at once (the pointer or an arrow key moved to another title), Escape closed it and
// the loop goes on with its title lit, where the system would take the next click on a title for a
// click on an open one and close it again; the check posted here ends the loop instead, so that
// the next click opens the title's menu. A loop entered from the keyboard keeps its lit title for
// the arrow keys, and a second Escape ends it.
void onUninitMenuPopup(GParentWindow* window, HMENU closed) {
    for (u32 i = openMenuStack.count; i-- > 0;) {
        if (openMenuStack.entries[i].menu != closed) continue;
        if (openMenuStack.entries[i].flag != 1) openMenuStack.count = i;
        break;
    }
    HMENU bar = window->hwnd && !keyboardLoop ? GetMenu(window->hwnd) : nullptr;
    for (i32 i = 0; bar && i < GetMenuItemCount(bar); ++i)
        if (GetSubMenu(bar, i) == closed) {
            PostMessageA(window->hwnd, loopCheckMessage(), 0, (LPARAM)bar);
            return;
        }
}

// Only the bar itself is left open: the loop ends.
void checkLoop(GParentWindow* window, HMENU bar) {
    if (openMenuStack.count == 1 && openMenuStack.entries[0].menu == bar && GetMenu(window->hwnd) == bar)
        PostMessageA(window->hwnd, WM_CANCELMODE, 0, 0);
}

bool windowMenuHook(GParentWindow* window, u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    switch (message) {
    case WM_UNINITMENUPOPUP:
        onUninitMenuPopup(window, (HMENU)wParam);
        *result = 0;
        return true;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
    case WM_MENUSELECT:
        menuMessageHook(window, message, wParam, lParam);
        *result = 0;
        return true;
    case WM_MENUCHAR:
        *result = menuCharHook((HMENU)lParam, LOWORD(wParam));
        return *result != 0;
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
        return paintMenuItem(window, message, lParam);
    case WM_SYSCOMMAND:
        // Seen before the system starts the loop; not taken.
        if ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_MOUSEMENU)
            keyboardLoop = (wParam & 0xFFF0) == SC_KEYMENU;
        return false;
    default:
        if (message != loopCheckMessage()) return false;
        checkLoop(window, (HMENU)lParam);
        *result = 0;
        return true;
    }
}

// Tracking asked from another thread, run on the interface thread.
class PopupTrackRequest : public CrossThreadRequest {
public:
    PopupTrackRequest(GMenu& menu, u32 flags, i32 x, i32 y, GWindow* owner, i32* result)
        : menu(menu), flags(flags), x(x), y(y), owner(owner), result(result) {}
    void run() override { *result = trackPopupMenu(owner, menu, x, y, flags | TrackScreenPoint); }
    GMenu& menu;
    u32 flags;
    i32 x, y;
    GWindow* owner;
    i32* result;
};
}  // namespace

void installMenuHooks() { menuWindowHook = windowMenuHook; }

bool menuMessageHook(GParentWindow* window, u32 message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITMENU:
        if (!openMenuStack.count) {
            releaseMarker();
            g_marker = new MenuModeMarker;
            if (GApplication* app = application()) ListenerChain::notify(app->eventList, g_marker);
        }
        push((HMENU)wParam, 1);
        return true;
    case WM_INITMENUPOPUP:
        return onInitMenuPopup(window, (HMENU)wParam, LOWORD(lParam), HIWORD(lParam) != 0);
    case WM_MENUSELECT:
        return onMenuSelect(window, LOWORD(wParam), HIWORD(wParam), (HMENU)lParam);
    default:
        return openMenuStack.count != 0;
    }
}

LRESULT menuCharHook(HMENU menu, u32 character) {
    u32 typed = lowerCharacter(character);
    i32 count = GetMenuItemCount(menu);
    for (i32 i = 0; i < count; ++i) {
        GMenuItemData* data = menuItemDataAt(menu, i);
        if (!data || !data->text.data) continue;
        const char* amp = data->text.data;
        while ((amp = strchr(amp, '&')) && amp[1]) {
            if (lowerCharacter((u8)amp[1]) == typed) return MAKELONG(i, MNC_EXECUTE);
            amp += 1;
        }
    }
    return 0;
}

i32 trackPopupMenu(GWindow* window, GMenu& menu, i32 x, i32 y, u32 flags) {
    POINT at{x, y};
    if (!(flags & TrackScreenPoint) && window) ClientToScreen(window->hwnd, &at);
    if (!isUiThread()) {
        i32 result = 0;
        if (!callAndWait(new PopupTrackRequest(menu, flags, at.x, at.y, window, &result))) return 0;
        return result;
    }
    trimMenuSeparators(menu.menu);
    if (GetMenuItemCount(menu.menu) <= 0) return -1;
    UINT track = (openMenuStack.count ? TPM_RECURSE : 0) | ((flags & TrackNoReturn) ? 0 : TPM_RETURNCMD);
    u32 previousFlags = currentPopupFlags;
    currentPopupFlags = flags;
    struct Restore {
        u32 flags;
        ~Restore() { currentPopupFlags = flags; }
    } restore{previousFlags};
    BOOL chosen = TrackPopupMenu(menu.menu, track, at.x, at.y, 0, window ? window->hwnd : nullptr, nullptr);
    return (track & TPM_RETURNCMD) ? (i32)chosen : 0;
}
