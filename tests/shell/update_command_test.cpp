// The main window's update command: the dialog over the program's update check step, a real check
// against a server on 127.0.0.1 started by the button, its log drawn in the dialog.
#include <windows.h>

#include "core/paths.h"
#include "gui/controls/button.h"
#include "gui/controls/multi_label.h"
#include "setup/update_dialog.h"
#include "setup/update_step.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/setup/http_test_server.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {
// Dark pixels (text) in the window's client area, read from the screen.
int darkPixels(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    int dark = 0;
    // Every second row is enough for a comparison. A pixel is dark when its three channels add up
    // to less than 200: RGB(60, 60, 60) gives 180 and counts, RGB(70, 70, 70) gives 210 and does
    // not.
    for (int y = 0; y < r.bottom; y += 2)
        for (int x = 0; x < r.right; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            if (c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
        }
    ReleaseDC(window, dc);
    return dark;
}
}  // namespace

TEST_F(MainWindowTest, TheUpdateCommandOpensTheDialogAndItsButtonChecks) {
    // A proxy set in the environment could draw the request away from the test server on
    // 127.0.0.1.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy"}) SetEnvironmentVariableA(name, nullptr);
    HttpTestServer server;
    TempDir& dir = tempDir();
    setVersionText("0.1.9");
    // The "$v" in the address template below becomes 0.1.9, which leads to this file. Its first
    // line is the version offered, equal to the program's own, so the check must end with "not
    // newer".
    server.setFile("/ravo/updates/ver_0.1.9.txt", "0.1.9\r\nhttp://127.0.0.1/x.exe\r\n");
    UpdateCheckStep step;
    std::string state = dir.file("updates.ini");
    step.statePath = state.c_str();
    ASSERT_TRUE(step.start(nullptr, false));
    ASSERT_EQ(step.checker, updateChecker());
    UpdateChecker& checker = *step.checker;
    // The worker is stopped before the checker's fields are changed, so it cannot read them half
    // set.
    checker.stopWorker();
    checker.addressTemplates = {server.url("/ravo/updates/ver_$v.txt")};
    checker.workFolder = dir.path().c_str();
    checker.firstCheckPending = 0;
    checker.setMode(0);
    {
        std::lock_guard<std::recursive_mutex> hold(checker.log.logLock);
        checker.log.entries.clear();
    }

    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    int blankLog = -1, writtenLog = -1;
    std::string logText;
    bool shown = false;
    // Runs while the dialog is open and fills the locals above by reference, so they must outlive
    // the script.
    ModalScript script(TypeUpdateDialog, {[&](GDialog& d) {
                                              shown = true;
                                              UpdateDialog& u = static_cast<UpdateDialog&>(d);
                                              // Paints what is pending, so that the pixels counted
                                              // are those of the label before any check.
                                              UpdateWindow(d.hwnd);
                                              blankLog = darkPixels(u.logLabel->hwnd);
                                              ModalScript::click(d, UpdateCheckCommand);
                                              std::string wanted = "is not newer";
                                              // The result is not tested here: after a timeout the
                                              // dialog is still closed by the post below, and the
                                              // checks on logText fail instead.
                                              pumpUntil(
                                                  [&] {
                                                      logText = u.logLabel->text.c_str();
                                                      return logText.find(wanted) != std::string::npos;
                                                  });
                                              UpdateWindow(d.hwnd);
                                              writtenLog = darkPixels(u.logLabel->hwnd);
                                              ModalScript::post(d, 2);
                                          }});
    command(w, 623);
    // shown keeps the wait from ending before the dialog has opened at all, when openUpdateDialog
    // is still null.
    ASSERT_TRUE(pumpUntil([&] { return shown && !openUpdateDialog; }));
    EXPECT_EQ(1, script.runs);
    // The server's version was read and found not newer; the log was drawn.
    EXPECT_NE(std::string::npos, logText.find("/ravo/updates/ver_0.1.9.txt")) << logText;
    EXPECT_NE(std::string::npos, logText.find("Version 0.1.9 on the server is not newer than 0.1.9")) << logText;
    // The margin of 20 keeps a few stray pixels from passing for drawn text.
    EXPECT_GT(writtenLog, blankLog + 20);
    step.onQuit();
    EXPECT_EQ(nullptr, updateChecker());
    EXPECT_TRUE(pathIsFile(state.c_str()));
}
