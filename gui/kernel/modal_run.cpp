/*
 * Runs dialogs modally over a stack of ModalScope objects. showModal moves the call to the
 * interface thread, places the dialog and calls runModal, which opens a scope, watches the
 * dialog's window and pumps messageLoop until a local flag turns true. The dialog reaches that
 * flag through modalDone, and the watcher sets it when the window is destroyed. Scopes hold life
 * records beside the window handles, so a dialog or owner that died during the run reads as null.
 * The scope stack is a plain global without a lock, so scopes belong on the interface thread.
 */
#include "gui/kernel/modal_run.h"

#include "core/task_queue.h"
#include "gui/kernel/application.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/error_queue.h"
#include "gui/kernel/ui_thread.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"

namespace {
ModalScope* g_top = nullptr;
const ModalEvent* g_delivering = nullptr;

// Takes a reference on the window's life record, to be given back with drop. The record can then
// be asked about the window after the window itself is gone.
GLifeRecord* hold(GWindow* window) {
    if (!window) return nullptr;
    GLifeRecord* record = window->item()->lifeRecord();
    if (record) record->addRef();
    return record;
}

void drop(GLifeRecord*& record) {
    if (record) record->release();
    record = nullptr;
}

GWindow* liveWindow(GLifeRecord* record) {
    if (!record || !record->object) return nullptr;
    GParentWindow* parent = record->object->asParentWindow();
    if (parent) return parent;
    return record->object->asChildWindow();
}

GDialog* asDialog(GWindow* window) {
    return window && window->isKindOf(TypeDialog) ? static_cast<GDialog*>(window) : nullptr;
}

template <class F>
void forEachTopLevel(F f) {
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GParentWindow* window = parentWindowFromHandle(h)) f(window);
}

// The event lives in this frame, and g_delivering points at it only during the notify. Restore
// puts the outer event back even when a listener throws, so a modal state begun inside a listener
// leaves isModalEvent right for the outer delivery.
void tellListeners(ModalScope* scope, bool begin) {
    GApplication* app = application();
    if (!app) return;
    ModalEvent event{scope, begin};
    const ModalEvent* outer = g_delivering;
    g_delivering = &event;
    struct Restore {
        const ModalEvent* outer;
        ~Restore() { g_delivering = outer; }
    } restore{outer};
    ListenerChain::notify(app->eventList, &event);
}

// An empty thread message, so that a loop sleeping until the next message wakes and can look at
// its done flag.
void wakeUiThread() { PostThreadMessageA(uiThreadId(), 0, 0, 0); }

// Watches the dialog of a run: the end of its window ends the run.
class ModalWatcher : public GItemBase {
public:
    explicit ModalWatcher(GDialog* dialog) : dialog(dialog) { attachWatcher(dialog, this); }
    ~ModalWatcher() override { detachWatcher(this); }
    bool handleMessage(u32 message, uintptr_t, intptr_t, intptr_t*) override {
        if (message == WM_DESTROY) {
            // The flag is set before the pointer to it is cleared. Answering false lets the
            // message go on to its other handlers.
            if (dialog->modalDone) *dialog->modalDone = true;
            dialog->modalDone = nullptr;
            wakeUiThread();
        }
        return false;
    }
    GDialog* dialog;
};
}  // namespace

ModalScope::ModalScope(GWindow* owner, GDialog* dialog) {
    // Queued errors come first, before any window is disabled (their own scopes flush nothing).
    showPendingErrorBoxes();
    // The windows to disable, listed before anything changes.
    if (GDialog* ownerBox = asDialog(owner)) {
        // With a dialog as owner only that dialog is disabled; otherwise it is each toolkit
        // top-level window except the one being run.
        disabled.push_back(ownerBox->hwnd);
    } else {
        forEachTopLevel([&](GParentWindow* window) {
            if (window != static_cast<GWindow*>(dialog)) disabled.push_back(window->hwnd);
        });
    }
    ownerRecord = hold(owner);
    dialogRecord = hold(dialog);
    below = g_top;
    if (g_top) g_top->above = this;
    g_top = this;
    // Kept: those that were enabled (EnableWindow answers 0 for them).
    size_t kept = 0;
    // Compacts the list in place: of three windows whose second was already disabled, the first
    // and third stay and kept ends at 2. The destructor therefore never enables a window that an
    // outer scope had disabled.
    for (HWND window : disabled)
        if (!EnableWindow(window, FALSE)) disabled[kept++] = window;
    disabled.resize(kept);
    tellListeners(this, true);
}

