#pragma once
// Keys and the pointer as a user works them, and the keys that work a menu bar, for the main window
// tests.
#include <windows.h>

#include <vector>

#include "core/types.h"

// The keys from the menu bar to the item of the id, at most one submenu deep; the items before it
// must be enabled (the menu loop passes over disabled ones).
inline bool menuKeys(HMENU bar, u32 id, std::vector<UINT>* path) {
    auto stepsTo = [](HMENU menu, i32 position) {
        u32 steps = 0;
        for (i32 k = 0; k < position; ++k) {
            // A popup's state carries its item count in the high byte: only a plain item is a separator.
            const UINT state = GetMenuState(menu, (UINT)k, MF_BYPOSITION);
            if (!(state & MF_SEPARATOR) || (state & MF_POPUP)) ++steps;
        }
        return steps;
    };
    for (i32 m = 0; m < GetMenuItemCount(bar); ++m) {
        HMENU menu = GetSubMenu(bar, m);
        for (i32 s = 0; menu && s < GetMenuItemCount(menu); ++s) {
            path->assign((size_t)m, VK_RIGHT);
            path->push_back(VK_DOWN);
            path->insert(path->end(), stepsTo(menu, s), VK_DOWN);
            if (GetMenuItemID(menu, s) == id) {
                path->push_back(VK_RETURN);
                return true;
            }
            HMENU sub = GetSubMenu(menu, s);
            for (i32 k = 0; sub && k < GetMenuItemCount(sub); ++k) {
                if (GetMenuItemID(sub, k) != id) continue;
                path->push_back(VK_RIGHT);
                path->insert(path->end(), stepsTo(sub, k), VK_DOWN);
                path->push_back(VK_RETURN);
                return true;
            }
        }
    }
    return false;
}

// The real pointer off every window the tests show, in the screen's corner. A window that shows
// under a resting pointer takes its hover when the pointer's events come, and a menu loop started
// from the keys begins at the bar's item under it instead of the first.
inline void parkPointer() { SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1); }

// One stroke through the system's input queue: the modifiers go down first and come up last.
inline void typeKey(WORD key, std::vector<WORD> modifiers = {}) {
    std::vector<INPUT> events;
    auto add = [&](WORD vk, bool up) {
        INPUT in = {};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        events.push_back(in);
    };
    for (WORD m : modifiers) add(m, false);
    add(key, false);
    add(key, true);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) add(*m, true);
    SendInput((UINT)events.size(), events.data(), sizeof(INPUT));
}

// The pointer moved to a screen point through the system's input queue, with the buttons given
// (MOUSEEVENTF_LEFTDOWN and the like) pressed or released there.
inline void sendPointer(POINT at, DWORD buttons = 0) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = (at.x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    in.mi.dy = (at.y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    SendInput(1, &in, sizeof in);
}

inline POINT onScreen(HWND hwnd, i32 x, i32 y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}
