/*
 * Runs a top-level window around one placer, which is offered menus, state queries and keys from
 * outside it before the base class. Closing takes several steps: handleMessage notes which window
 * handles WM_CLOSE, queryClose asks the pages, and while a job runs a timer is started whose
 * onTimer posts WM_CLOSE again. onDestroy takes the placer apart before it calls the base class.
 * savePlacement and restorePlacement must keep the same order of fields. findOrMakeDocumentWindow
 * searches the open windows for a file before it makes a new one.
 */
#include "gui/frame/object_window.h"

#include "core/exceptions.h"
#include "core/window_map.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/placer.h"
#include "gui/input/input_event.h"
#include "gui/kernel/application.h"
#include "gui/kernel/child_window.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_transaction.h"

// Tool bars mark themselves with this kind.
enum : u32 { TypeToolBarKind = 41 };
// Notifications of the placer: the tool bars changed, the title changed.
enum : u32 { PlacerToolBarsChanged = 7, PlacerTitleChanged = 8 };

namespace {
// The window whose WM_CLOSE is being handled.
GObjectWindow* closing = nullptr;
}  // namespace

GObjectWindow::GObjectWindow(GWindow* owner) : GAppWindow(owner) { ++objectWindowCount; }

GObjectWindow::~GObjectWindow() {
    removeTimer(&closeRetry);
    // The count is lowered once: here when the native window never ended through onDestroy.
    if (countedAsObject) --objectWindowCount;
}

// Besides asking, this arms the retry, but only for answer 2 and only while this window is
// handling WM_CLOSE. A query made from elsewhere starts no timer.
i32 GObjectWindow::queryClose() {
    i32 answer = askPagesToClose(placer);
    GApplication* app = application();
    // A quit asks again itself.
    if (app && app->quitting)
        removeTimer(&closeRetry);
    else if (answer == 2 && closing == this)
        addTimer(&closeRetry, 250, this, nullptr);
    return answer;
}

bool GObjectWindow::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    if (message != WM_CLOSE) return GAppWindow::handleMessage(message, wParam, lParam, result);
    // The window may be gone when the handling returns.
    struct Scope {
        // Keeps the previous value, so that a close handled inside another window's close gives
        // the outer one back. The destructor uses only this local and the static, never the
        // window.
        GObjectWindow* outer = closing;
        ~Scope() { closing = outer; }
    } scope;
    closing = this;
    return GAppWindow::handleMessage(message, wParam, lParam, result);
}

