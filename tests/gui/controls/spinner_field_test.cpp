// Spinner fields in a dialog: the composite's geometry, range checks through the dialog's field
// list (message, focus, nothing written on a failure), the kinds' commits, and Up and Down typed
// in the edit line.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "gui/controls/edit_line.h"
#include "gui/controls/spinner.h"
#include "gui/controls/spinner_field.h"
#include "gui/input/input_event.h"
#include "gui/input/input_routing.h"
#include "gui/kernel/message_box.h"
#include "tests/gui/value_fixture.h"

using namespace valuefix;

namespace {
// The sink is a plain function pointer with no place for context, so the texts land in a global.
std::vector<std::string> g_boxes;
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    g_boxes.push_back(text);
    return 0;
}

// Clearing on construction lets each test count from box 0, and the destructor removes the sink
// even when an ASSERT leaves the test early.
struct BoxSink {
    BoxSink() {
        g_boxes.clear();
        setMessageBoxSink(recordBox);
    }
    ~BoxSink() { setMessageBoxSink(nullptr); }
};

// The builder gets the dialog's own field list here, the same list that the tests pass to
// validate.
struct FieldFixture : Fixture {
    BoxSink sink;
    FieldFixture() : Fixture(300, 160) { builder.fieldList = &dialog->fields; }
};

TEST(SpinnerField, ARangeFailureKeepsTheDialogOpenAndFocusesTheEditLine) {
    FieldFixture f;
    i32 count = 4, other = 2;
    GSpinnerField* field = addSpinnerField(f.builder, 1, 10, "99_", &count);
    GSpinnerField* second = addSpinnerField(f.builder, 0, 5, "9", &other);
    Fixture::place(field->edit, {10, 10, 60, 30});
    Fixture::place(second->edit, {10, 40, 60, 60});
    EXPECT_STREQ("4", field->edit->text());

    field->edit->setText("11");
    // The second field holds a good value on purpose. Its variable must stay at 2 because the
    // first field fails, so one failure holds back the whole list.
    second->edit->setText("3");
    EXPECT_FALSE(f.dialog->validate(&f.dialog->fields));
    ASSERT_EQ(1u, g_boxes.size());
    // The spaces around the 1 keep this search from being satisfied by the 10 that is also in the
    // message.
    EXPECT_NE(std::string::npos, g_boxes[0].find(" 1 ")) << g_boxes[0];
    EXPECT_NE(std::string::npos, g_boxes[0].find(" 10")) << g_boxes[0];
    EXPECT_EQ(field->edit, f.dialog->focusChild);
    EXPECT_EQ(4, count);
    EXPECT_EQ(2, other);

    // Text that is no number fails the same way.
    field->edit->setText("x");
    EXPECT_FALSE(f.dialog->validate(&f.dialog->fields));
    EXPECT_EQ(2u, g_boxes.size());

    // 10 is the upper limit itself, so the range includes its ends. Both fields now commit, among
    // them the 3 that was held back before.
    field->edit->setText("10");
    EXPECT_TRUE(f.dialog->validate(&f.dialog->fields));
    EXPECT_EQ(10, count);
    EXPECT_EQ(3, other);
    EXPECT_EQ(2u, g_boxes.size());
}

TEST(SpinnerField, EveryKindCommitsItsOwnType) {
    FieldFixture f;
    i32 whole = 0;
    u32 count = 7, ms = 1000;
    double ratio = 0.5;
    GSpinnerField* a = addSpinnerField(f.builder, -5, 5, "-9", &whole);
    // The upper limit does not fit an i32, so this field shows that the unsigned kind keeps the
    // full 32-bit range.
    GSpinnerField* b = addSpinnerField2(f.builder, "4294967295", nullptr, 0, 0xFFFFFFFFu, &count);
    GSpinnerField* c = addSpinnerFieldDouble(f.builder, 0, 1, "0.000", &ratio);
    GSpinnerField* d = addTimeField(f.builder, &ms, 0, 3600000);
    EXPECT_STREQ("0", a->edit->text());
    EXPECT_STREQ("7", b->edit->text());
    EXPECT_STREQ("0.5", c->edit->text());
    EXPECT_STREQ("1.000", d->edit->text());
    EXPECT_STREQ("888:88.888_", d->edit->sample.c_str());
    a->edit->setText("-5");
    b->edit->setText("4294967295");
    c->edit->setText("0.125");
    // One minute, five seconds and 250 ms are 60000 + 5000 + 250 = 65250 ms.
    d->edit->setText("1:05.250");
    EXPECT_TRUE(f.dialog->validate(&f.dialog->fields));
    EXPECT_EQ(-5, whole);
    EXPECT_EQ(0xFFFFFFFFu, count);
    EXPECT_EQ(0.125, ratio);
    EXPECT_EQ(65250u, ms);

    // The time range names both limits as times.
    d->edit->setText("60:00.001");
    EXPECT_FALSE(f.dialog->validate(&f.dialog->fields));
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_NE(std::string::npos, g_boxes[0].find("0.000")) << g_boxes[0];
    EXPECT_NE(std::string::npos, g_boxes[0].find("60:00.000")) << g_boxes[0];
}

