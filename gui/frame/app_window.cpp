/*
 * Runs the main window's side of menus, keys and placement. Keys reach handleMenuKeys, which tries
 * the bound commands, then the base, then the keys that open the menu bar. An opening popup passes
 * through updateMenuState, which either fills a dynamic menu or brings its items up to date; the
 * chosen command comes back through onCommand. The tool-bar menu ties these together:
 * currentDynamicAction is set as its popup opens, and the commands from 10000 up are read by it
 * afterwards. Toggling an entry rebuilds the bars of each application window of that kind.
 */
#include "gui/frame/app_window.h"

#include <algorithm>
#include <cstring>

#include "core/window_map.h"
#include "gui/frame/help.h"
#include "gui/input/input_event.h"
#include "gui/kernel/application.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_cell.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "gui/menus/key_bindings.h"
#include "gui/menus/menu.h"
#include "gui/menus/menu_bar.h"
#include "gui/menus/popup_menu.h"
#include "gui/menus/tool_bar_strips.h"
#include "gui/paint/image_list_cache.h"

u32 toolkitOptions = OptionMenuState;
u32 objectWindowCount = 0;
u32 GAppWindow::currentDynamicAction = 0;
LRESULT(WINAPI* menuKeyProcedure)(HWND, UINT, WPARAM, LPARAM) = DefWindowProcA;
namespace {
// The tool-bar menu lists the kind's menus, then its tool bars, each group in list order; an entry
// toggles one.
GToolBarSpec* toolBarMenuEntry(GParentWindow* window, i32 index, i32* count) {
    // Counts on past the match so that the total is right as well. An index of -1 matches nothing,
    // which is how toolBarMenuCount asks for the count alone.
    i32 n = 0;
    GToolBarSpec* found = nullptr;
    if (WindowKind* kind = windowKindOf(window))
        for (u32 group : {SpecMenu, SpecToolBar})
            for (GToolBarSpec* spec = kind->firstSpec; spec; spec = spec->next) {
                // With a list of tool bar T, menu A, menu B, index 0 is A, 1 is B and 2 is T,
                // whatever their order across the groups.
                if (spec->entryKind != group) continue;
                if (n++ == index) found = spec;
            }
    if (count) *count = n;
    return found;
}

i32 toolBarMenuCount(GParentWindow* window) {
    i32 count = 0;
    toolBarMenuEntry(window, -1, &count);
    return count;
}

bool toolBarMenuRun(GParentWindow* window, i32 index) {
    GToolBarSpec* spec = toolBarMenuEntry(window, index, nullptr);
    if (!spec) return false;
    toggleSpecShown(spec);
    return true;
}
}  // namespace

ToolBarMenuHooks toolBarMenuHooks = {toolBarMenuCount, toolBarMenuRun};

// Rebuilds the popup from empty each time it opens. The command of an entry is 10000 plus its
// index, and toolBarMenuRun looks the index up with the same walk, so both must keep the same
// order.
void GAppWindow::fillDynamicMenu(u32 actionId, HMENU handle) {
    if (actionId != ToolBarMenuAction) return;
    GMenu menu(handle, false);
    clearMenu(handle);
    const i32 count = toolBarMenuCount(this);
    // A separator between the menus and the tool bars, whose titles may be the same.
    u32 group = SpecMenu;
    for (i32 i = 0; i < count; ++i)
        if (GToolBarSpec* spec = toolBarMenuEntry(this, i, nullptr)) {
            // The test on i keeps a list that has tool bars but no menus from starting with a
            // separator.
            if (spec->entryKind != group && i > 0) appendMenuSeparator(menu);
            group = spec->entryKind;
            appendMenuItem(menu, spec->displayTitle(), nullptr, (i32)(FirstToolBarMenuCommand + (u32)i),
                           spec->shown ? MF_CHECKED : 0);
        }
}