ModalScope::~ModalScope() {
    // Listeners hear of the end while the windows are still disabled and the scope is still
    // linked.
    callGuarded(nullptr, [&] { tellListeners(this, false); });
    // What the scope disabled and still lives; what scopes below it disabled stays so.
    for (HWND window : disabled)
        if (parentWindowFromHandle(window)) EnableWindow(window, TRUE);
    drop(dialogRecord);
    drop(ownerRecord);
    // Unlinks from any position, so a scope need not be the innermost one when it ends.
    if (below) below->above = above;
    if (above)
        above->below = below;
    else
        g_top = below;
}

GDialog* ModalScope::dialog() const { return asDialog(liveWindow(dialogRecord)); }

GDialog* ModalScope::ownerDialog() {
    if (GDialog* box = dialog()) return box;
    return asDialog(liveWindow(ownerRecord));
}

HWND ModalScope::recordedOrOwner() {
    if (recordedCount) return recorded[0];
    GDialog* owner = asDialog(liveWindow(ownerRecord));
    return owner ? owner->hwnd : nullptr;
}

void ModalScope::recordWindow(HWND window) {
    // Windows after the eighth are not recorded; recordedOrOwner reads just the first.
    if (recordedCount < sizeof recorded / sizeof recorded[0]) recorded[recordedCount++] = window;
}

ModalScope* topModalScope() { return g_top; }

bool isModalEvent(const void* event) { return event && event == g_delivering; }
void postModalEvent(ModalScope* scope) {
    showPendingErrorBoxes();
    tellListeners(scope, true);
}

GDialog* pendingModalDialog() {
    // Passes over scopes without a dialog, such as those of platform dialogs, and scopes whose
    // dialog has died.
    for (ModalScope* scope = g_top; scope; scope = scope->below)
        if (GDialog* box = scope->dialog()) return box;
    return nullptr;
}

i32 runModal(GDialog* dialog) {
    bool anyTopmost = false;
    forEachTopLevel([&](GParentWindow* window) {
        if (GetWindowLongA(window->hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) anyTopmost = true;
    });
    SetWindowPos(dialog->hwnd, anyTopmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // The other windows are disabled here, before the dialog is shown. On the way out the locals
    // end in reverse: modalDone is cleared, the watcher detached, and last the scope enables the
    // windows again.
    ModalScope scope(dialog->ownerWindow(), dialog);
    ModalWatcher watcher(dialog);
    bool done = false;
    LifeGuard alive(dialog->lifeRecord());
    struct ClearDone {
        GDialog* dialog;
        LifeGuard& alive;
        ~ClearDone() {
            // The flag is a local of this call, so a dialog that lives on must not keep its
            // address.
            if (alive.alive()) dialog->modalDone = nullptr;
        }
    } clear{dialog, alive};
    dialog->modalDone = &done;
    ShowWindow(dialog->hwnd, SW_SHOW);
    SetActiveWindow(dialog->hwnd);
    messageLoop(&done);
    return dialog->result;
}

namespace {
// Repeats the showModal call on the interface thread. It points at the caller's rectangle and
// result, which hold because the caller waits in callAndWait.
class ShowModalRequest : public CrossThreadRequest {
public:
    ShowModalRequest(GDialog* dialog, RECT* rect, i32 placement, i32* result)
        : dialog(dialog), rect(rect), placement(placement), result(result) {}
    void run() override { *result = showModal(dialog, rect, placement); }
    GDialog* dialog;
    RECT* rect;
    i32 placement;
    i32* result;
};
}  // namespace

i32 showModal(GDialog* dialog, RECT* rect, i32 placement) {
    if (!isUiThread()) {
        i32 result = -1;
        if (!callAndWait(new ShowModalRequest(dialog, rect, placement, &result))) return -1;
        return result;
    }
    // A rectangle from (100, 50) to (500, 350) gives a window of 400 by 300 at (100, 50).
    if (rect && !IsRectEmpty(rect))
        MoveWindow(dialog->hwnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    else
        placeOnMonitor(dialog, placement, placement);
    i32 result = runModal(dialog);
    // When the window was destroyed during the run, the rectangle keeps the values it came with.
    if (rect && dialog->hwnd && IsWindow(dialog->hwnd)) GetWindowRect(dialog->hwnd, rect);
    return result;
}

i32 placeWindowAuto(GDialog* dialog, i32 placement) {
    // An empty rectangle selects the placeOnMonitor branch; the final position written into it is
    // dropped.
    RECT empty{};
    return showModal(dialog, &empty, placement);
}