void GObjectWindow::onTimer(TimerRecord* record) {
    if (record != &closeRetry) return GAppWindow::onTimer(record);
    // The timer fires once; if the job still runs, queryClose arms it again. The close is posted,
    // not sent, so it is handled from the message loop after this call returns.
    removeTimer(&closeRetry);
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

void GObjectWindow::setPlacer(GPlacer* newPlacer) {
    placer = newPlacer;
    setContent(newPlacer);
}

void GObjectWindow::onDestroy() {
    removeTimer(&closeRetry);
    if (placer) {
        placer->deactivatePage();
        GApplication* app = application();
        // During a quit the page is only deactivated and detached here.
        if (!app || !app->quitting) placer->closePage();
        // Before the child windows end: a page's document may still talk to its views.
        placer->detach();
    }
    GAppWindow::onDestroy();
    if (countedAsObject) --objectWindowCount;
    // Keeps the destructor from lowering the count a second time.
    countedAsObject = false;
}

bool GObjectWindow::onActivate() {
    if (placer) placer->activatePage();
    relayoutPending = true;
    return GAppWindow::onActivate();
}

bool GObjectWindow::onDeactivate() {
    if (placer) placer->deactivatePage();
    return GAppWindow::onDeactivate();
}

void GObjectWindow::savePlacement(GBag& bag) {
    bagWriteU32(bag, windowNumber);
    if (placer) {
        placer->saveState(bag);
    } else {
        // Zeros take the place of the placer's three blocks, so that the three block reads in
        // restorePlacement stay in step.
        for (int i = 0; i < 3; ++i) bagWriteU32(bag, 0);
    }
    GAppWindow::savePlacement(bag);
}

void GObjectWindow::restorePlacement(GBag& bag, bool show) {
    // An empty bag has no number to read: windowNumber keeps its value and the base class decides
    // the placement.
    if (bag.size == 0) return GAppWindow::restorePlacement(bag, show);
    bagReadU32(bag, &windowNumber);
    GBag blocks[3];
    // All three blocks are taken off the bag before the content is rebuilt, so the bag stands at
    // the placement even when restoreContent throws halfway.
    for (GBag& block : blocks) bagReadBlock(bag, block);
    // Whatever the content holds, the window comes at its place.
    try {
        // Ends with the try block, so the transaction is over before a failure is reported.
        LayoutTransaction transaction(this);
        restoreContent(blocks);
    } catch (const GBagException&) {
    } catch (...) {
        reportFailure(this, std::current_exception());
    }
    GAppWindow::restorePlacement(bag, show);
}

GString GObjectWindow::windowTitle() { return placer ? placer->caption() : GAppWindow::windowTitle(); }

void GObjectWindow::fillDynamicMenu(u32 actionId, HMENU menu) {
    if (placer && placer->fillDynamicMenu(actionId, menu)) return;
    GAppWindow::fillDynamicMenu(actionId, menu);
}

i32 GObjectWindow::handleKey(GInputEvent* event) {
    GLayoutCell* from = event->target ? event->target->asLayoutCell() : nullptr;
    // The placer is offered only keys whose target lies outside it or has no layout cell. A
    // nonzero answer is returned at once; zero passes the key on to the base class.
    if (placer && !(from && isWithin(from, placer))) {
        if (i32 answer = placer->handleKey(event)) return answer;
    }
    return GAppWindow::handleKey(event);
}

bool GObjectWindow::answerStateQuery(u32 kind, GStateQuery* query) {
    if (placer && placer->answerStateQuery(kind, query)) return true;
    return GAppWindow::answerStateQuery(kind, query);
}

bool GObjectWindow::onControlNotify(void* data) {
    GControlNotification* notification = static_cast<GControlNotification*>(data);
    if (!placer) return GAppWindow::onControlNotify(data);
    // A page's document state that reaches the window (the tabbed placer passes on only the current
    // page's) shows in the title: its file name and modified mark.
    if (notification->source != placer) {
        // A title change from an inner placer still goes on to the base class, unlike the window's
        // own placer's, which ends here.
        GItemBase* source = notification->source;
        if (notification->code == PlacerTitleChanged && source && source->asPlacer()) setText(placer->caption().c_str());
        return GAppWindow::onControlNotify(data);
    }
    if (notification->code == PlacerToolBarsChanged) {
        for (GChildWindow* child = firstChildWindow(this); child; child = nextWindow(child))
            if (child->isKindOf(TypeToolBarKind)) {
                // A tool bar without a container is only repainted.
                if (child->container) child->container->requestRelayout(child);
                InvalidateRect(child->hwnd, nullptr, TRUE);
            }
        return true;
    }
    if (notification->code == PlacerTitleChanged) {
        setText(placer->caption().c_str());
        return true;
    }
    return GAppWindow::onControlNotify(data);
}

GObjectWindow* findOrMakeDocumentWindow(const char* path, GAppWindow* (*factory)(i32 typeId)) {
    GWindowMap::Iterator it(parentWindowMap());
    while (GWindowMapEntry* entry = it.next()) {
        GParentWindow* window = static_cast<GParentWindow*>(static_cast<GWindow*>(entry));
        // The kind is tested before the cast to GObjectWindow below, which relies on it. A
        // destroyed window can still be in the map and is passed over.
        if (!window->isKindOf(TypeObjectWindow) || window->destroyed()) continue;
        GObjectWindow* objectWindow = static_cast<GObjectWindow*>(window);
        if (objectWindow->placer && objectWindow->placer->showFilePage(path)) {
            activateWindow(objectWindow);
            return objectWindow;
        }
    }
    // Without a factory nothing is made and the result is null.
    GAppWindow* made = factory ? factory(TypeObjectWindow) : nullptr;
    return made && made->isKindOf(TypeObjectWindow) ? static_cast<GObjectWindow*>(made) : nullptr;
}