namespace {
// Alt, or F10, went down with nothing else since.
bool altAlone = false;
bool f10Alone = false;

// Takes a snapshot, so that callers can update windows without holding the map's iterator. Windows
// already marked destroyed are left out.
std::vector<GParentWindow*> appWindows() {
    std::vector<GParentWindow*> list;
    GWindowMap::Iterator it(parentWindowMap());
    while (GWindowMapEntry* entry = it.next()) {
        GParentWindow* window = static_cast<GParentWindow*>(static_cast<GWindow*>(entry));
        if (window->isKindOf(TypeAppWindow) && !window->destroyed()) list.push_back(window);
    }
    return list;
}

// Brings the item of one popup position up to its action's state; unchanged items are left alone.
void updateItemState(GParentWindow* window, HMENU menu, i32 position) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_SUBMENU | MIIM_DATA | MIIM_ID;
    if (!GetMenuItemInfoA(menu, (UINT)position, TRUE, &info)) return;
    // A submenu without item data has no action to ask and keeps its state.
    if (!info.dwItemData && info.hSubMenu) return;
    i32 id = menuItemCommandId(menu, position);
    // Asked from the window up, so that its page answers first.
    GActionItem* action = actionById(id);
    if (!action) return;
    bool enabled = isActionEnabledFor(action, window);
    // Equal means out of step: enabled while the grey bit is set, or disabled while it is clear.
    if (enabled == ((info.fState & MF_GRAYED) != 0))
        EnableMenuItem(menu, (UINT)position, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    bool checked = isActionCheckedFor(action, window);
    if (checked != ((info.fState & MFS_CHECKED) != 0))
        CheckMenuItem(menu, (UINT)position, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}
}  // namespace

namespace {
// Whether an item of the popup action is enabled for the window; nesting is cut at 16 levels.
bool anyItemEnabled(const GActionItem* action, GWindow* window) {
    // Static, because the depth cannot be handed down through isActionEnabledFor. An early return
    // between the increment and the decrement would leave the count raised for good, and at 16
    // each popup would read as having no enabled item.
    static u32 depth = 0;
    if (depth >= 16) return false;
    ++depth;
    bool found = false;
    for (i32 i = 0; i < action->subItemCount && !found; ++i)
        if (const GActionItem* item = actionById(action->subItems[i])) found = isActionEnabledFor(item, window);
    --depth;
    return found;
}
}  // namespace

GParentWindow* otherAppWindow(GParentWindow* window) {
    for (GParentWindow* other : appWindows())
        if (other != window) return other;
    return nullptr;
}

void GAppWindow::onDestroy() {
    GApplication* app = application();
    // While the application quits no other window is brought forward, since they are going as
    // well.
    GParentWindow* next = app && app->quitting ? nullptr : otherAppWindow(this);
    // The bar object goes before the native menu is detached, and both before the base ends the
    // window.
    if (GMenuBar* bar = menuBarOf(this)) delete bar;
    if (GetMenu(hwnd)) SetMenu(hwnd, nullptr);
    currentDynamicAction = 0;
    // The base lowers the main-window count, once.
    GParentWindow::onDestroy();
    if (next) activateWindow(next);
}

// Stored whole: eleven 32-bit words on every build.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the stored placement");

void GAppWindow::savePlacement(GBag& bag) {
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement requires the length to be set before the call.
    placement.length = sizeof placement;
    GetWindowPlacement(hwnd, &placement);
    bagWriteBytes(bag, &placement, sizeof placement);
}

void GAppWindow::restorePlacement(GBag& bag, bool show) {
    // A bag with fewer than 44 bytes left is not read at all: the window keeps its placement and
    // placementShow its value.
    if (bag.size - bag.pos < sizeof(WINDOWPLACEMENT)) return;
    WINDOWPLACEMENT placement;
    bagReadBytes(bag, &placement, sizeof placement);
    placement.length = sizeof placement;
    // The normal rectangle is fitted into the work area of its monitor.
    RECT area = workAreas.ofPoint(POINT{placement.rcNormalPosition.left, placement.rcNormalPosition.top});
    RECT& r = placement.rcNormalPosition;
    // Size is fitted before position, because the limits for left and top depend on it. In a work
    // area from 0 to 1920, a stored 1800 to 2600 keeps its width of 800, and left becomes
    // min(1800, 1120) = 1120, right 1920. The lower bound of 1 covers a stored rectangle that is
    // empty or reversed.
    i32 w = std::min<i32>(std::max<i32>(r.right - r.left, 1), area.right - area.left);
    i32 h = std::min<i32>(std::max<i32>(r.bottom - r.top, 1), area.bottom - area.top);
    r.left = std::max<i32>(area.left, std::min<i32>(r.left, area.right - w));
    r.top = std::max<i32>(area.top, std::min<i32>(r.top, area.bottom - h));
    r.right = r.left + w;
    r.bottom = r.top + h;
    // Read before showCmd may be replaced by SW_HIDE below. The minimised forms are folded into
    // the one that does not activate the window.
    switch (placement.showCmd) {
    case SW_SHOWMAXIMIZED: placementShow = SW_SHOWMAXIMIZED; break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: placementShow = SW_SHOWMINNOACTIVE; break;
    default: placementShow = SW_SHOWNORMAL; break;
    }
    // The window is shown later by its show command; a hidden one stays hidden until then.
    if (!show || !IsWindowVisible(hwnd)) placement.showCmd = SW_HIDE;
    SetWindowPlacement(hwnd, &placement);
    // Passing TRUE resets the system menu to its default, so items appended earlier are gone until
    // updateSystemMenu appends its own again.
    GetSystemMenu(hwnd, TRUE);
}

void* GAppWindow::menuImageList() { return menuBitmapId < 0 ? nullptr : getImageList((u32)menuBitmapId); }

void GAppWindow::openMenuFromKeyboard() {
    ReleaseCapture();
    // Builds the lParam of a real key message: the scan code from bit 16, a repeat count of 1, and
    // for the release also bits 30 and 31. With the usual F10 scan code 0x44 that is 0x00440001
    // down and 0xC0440001 up.
    LPARAM scan = (LPARAM)MapVirtualKeyA(VK_F10, 0) << 16;
    menuKeyProcedure(hwnd, WM_KEYDOWN, VK_F10, scan | 1);
    menuKeyProcedure(hwnd, WM_KEYUP, VK_F10, scan | (LPARAM)0xC0000001u);
}

i32 GAppWindow::handleMenuKeys(GInputEvent* event) {
    if (event->mouse) return GParentWindow::handleKey(event);
    const u32 mods = event->modifiers & 7;
    const bool menuBar = hasMenuBar();
    // Bound keys come before the window's own (F1, Tab and the arrows), so that the user's bindings win.
    if (menuBar && event->kind == KeyDown) {
        // Another key between the press and the release of Alt or F10 cancels the opening, a bound
        // one too.
        if (event->key != VK_MENU) altAlone = false;
        if (event->key != VK_F10) f10Alone = false;
        WindowKind* kind = windowKindOf(this);
        // Without a kind the binding is looked up with -1 as the type.
        i32 id = translateKeyBinding(event, kind ? (i32)kind->typeId : -1);
        if (actionById(id)) {
            GStateQuery command;
            command.command = (u32)id;
            // When nothing up the chain executes the command, the key goes on to the base as if it
            // were unbound.
            if (routeCommandUp(this, QueryExecute, &command)) return 2;
        }
    }
    if (i32 answer = GParentWindow::handleKey(event)) return answer;
    // Auto-repeats of a held key neither start nor cancel an opening.
    if (menuBar && event->kind != KeyCharacter && !event->repeat) {
        if (event->key == VK_MENU || event->key == VK_F10) {
            // Each key has its own flag and expected modifiers: Alt reports itself as ModAlt while
            // it is down, F10 must come with none. Alt down, F down, Alt up opens nothing, because
            // F cleared altAlone above.
            bool& alone = event->key == VK_MENU ? altAlone : f10Alone;
            const u32 downMods = event->key == VK_MENU ? (u32)ModAlt : 0;
            if (event->kind == KeyDown && mods == downMods) {
                alone = true;
                return 0;
            }
            // The flag is used up here whatever the event, so a release without a matching lone
            // press, or a press with other modifiers, does not open the menu.
            bool was = alone;
            alone = false;
            if (event->kind == KeyUp && mods == 0 && was) {
                openMenuFromKeyboard();
                return 2;
            }
        }
    }
    if (event->kind == KeyCharacter && mods == ModAlt) {
        // Alt+Space is passed on for the system menu, provided that the window has one.
        if (event->key == ' ' && (GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU)) {
            ReleaseCapture();
            return 1;
        }
        // Asks the menu whether the character is one of its mnemonics; a zero answer leaves the
        // key unhandled.
        if (menuBar && SendMessageA(hwnd, WM_MENUCHAR, event->key | (0x10 << 16), (LPARAM)GetMenu(hwnd))) {
            ReleaseCapture();
            return 1;
        }
    }
    return 0;
}

void GAppWindow::updateMenuState(intptr_t parentMenu, intptr_t position, intptr_t popup) {
    HMENU menu = (HMENU)popup;
    if (parentMenu) {
        i32 id = menuItemCommandId((HMENU)parentMenu, (i32)position);
        GActionItem* action = actionById(id);
        if (action && (action->flags & ActionDynamicPopup)) {
            // Kept after the popup has been filled, because onCommand takes commands from 10000 up
            // for tool-bar entries only while this is ToolBarMenuAction.
            currentDynamicAction = (u32)id;
            dynamicPopupCommand = id;
            fillDynamicMenu((u32)id, menu);
            return;
        }
    }
    if (!hasMenuBar() || !(toolkitOptions & OptionMenuState)) return;
    i32 count = GetMenuItemCount(menu);
    for (i32 i = 0; i < count; ++i) updateItemState(this, menu, i);
}

bool GAppWindow::onCommand(u32 command, GStateQuery* query) {
    // Both help commands count as handled even when no page is set.
    if (command == 9 || command == 101) {
        // Without a page there is nothing to open.
        if (helpPage) openHelp(helpPage, this);
        return true;
    }
    if (!hasMenuBar()) return GParentWindow::onCommand(command, query);
    if (showActionPopupAtCursor((i32)command, this)) return true;
    if (command >= FirstToolBarMenuCommand && currentDynamicAction == ToolBarMenuAction && toolBarMenuHooks.rebuild) {
        // The count is taken afresh, since the list may have changed after the popup was filled.
        // Command 10002 is index 2 and runs only if at least three entries remain.
        i32 count = toolBarMenuHooks.rebuild(this);
        i32 index = (i32)(command - FirstToolBarMenuCommand);
        if (index < count && toolBarMenuHooks.run) return toolBarMenuHooks.run(this, index);
    }
    return false;
}

i32 GAppWindow::isCommandEnabled(u32 id) {
    // The help commands are the base's.
    i32 state = GParentWindow::commandState(id);
    if (state != CommandUnknown || !hasMenuBar()) return state;
    // A menu of the bar is enabled while one of its items is.
    if (GActionItem* action = actionById((i32)id))
        if (action->subItemCount >= 1 && anyItemEnabled(action, this)) return CommandEnabled;
    if (id == ToolBarMenuAction) return CommandEnabled;
    if (id < FirstToolBarMenuCommand) return CommandUnknown;
    return currentDynamicAction == ToolBarMenuAction ? CommandEnabled : CommandUnknown;
}

bool GAppWindow::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    // The base handles the message first, and its answer is returned whether or not a customise
    // request goes up.
    bool taken = GParentWindow::handleMessage(message, wParam, lParam, result);
    auto requestCustomize = [this](i32 id) {
        GStateQuery request;
        request.command = (u32)id;
        routeCommandUp(this, RequestCustomizeAction, &request);
    };
    if (message == WM_NCRBUTTONUP && wParam == HTMENU && hasMenuBar()) {
        HMENU menu = GetMenu(hwnd);
        // The coordinates are signed 16-bit screen values: 0xFFF6 must become -10, not 65526, on a
        // monitor left of or above the primary one.
        POINT at{(i16)LOWORD(lParam), (i16)HIWORD(lParam)};
        i32 position = MenuItemFromPoint(hwnd, menu, at);
        if (position >= 0) requestCustomize(menuItemCommandId(menu, position));
    }
    if (message == WM_MENURBUTTONUP) {
        // Over an item of an open popup: actions only.
        i32 id = menuItemCommandId((HMENU)lParam, (i32)wParam);
        if (id >= (i32)FirstActionId && id <= (i32)LastActionId) requestCustomize(id);
    }
    return taken;
}

