#pragma once
// GObjectWindow: the program's main window with a content placer and a window number. Its keys,
// state queries and dynamic menus go to the placer first, and its close asks the placer's pages.
// Made by the program's window factory; deletes itself with its native window; owns its placer
// through its content.
#include "gui/frame/app_window.h"
#include "gui/kernel/timers.h"

class GPlacer;

class GObjectWindow : public GAppWindow {
public:
    explicit GObjectWindow(GWindow* owner = nullptr);
    ~GObjectWindow() override;

    bool isKindOf(u32 id) const override { return id == TypeObjectWindow || GAppWindow::isKindOf(id); }
    const char* className() const override { return "GObjectWindow"; }
    u32 typeId() const override { return TypeObjectWindow; }

    void onDestroy() override;
    // The placer's close state: 0 when every page may close, 1 at the first page whose question
    // was cancelled (or whose save failed), 2 while a page's job runs. A close box or command that
    // waits for a job is tried again every 250 ms (a quit tries itself).
    i32 queryClose() override;
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override;
    void onTimer(TimerRecord* record) override;
    bool onActivate() override;
    bool onDeactivate() override;
    // u32 window number, the placer's three blocks, then the placement.
    void savePlacement(GBag& bag) override;
    // A content that cannot be restored is reported (a damaged one quietly): the placement holds.
    void restorePlacement(GBag& bag, bool show) override;
    // Rebuilds the content from the placer's blocks (inside one layout transaction).
    virtual void restoreContent(GBag* /*blocks*/) {}
    GString windowTitle() override;
    void fillDynamicMenu(u32 actionId, HMENU menu) override;

    i32 handleKey(GInputEvent* event) override;
    bool answerStateQuery(u32 kind, GStateQuery* query) override;
    bool onControlNotify(void* notification) override;

    // Makes the placer the window's content.
    void setPlacer(GPlacer* placer);
    // Whether a close that waits for a job is to be tried again.
    bool closeRetryPending() const { return closeRetry.id != 0; }

    GPlacer* placer = nullptr;
    u32 windowNumber = 0;

private:
    bool countedAsObject = true;
    TimerRecord closeRetry;
};

// The page showing the file, brought forward; else a new main window from the factory, for the
// caller to attach the page to. Null when the factory makes none.
GObjectWindow* findOrMakeDocumentWindow(const char* path, GAppWindow* (*factory)(i32 typeId));
