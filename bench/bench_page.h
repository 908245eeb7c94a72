#pragma once
// A page of the program in a shown top-level window of its own (a dialog frame), with an application
// set and every message box answered by a sink for the frame's life: made with the page at the
// frame's size; its end hides and destroys the window, which deletes the page.
#include <windows.h>

#include "gui/kernel/application.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"

struct BenchApplication {
    explicit BenchApplication(MessageBoxSink answer) {
        setApplication(&app);
        setMessageBoxSink(answer);
    }
    ~BenchApplication() {
        setMessageBoxSink(nullptr);
        setApplication(nullptr);
    }
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;
    GApplication app;
};

template <class Page>
struct BenchPageFrame {
    BenchPageFrame(const char* help, i32 width, i32 height, MessageBoxSink answer) : running(answer), owner(nullptr, help) {
        createTopLevelWindow(&owner, WS_POPUP | WS_CLIPCHILDREN, 0, "");
        SetWindowPos(owner.hwnd, HWND_TOP, 0, 0, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        page = new Page(&owner);
        owner.setContent(page);
        page->setRect(RECT{0, 0, width, height});
    }
    ~BenchPageFrame() {
        SetWindowLongA(owner.hwnd, GWL_STYLE, GetWindowLongA(owner.hwnd, GWL_STYLE) & ~WS_VISIBLE);
        DestroyWindow(owner.hwnd);
    }
    BenchPageFrame(const BenchPageFrame&) = delete;
    BenchPageFrame& operator=(const BenchPageFrame&) = delete;

    BenchApplication running;
    GDialog owner;
    Page* page = nullptr;
};