void GAppWindow::refreshFrame(GParentWindow* window) {
    if (!window || !window->hwnd) return;
    GetSystemMenu(window->hwnd, TRUE);
    if (window->isKindOf(TypeAppWindow)) {
        GString title = static_cast<GAppWindow*>(window)->windowTitle();
        window->setText(title.c_str());
    }
    // Position, size and order are left alone; the call is there to make Windows recalculate the
    // frame.
    SetWindowPos(window->hwnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (GetMenu(window->hwnd)) DrawMenuBar(window->hwnd);
    markOwnerDirty(window);
}

void GAppWindow::updateSystemMenu(GParentWindow* window) {
    if (!window || !window->hwnd) return;
    WindowKind* kind = windowKindOf(window);
    GMenuBar* bar = menuBarOf(window);
    // A bar is made only once the kind shows a menu, but an existing one is refilled even when
    // none is shown. onDestroy deletes it.
    if (!bar && kind && countShownMenus(kind) > 0) bar = new GMenuBar(window);
    if (bar) bar->fill(kind);
    // Ends an open menu or a capture that still belongs to the old state.
    SendMessageA(window->hwnd, WM_CANCELMODE, 0, 0);
    if (kind) arrangeToolBars(window);
    HMENU system = GetSystemMenu(window->hwnd, FALSE);
    // The search keeps repeated calls from appending the item twice.
    if (system && findCustomizeItem(system) < 0) {
        GActionItem* customize = actionById(actionIdByName("SYS_CUSTOMIZE"));
        AppendMenuA(system, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        AppendMenuA(system, MF_BYPOSITION | MF_STRING, CustomizeActionId, customize ? customize->titleText() : "");
    }
    // The menu bar and tool bars may have changed the client area, so the content is laid out
    // again, last.
    if (window->content) {
        RECT client;
        GetClientRect(window->hwnd, &client);
        window->layoutContent(client.right - client.left, client.bottom - client.top);
    }
}

void toggleSpecShown(GToolBarSpec* spec) {
    if (!spec || spec->entryKind == SpecInternal) return;
    spec->shown = !spec->shown;
    for (GParentWindow* window : appWindows())
        if (windowKindOf(window) == spec->kind) GAppWindow::updateSystemMenu(window);
}

void GAppWindow::arrangeWindows(GParentWindow* first, GParentWindow* other) {
    SetWindowPos(first->hwnd, other->hwnd, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Both halves come from the first window's normal rectangle, even when it is maximised, and the
// second window's own rectangle is replaced. A top of 100 and a bottom of 701 split at 100 + 601 /
// 2 = 400, so the odd row goes to the second window.
static void splitBetween(GParentWindow* first, GParentWindow* second, bool byHeight) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(first->hwnd, &placement);
    RECT whole = placement.rcNormalPosition, a = whole, b = whole;
    if (byHeight) a.bottom = b.top = whole.top + (whole.bottom - whole.top) / 2;
    else a.right = b.left = whole.left + (whole.right - whole.left) / 2;
    placement.showCmd = SW_SHOWNORMAL;
    placement.flags = 0;
    placement.rcNormalPosition = a;
    SetWindowPlacement(first->hwnd, &placement);
    placement.rcNormalPosition = b;
    SetWindowPlacement(second->hwnd, &placement);
}

void GAppWindow::maximize(GParentWindow* first, GParentWindow* second) { splitBetween(first, second, true); }
void GAppWindow::restore(GParentWindow* first, GParentWindow* second) { splitBetween(first, second, false); }

std::vector<GParentWindow*> GAppWindow::windowListOrder() {
    std::vector<GParentWindow*> list = appWindows();
    std::vector<std::pair<GParentWindow*, GString>> titled;
    // Titles are read once before the sort, so each comparison sees the same text; the stable sort
    // keeps the order of appWindows for equal ones.
    for (GParentWindow* w : list) titled.emplace_back(w, w->getText());
    std::stable_sort(titled.begin(), titled.end(), [](const auto& a, const auto& b) {
        if (a.first->typeId() != b.first->typeId()) return a.first->typeId() < b.first->typeId();
        return strcmp(a.second.c_str(), b.second.c_str()) < 0;
    });
    list.clear();
    for (auto& entry : titled) list.push_back(entry.first);
    return list;
}
