// Filling a menu from the whole action table with state queries, drawing its items, and mnemonics
// of a long menu.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/menus/action_table.h"
#include "gui/menus/menu.h"
#include "gui/menus/menu_painter.h"
#include "gui/menus/menu_tracking.h"
#include "gui/menus/popup_menu.h"

namespace {
// Answers every state query: even ids enabled, odd ones disabled, every tenth checked.
class AskingFrame : public GParentWindow {
public:
    i32 commandState(u32 command) override { return command % 2 ? CommandDisabled : CommandEnabled; }
    i32 commandChecked(u32 command) override { return command % 10 == 0 ? 1 : CommandUnknown; }
};
}  // namespace

// Each action is registered under consecutive ids, and one list of those ids fills a fresh menu
// five times. The same list then builds the menu whose tail is painted.
RAVO_BENCH(menu_fill) {
    // These vectors are sized once and must not grow: each action keeps raw pointers into them, to
    // its title through titleSlots, to its name and to its binding. They also have to outlive the
    // registration, so both ways out unregister every action before returning.
    std::vector<GActionItem> actions(ActionTableSize);
    std::vector<std::string> titles(ActionTableSize), names(ActionTableSize);
    std::vector<char*> titleSlots(ActionTableSize);
    std::vector<GKeyBinding> bindings(ActionTableSize);
    std::vector<i32> ids;
    for (u32 i = 0; i < ActionTableSize; ++i) {
        GActionItem& a = actions[i];
        titles[i] = "Action number " + std::to_string(i);
        names[i] = "BENCH_" + std::to_string(i);
        titleSlots[i] = &titles[i][0];
        a.id = FirstActionId + i;
        a.title = &titleSlots[i];
        a.keyName = names[i].c_str();
        bindings[i] = GKeyBinding{a.id, 'A' + i % 26, KeyCtrl, 0, -1};
        a.firstBinding = &bindings[i];
        // All actions point at a binding, but the count makes it valid for every third one only: i
        // = 27 has Ctrl with 'B' (27 % 26 = 1), while i = 28 has none.
        a.bindingCount = i % 3 == 0 ? 1 : 0;
        registerAction(&a);
        ids.push_back((i32)a.id);
        // A -1 follows i = 49, 99 and so on, so 900 actions give a list of 918 entries. The check
        // of the result therefore asks for at least ActionTableSize items, not for an exact
        // number.
        if (i % 50 == 49) ids.push_back(-1);
    }
    AskingFrame* frame = new AskingFrame;
    if (!createTopLevelWindow(frame, WS_POPUP, 0, "bench")) {
        // No window exists to delete the frame here, so it is deleted by hand.
        delete frame;
        for (GActionItem& a : actions) unregisterAction(&a);
        benchResult("menu of 900 actions filled with state queries (no display)", -1, "ms");
        return;
    }
    std::vector<double> runs;
    u32 items = 0;
    for (int run = 0; run < 5; ++run) {
        // A new menu for each run keeps its construction and destruction outside the timed part,
        // and each fill starts from an empty menu.
        GPopupMenu menu;
        double start = benchSeconds();
        fillMenuFromIds(frame, menu, ids.data(), (i32)ids.size(), MenuPopupAction);
        runs.push_back((benchSeconds() - start) * 1000.0);
        items = (u32)GetMenuItemCount(menu.menu);
    }
    benchGoal("menu of 900 actions filled with state queries", benchMedian(runs), "ms", 20,
              items >= ActionTableSize ? nullptr : "items missing");

    // A screenful of items at the end of the long menu, as the painter draws them.
    {
        GPopupMenu menu;
        fillMenuFromIds(frame, menu, ids.data(), (i32)ids.size(), MenuPopupAction);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and would
        // give another one.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 24);
        HGDIOBJ old = SelectObject(dc, bitmap);
        i32 count = GetMenuItemCount(menu.menu);
        runs.clear();
        for (int run = 0; run < 5; ++run) {
            double start = benchSeconds();
            // Needs a menu of at least 40 items, or the first positions would be negative.
            for (i32 i = count - 40; i < count; ++i) {
                // Filled by hand as Windows does for an owner-drawn menu item, where hwndItem
                // carries the menu handle. The state stays zero, so the items are drawn neither
                // selected nor grayed by it.
                DRAWITEMSTRUCT d{};
                d.CtlType = ODT_MENU;
                d.itemID = (UINT)menuItemCommandId(menu.menu, i);
                d.hwndItem = (HWND)menu.menu;
                d.hDC = dc;
                d.rcItem = RECT{0, 0, 300, 24};
                d.itemData = (ULONG_PTR)menuItemDataAt(menu.menu, i);
                paintMenuItem(frame, WM_DRAWITEM, (LPARAM)&d);
            }
            runs.push_back((benchSeconds() - start) * 1000.0);
        }
        // The bitmap must be out of the DC before it is deleted, since GDI does not free one that
        // is still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        benchResult("40 items drawn at the end of a menu of 900 actions", benchMedian(runs), "ms");
    }
    for (GActionItem& a : actions) unregisterAction(&a);
    DestroyWindow(frame->hwnd);  // deletes the frame
}

RAVO_BENCH(menu_mnemonics) {
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        GPopupMenu menu;
        for (int i = 0; i < 200; ++i) {
            // Every seventh text already carries its own mnemonic mark, as in "&Menu item 7 of the
            // list": 29 of the 200 items.
            std::string text = (i % 7 == 0 ? "&" : "") + std::string("Menu item ") + std::to_string(i) + " of the list";
            // With MF_OWNERDRAW the last argument is the item's data, not its text.
            AppendMenuA(menu.menu, MF_OWNERDRAW, 100 + i, (LPCSTR)menu.makeItemData(text.c_str(), nullptr, 100 + i));
        }
        double start = benchSeconds();
        assignMenuMnemonics(menu.menu);
        runs.push_back((benchSeconds() - start) * 1000.0);
    }
    benchGoal("mnemonics for 200 items", benchMedian(runs), "ms", 5);
}
