#pragma once
// The main window tests' fixture: the program's actions, kinds and pages, real main windows made
// by the program's factory, all of them gone at the end, and folders that outlive them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/action_pictures.h"
#include "app/child_windows.h"
#include "app/program_actions.h"
#include "app/window_kinds.h"
#include "shell/analyzer_page.h"
#include "shell/converter_page.h"
#include "shell/editor_page.h"
#include "shell/device_pages.h"
#include "shell/program_window.h"
#include "shell/welcome_page.h"
#include "tests/gui/gui_fixture.h"
#include "tests/shell/menu_keys.h"
#include "tests/support/test_support.h"

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)programActionCount();
        (void)programWindowKind(KindDefault);
        installProgramPageFactory();
        registerWelcomePage();
        registerAnalyzerPage();
        registerEditorPage();
        registerDevicePages();
        registerConverterPage();
        assignActionPictures();
        // Wherever an earlier test left the pointer, each test starts with it off its windows.
        parkPointer();
        before = objectWindowCount;
    }
    void TearDown() override {
        std::vector<HWND> open;
        for (GParentWindow* w : GAppWindow::windowListOrder()) open.push_back(w->hwnd);
        for (HWND h : open) destroyHidden(h);
        EXPECT_EQ(before, objectWindowCount);
        // The windows' ends took every page with them (a page left behind points at freed windows).
        EXPECT_EQ(nullptr, firstPlacer());
    }
    ProgramWindow* make(i32 kind) {
        ProgramWindow* w = createObjectWindow(TypeTabbedPlacer, kind, nullptr, 2);
        if (w) SetWindowPos(w->hwnd, HWND_TOPMOST, 0, 0, 900, 640, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        return w;
    }
    // Posts the command and runs the loop until it has been taken.
    void command(ProgramWindow* w, u32 id) {
        PostMessageA(w->hwnd, WM_COMMAND, id, 0);
        bool seen = false;
        PostMessageA(w->hwnd, WM_NULL, 0, 0);
        pumpUntil([&] {
            MSG m;
            seen = !PeekMessageA(&m, w->hwnd, 0, 0, PM_NOREMOVE);
            return seen;
        });
    }
    u32 kindOfCurrent(ProgramWindow* w) {
        GPlacer* page = w->currentPage();
        return page ? page->windowKind() : 0;
    }
    // Runs a tab command; the page it shows once settled, or null when the page is not of the kind.
    GPlacer* openTab(ProgramWindow* w, u32 id, u32 kind) {
        command(w, id);
        if (kindOfCurrent(w) != kind) return nullptr;
        pumpUntil([] { return false; }, 50);
        return w->currentPage();
    }
    // A fresh folder of the test's own, removed after TearDown has closed the windows that hold its
    // files open (a folder of the test's body would go before them).
    TempDir& tempDir() { return *folders.emplace_back(std::make_unique<TempDir>()); }
    TestApplication app;
    u32 before = 0;

private:
    std::vector<std::unique_ptr<TempDir>> folders;
};
