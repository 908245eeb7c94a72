/*
 * Binds native windows to toolkit objects and routes their messages. The creation functions pass
 * the object as the creation parameter, and dispatch enters it in a handle map on WM_NCCREATE, so
 * its handlers already run before CreateWindowEx returns. Later messages are looked up by handle,
 * offered to the listeners and then given default processing; WM_NCDESTROY takes the object out of
 * the map. Both procedures share this path, passing from the outside in through
 * runProcedureGuarded, the optional windowProcedureGuard and callGuarded.
 */
#include "gui/kernel/window_procedure.h"

#include "core/processor_fault.h"
#include "core/wide_text.h"
#include "gui/kernel/application.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/tracked_object.h"
#include "gui/layout/layout_transaction.h"

u32 mainWindowCount = 0;
GParentWindow* activeParentWindow = nullptr;

GWindowMap& childWindowMap() {
    static GWindowMap map(8);
    return map;
}

void forEachChildWindow(u32 type, const std::function<void(GWindow*)>& visit) {
    GWindowMap::Iterator walk(childWindowMap());
    while (GWindowMapEntry* entry = walk.next()) {
        GWindow* window = static_cast<GWindow*>(entry);
        // Tested afresh at each step, since an earlier visit may have ended a window the walk has
        // still to reach.
        if (!window->destroyed() && window->hwnd && window->isKindOf(type)) visit(window);
    }
}

GWindowMap& parentWindowMap() {
    static GWindowMap map(6);
    return map;
}

ExceptionCarrier& windowFailures() {
    static ExceptionCarrier carrier;
    return carrier;
}

GChildWindow* windowFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    // Nothing checks the downcast, so childWindowProc must be bound to GChildWindow objects only.
    return static_cast<GChildWindow*>(static_cast<GWindow*>(childWindowMap().lookup(hwnd)));
}

GParentWindow* parentWindowFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    return static_cast<GParentWindow*>(static_cast<GWindow*>(parentWindowMap().lookup(hwnd)));
}

LRESULT defaultProcessing(GWindow* window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowClassRecord* record = window->windowClassRecord();
    // Without a registered procedure the answer is 0 for every message; on WM_NCCREATE that makes
    // the system give up the creation.
    if (!record || !record->registeredProc) return 0;
    // The width must match the one the window was created with, or texts passed through lParam
    // would be misread.
    if (window->flags & WindowAnsi)
        return CallWindowProcA(record->previousProcA, window->hwnd, message, wParam, lParam);
    return CallWindowProcW(record->previousProcW, window->hwnd, message, wParam, lParam);
}