TEST(SpinnerField, TheArrowColumnIsElevenPixelsBesideTheEditLine) {
    FieldFixture f;
    i32 v = 0;
    GSpinnerField* field = addSpinnerField(f.builder, 0, 99, "99", &v);
    i32 ew = -1, eh = 0, w = -1, h = 0;
    field->edit->getPreferredSize(&ew, &eh);
    field->getPreferredSize(&w, &h);
    EXPECT_EQ(ew + 11, w);
    // The height follows the edit line but does not fall below 20 pixels.
    EXPECT_EQ(eh > 20 ? eh : 20, h);

    // The field is 70 wide, so the edit line gets 70 - 11 = 59. The window rectangles are in
    // screen coordinates, which is why only differences and shared edges are compared.
    field->setRect({10, 10, 80, 34});
    RECT e, a;
    GetWindowRect(field->edit->hwnd, &e);
    GetWindowRect(field->arrows->hwnd, &a);
    EXPECT_EQ(59, e.right - e.left);
    EXPECT_EQ(11, a.right - a.left);
    EXPECT_EQ(e.right, a.left);
    EXPECT_EQ(24, a.bottom - a.top);

    // Narrower than the arrows: the edit line gets nothing.
    field->setRect({10, 10, 18, 34});
    // Only 8 pixels are available here. The arrows take them all, from 10 to 18, and the edit line
    // ends up with width 0 at the left edge instead of a negative width.
    EXPECT_EQ(10, field->edit->rect.right);
    EXPECT_EQ(10, field->edit->rect.left);
    EXPECT_EQ(10, field->arrows->rect.left);
    EXPECT_EQ(18, field->arrows->rect.right);
}

TEST(SpinnerField, UpAndDownInTheEditLineStep) {
    FieldFixture f;
    i32 v = 47;
    GSpinnerField* field = addSpinnerField(f.builder, 0, 99, "99", &v);
    Fixture::place(field->edit, {10, 10, 60, 30});
    Fixture::place(field->arrows, {60, 10, 71, 30});
    // The caret sits behind the 4, so the tens are stepped. The digit below is cleared first: 47
    // counts as 40 and goes up to 50, then down to 40.
    SendMessageA(field->edit->hwnd, EM_SETSEL, 1, 1);
    GInputEvent up = GInputEvent::keyDown(VK_UP);
    up.target = field->edit;
    EXPECT_TRUE(routeKeyEvent(&up));
    EXPECT_STREQ("50", field->edit->text());
    GInputEvent down = GInputEvent::keyDown(VK_DOWN);
    down.target = field->edit;
    EXPECT_TRUE(routeKeyEvent(&down));
    EXPECT_STREQ("40", field->edit->text());
    // Right stays with the edit line.
    GInputEvent right = GInputEvent::keyDown(VK_RIGHT);
    right.target = field->edit;
    // A false result means the key was not consumed, and the text must be untouched.
    EXPECT_FALSE(routeKeyEvent(&right));
    EXPECT_STREQ("40", field->edit->text());
    // The arrows press through the field's stepper.
    SendMessageA(field->arrows->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 15));
    SendMessageA(field->arrows->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 15));
    EXPECT_STREQ("30", field->edit->text());
}

TEST(SpinnerField, KeysFromTheLoopReachTheFilterAndTheArrows) {
    FieldFixture f;
    i32 v = 47;
    GSpinnerField* field = addSpinnerField(f.builder, 0, 99, "99", &v);
    Fixture::place(field->edit, {10, 10, 60, 30});
    Fixture::place(field->arrows, {60, 10, 71, 30});
    SetForegroundWindow(f.dialog->hwnd);
    field->edit->setFocusSafe();
    // The focus is waited for while messages are pumped, because the keys posted below are meant
    // for the focused edit line.
    ASSERT_TRUE(pumpUntil([&] { return GetFocus() == field->edit->hwnd; }));
    // With the caret behind the last digit the ones are stepped, so Down gives 46 here and not 30.
    SendMessageA(field->edit->hwnd, EM_SETSEL, 2, 2);
    // Down passes the edit line's filter and steps; a digit stays with the native edit.
    PostMessageA(field->edit->hwnd, WM_KEYDOWN, VK_DOWN, 0x00500001);
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->edit->text()) == "46"; }));
    PostMessageA(field->edit->hwnd, WM_KEYDOWN, '3', 0x00040001);
    PostMessageA(field->edit->hwnd, WM_CHAR, '3', 0x00040001);
    // 463 lies above the field's maximum of 99. Typing is not held to the range; that check
    // belongs to validate.
    EXPECT_TRUE(pumpUntil([&] { return std::string(field->edit->text()) == "463"; }));
    // Clearing the style bit directly hides the window without the WM_SHOWWINDOW message that
    // ShowWindow would send.
    SetWindowLongA(f.dialog->hwnd, GWL_STYLE, GetWindowLongA(f.dialog->hwnd, GWL_STYLE) & ~WS_VISIBLE);
}

}  // namespace

// A field focused while its line is narrow shows its whole text from the start once the line is wide.
TEST(SpinnerField, ALineScrolledWhileNarrowShowsItsStartOnceWide) {
    FieldFixture f;
    double value = 12345.678;
    GSpinnerField* field = addSpinnerFieldDouble(f.builder, 0, 100000, "888888.888", &value);
    Fixture::place(field->edit, {10, 10, 14, 30});
    // Focused while narrow: all selected, the caret at the end.
    SetFocus(field->edit->hwnd);
    SendMessageA(field->edit->hwnd, EM_SETSEL, 0, -1);
    Fixture::place(field->edit, {10, 10, 150, 30});
    const LRESULT first = SendMessageA(field->edit->hwnd, EM_POSFROMCHAR, 0, 0);
    // The position is relative to the edit line and turns negative when the character is scrolled
    // out to the left. LOWORD is unsigned, so the cast to short is needed to see that.
    EXPECT_GE((short)LOWORD(first), 0);
    EXPECT_LT((short)LOWORD(first), 10);
}
