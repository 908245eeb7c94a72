// The modal script's limit on a dialog that its steps leave open, on a real message box: an end that
// comes late, as on a slow machine, is waited for; a dialog that nothing ends fails at the limit. A
// box that begins inside another's run is answered first, and then the other.
#include "tests/gui/dialogs/modal_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "gui/dialogs/message_box_window.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/wait_limit.h"

namespace {
// Boxes run modally for real for the scope.
struct RealBoxes {
    RealBoxes() { setMessageBoxRunner(nullptr); }
    ~RealBoxes() { setMessageBoxRunner(recordMessageBox); }
};

// Shows a box on its message.
class BoxOpener : public GParentWindow {
public:
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message != WM_USER) return GParentWindow::handleMessage(message, wParam, lParam, result);
        inner = showMessageBox(&mbWarning, nullptr, "The inner box");
        *result = 0;
        return true;
    }
    i32 inner = 0;
};
}  // namespace

// The step asks another thread to end the box 6 s later, as a loaded machine may take that long.
TEST(ModalScript, ADialogEndedLateIsWaitedFor) {
    TestApplication app;
    RealBoxes real;
    std::thread late;
    ModalScript script(TypeMessageBox, {[&](GDialog& d) {
        ModalScript::unmark(d);
        const HWND box = d.hwnd;
        late = std::thread([box] {
            Sleep(6000);
            PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        });
    }});
    EXPECT_EQ(IDCANCEL, showMessageBox(&mbWarning, nullptr, "Overwrite the file?"));
    if (late.joinable()) late.join();
    EXPECT_EQ(1, script.runs);
}

// A box that its steps leave open fails the test when the limit is reached, and ends with -9.
TEST(ModalScript, ADialogLeftOpenFailsAtTheLimit) {
    TestApplication app;
    RealBoxes real;
    StuckWaitOverride shortLimit(300);
    i32 result = 0;
    ModalScript script(TypeMessageBox, {[](GDialog& d) { ModalScript::unmark(d); }});
    EXPECT_NONFATAL_FAILURE(result = showMessageBox(&mbWarning, nullptr, "Overwrite the file?"), "the dialog did not end");
    EXPECT_EQ(-9, result);
    EXPECT_EQ(1, script.runs);
}

// The inner box begins from a message handled in the outer one's run before the outer one's first
// step, as a busy queue puts it: each box is answered, the inner one first, and none waits for the limit.
TEST(ModalScript, ABoxThatBeginsInsideAnotherBeforeItsStepIsAnsweredAndThenTheOther) {
    TestApplication app;
    RealBoxes real;
    BoxOpener* opener = new BoxOpener;
    ASSERT_TRUE(createTopLevelWindow(opener, WS_OVERLAPPEDWINDOW, 0, ""));
    std::vector<std::string> answered;
    ModalScript script(TypeMessageBox, {[&](GDialog& d) {
        answered.push_back(static_cast<GMessageBox&>(d).message.c_str());
        ModalScript::post(d, IDOK);
    }});
    // Posted messages come before the step's timer.
    PostMessageA(opener->hwnd, WM_USER, 0, 0);
    EXPECT_EQ(IDOK, showMessageBox(&mbWarning, nullptr, "The outer box"));
    EXPECT_EQ(IDOK, opener->inner);
    EXPECT_EQ((std::vector<std::string>{"The inner box", "The outer box"}), answered);
    EXPECT_EQ(2, script.runs);
    delete opener;
}