namespace {
LRESULT dispatch(GWindowMap& map, bool topLevel, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    GWindow* window = nullptr;
    if (message == WM_NCCREATE) {
        // The ANSI structure serves wide windows too: the two differ only in the character type of
        // their string pointers, so lpCreateParams lies at the same offset.
        window = static_cast<GWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (window) {
            // CreateWindowEx has not returned yet, so the handle is stored here for the handlers
            // that run during creation.
            window->hwnd = hwnd;
            map.insert(window);
        }
    } else if (hwnd) {
        window = static_cast<GWindow*>(map.lookup(hwnd));
    }
    // Messages the system sends before WM_NCCREATE, such as WM_GETMINMAXINFO, also find no object
    // and end here.
    if (!window) {
        // A window of the class without an object: its own width keeps its texts whole.
        if (hwnd && IsWindowUnicode(hwnd)) return DefWindowProcW(hwnd, message, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    GLifeRecord* record = window->item()->lifeRecord();
    // A handler may delete the window, so from the listener call on, the window pointer may be
    // used only after record->alive() has answered true.
    LifeGuard keep(record);

    // Activation is followed before the listeners run, so one that takes WM_ACTIVATE cannot hide
    // the change. A window losing activation clears the pointer only if it still holds it, which
    // keeps a newer active window in place.
    if (topLevel && message == WM_ACTIVATE) {
        if (LOWORD(wParam) != WA_INACTIVE)
            activeParentWindow = static_cast<GParentWindow*>(window);
        else if (activeParentWindow == window)
            activeParentWindow = nullptr;
    }
    intptr_t result = 0;
    // A listener that takes the message supplies the result, and none of the steps below run for
    // it.
    if (ListenerChain::notifyWindow(record->watchers, message, wParam, lParam, &result)) return result;
    // Default processing can itself send messages whose handlers delete the window, hence the
    // fresh alive() test after it.
    if (record->alive()) result = defaultProcessing(window, message, wParam, lParam);
    if (message == WM_DESTROY && record->alive()) window->onDestroy();
    if (message == WM_NCDESTROY) {
        if (record->alive()) {
            map.remove(window);
            if (activeParentWindow == window) activeParentWindow = nullptr;
            // WindowDestroyed is set and WindowDeleteOnFinal cleared before the delete, so the
            // destructor sees a window that has already ended. An object already marked destroyed
            // is not deleted here.
            if (!(window->flags & WindowDestroyed)) {
                window->flags |= WindowDestroyed;
                if (window->flags & WindowDeleteOnFinal) {
                    window->flags &= ~WindowDeleteOnFinal;
                    delete window;
                }
            }
        }
        // Stands outside the alive() test and reads no window state, because the object may have
        // been deleted just above.
        if (topLevel && application() && application()->quitting) requestQuit();
    }
    return result;
}

// The guards hand on a single void pointer, so the arguments of one message travel in this record
// on the stack of procedure().
struct Call {
    GWindowMap& map;
    bool topLevel;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

LRESULT dispatchCall(void* call) {
    const Call& c = *static_cast<Call*>(call);
    // An exception caught here turns into the result 0, with the exception itself left in
    // windowFailures().
    return callGuarded(&windowFailures(), (LRESULT)0,
                       [&] { return dispatch(c.map, c.topLevel, c.hwnd, c.message, c.wParam, c.lParam); });
}

intptr_t dispatchThroughGuard(void* call) {
    if (windowProcedureGuard) return windowProcedureGuard(static_cast<Call*>(call)->message, dispatchCall, call);
    return dispatchCall(call);
}

LRESULT procedure(GWindowMap& map, bool topLevel, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Call call{map, topLevel, hwnd, message, wParam, lParam};
    return runProcedureGuarded(dispatchThroughGuard, &call);
}
}  // namespace

LRESULT (*windowProcedureGuard)(UINT, LRESULT (*)(void*), void*) = nullptr;

LRESULT CALLBACK childWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure(childWindowMap(), false, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK parentWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return procedure(parentWindowMap(), true, hwnd, message, wParam, lParam);
}

bool createNativeWindow(GWindow* window, const void* className, const char* title, u32 style, u32 exStyle,
                        HWND parent, i32 x, i32 y, i32 width, i32 height) {
    if (!className) return false;
    // A window made again after its end (a dialog shown twice) heads its own chain again and is no
    // longer marked destroyed.
    GLifeRecord* record = window->item()->lifeRecord();
    // A record that already has an owner is still linked in its chain and must not be inserted
    // twice.
    if (!record->owner) ListenerChain::insertAtHead(record->watchers, record);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A creation that fails after WM_NCCREATE ends the window at once; the object must outlive it,
    // since the caller still holds it (and owns it when the answer is false).
    const u32 deleteOnFinal = window->flags & WindowDeleteOnFinal;
    window->flags &= ~WindowDeleteOnFinal;
    HWND hwnd;
    // The mode also decides whether className is read as char or wchar_t text, so the caller must
    // pass a class name or atom that fits it.
    if (ansiMode & AnsiCreation) {
        // Set before the call, because defaultProcessing reads the flag for messages sent during
        // creation.
        window->flags |= WindowAnsi;
        hwnd = CreateWindowExA(exStyle, static_cast<const char*>(className), title ? title : "", style, x, y, width,
                               height, parent, nullptr, instance, window);
    } else {
        WideString wide = toWide(title ? title : "");
        hwnd = CreateWindowExW(exStyle, static_cast<const wchar_t*>(className), wide.c_str(), style, x, y, width,
                               height, parent, nullptr, instance, window);
    }
    applyAnsiOneShot();
    window->hwnd = hwnd;
    // Only success restores the delete flag. If creation fails after WM_NCCREATE, WM_NCDESTROY
    // marks the object destroyed without deleting it, hwnd becomes null and the caller gets false.
    if (hwnd) window->flags = (window->flags & ~WindowDestroyed) | deleteOnFinal;
    return hwnd != nullptr;
}

bool createChildHandle(GChildWindow* window, const void* className, u32 style, u32 exStyle) {
    GWindow* owner = window->ownerWindow();
    // For a WS_CHILD window the system reads these defaults as zero, so it starts without size and
    // has to be placed afterwards.
    if (!createNativeWindow(window, className, nullptr, style, exStyle, owner ? owner->hwnd : nullptr,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT))
        return false;
    // The cell follows the window's own visibility; a shown one joins an open layout transaction.
    if (style & WS_VISIBLE) {
        window->cellFlags |= CellVisible;
        if (layoutTransactionDepth > 0) recordInLayoutTransaction(window);
    } else {
        window->cellFlags &= ~CellVisible;
    }
    return true;
}

bool createUserWindow(GChildWindow* window, u32 style, u32 exStyle) {
    return createChildHandle(window, registerUserClass(), style, exStyle);
}

bool createTopLevelWindow(GParentWindow* window, u32 style, u32 exStyle, const char* title) {
    GWindow* owner = window->ownerWindow();
    // WS_VISIBLE is held back until the window has been counted, so handlers run by ShowWindow
    // find a finished handle and the raised mainWindowCount.
    if (!createNativeWindow(window, registerParentClass(), title, style & ~WS_VISIBLE, exStyle,
                            owner ? owner->hwnd : nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT))
        return false;
    if (window->countsAsMainWindow()) {
        window->countedAsMain = true;
        ++mainWindowCount;
    }
    if (style & WS_VISIBLE) ShowWindow(window->hwnd, SW_SHOWNORMAL);
    return true;
}
