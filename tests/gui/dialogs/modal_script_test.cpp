// The modal script's limit on a dialog that its steps leave open, on a real message box: an end that
// comes late, as on a slow machine, is waited for; a dialog that nothing ends fails at the limit.
#include "tests/gui/dialogs/modal_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "gui/dialogs/message_box_window.h"
#include "gui/kernel/message_box.h"
#include "tests/gui/box_recorder.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/wait_limit.h"

namespace {
// Boxes run modally for real for the scope.
struct RealBoxes {
    RealBoxes() { setMessageBoxRunner(nullptr); }
    ~RealBoxes() { setMessageBoxRunner(recordMessageBox); }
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
