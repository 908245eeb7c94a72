/*
 * Checks how a dialog's content is stacked into one column, and how the system colour chooser is
 * run for an owner window. The first chooser test installs a fake that copies its input into
 * g_call and answers from g_answer and g_picked, so both are set before each chooseColor. Once the
 * fake is taken out again with setChooseColorFunction(nullptr), the last test opens the real
 * Windows dialog and lets a timer callback end it.
 */
#include "gui/dialogs/single_placer_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

#include "gui/controls/button_row.h"
#include "gui/controls/label.h"
#include "gui/dialogs/choose_color.h"
#include "gui/layout/layout_rows.h"
#include "tests/gui/control_fixture.h"
#include "tests/gui/gui_fixture.h"

namespace {
using controls::Fixture;
using controls::Patch;

// What the chooser was called with, and what it answers.
struct ChooserCall {
    // A copy taken on entry, so the checks see the fields as chooseColor filled them, before the
    // fake writes rgbResult.
    CHOOSECOLORA record;
    bool ownerEnabled;
    u32 thread;
};
ChooserCall g_call;
BOOL g_answer = TRUE;
COLORREF g_picked = 0;

BOOL WINAPI fakeChooser(CHOOSECOLORA* record) {
    g_call.record = *record;
    // Sampled during the call, because the owner is enabled again by the time chooseColor returns.
    g_call.ownerEnabled = record->hwndOwner && IsWindowEnabled(record->hwndOwner);
    g_call.thread = GetCurrentThreadId();
    // Written whatever the answer is, through the caller's array, to show that custom colours
    // outlive the call.
    record->lpCustColors[3] = RGB(1, 2, 3);
    if (g_answer) record->rgbResult = g_picked;
    return g_answer;
}
}  // namespace

TEST(SinglePlacerDialog, ContentSeparatorAndButtonRowInOneColumn) {
    Fixture fx;
    GSinglePlacerDialog dialog(nullptr, "page.htm");
    EXPECT_TRUE(dialog.isKindOf(120) && dialog.isKindOf(7) && dialog.isKindOf(2) && dialog.isKindOf(1));
    EXPECT_STREQ("GSinglePlacerDialog", dialog.className());
    ASSERT_TRUE(dialog.createWindow("Title"));
    GColumnsItem* body = new GColumnsItem(&dialog);
    GButtonRow* row = setDialogContent(body, &dialog, "88848", true);
    EXPECT_EQ(body, dialog.body);
    EXPECT_EQ(row, dialog.buttonRow);
    auto* column = static_cast<GLayoutItem*>(dialog.content);
    ASSERT_EQ(3u, column->children.size());
    EXPECT_EQ(body, column->children[0]);
    EXPECT_STREQ("GLine2", static_cast<GLine2*>(column->children[1])->className());
    EXPECT_EQ(row, column->children[2]);
    DestroyWindow(dialog.hwnd);

    GSinglePlacerDialog plain(nullptr, nullptr);
    ASSERT_TRUE(plain.createWindow("Plain"));
    // With false as the last argument no line is put in, so the column has two children instead of
    // three.
    setDialogContent(new GColumnsItem(&plain), &plain, "00088", false);
    EXPECT_EQ(2u, static_cast<GLayoutItem*>(plain.content)->children.size());
    DestroyWindow(plain.hwnd);
}

TEST(SystemColorChooser, TheChooserRunsModallyOnTheInterfaceThread) {
    Fixture fx;
    setChooseColorFunction(fakeChooser);
    struct Case {
        BOOL answer;
        COLORREF picked, initial, expected;
    } cases[] = {{TRUE, RGB(9, 8, 7), RGB(1, 1, 1), RGB(9, 8, 7)}, {FALSE, RGB(9, 8, 7), RGB(4, 5, 6), RGB(4, 5, 6)}};
    // In the second case the chooser answers FALSE, so the result is the initial (4, 5, 6) and not
    // the picked (9, 8, 7).
    for (const Case& c : cases) {
        g_answer = c.answer;
        g_picked = c.picked;
        COLORREF result = 0;
        chooseColor(fx.dialog, &result, c.initial);
        EXPECT_EQ(c.expected, result);
        EXPECT_EQ(sizeof(CHOOSECOLORA), g_call.record.lStructSize);
        EXPECT_EQ(fx.dialog->hwnd, g_call.record.hwndOwner);
        EXPECT_EQ(c.initial, g_call.record.rgbResult);
        EXPECT_EQ((DWORD)(CC_RGBINIT | CC_FULLOPEN), g_call.record.Flags);
        EXPECT_EQ(customColors(), g_call.record.lpCustColors);
        EXPECT_FALSE(g_call.ownerEnabled);  // inside a modal scope
        EXPECT_TRUE(IsWindowEnabled(fx.dialog->hwnd));
        EXPECT_EQ(GetCurrentThreadId(), g_call.thread);
    }
    EXPECT_EQ(RGB(1, 2, 3), customColors()[3]);  // kept for the next use

    // From a worker: the chooser runs on this thread while the worker waits.
    g_answer = TRUE;
    g_picked = RGB(20, 30, 40);
    std::atomic<bool> done{false};
    COLORREF result = 0;
    std::thread worker([&] {
        chooseColor(fx.dialog, &result, RGB(0, 0, 0));
        done = true;
    });
    // Messages have to be pumped before the join: joining at once would block this thread while
    // the worker waits for it to run the chooser.
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(RGB(20, 30, 40), result);
    EXPECT_EQ(GetCurrentThreadId(), g_call.thread);
    setChooseColorFunction(nullptr);
    customColors()[3] = 0;
}

namespace {
// Ends the system chooser once it shows: OK after setting nothing (its colour stays the initial one),
// or Cancel.
WPARAM g_endWith = IDCANCEL;
bool g_chooserSeen = false;
// Looks through the top-level windows of the system dialog class for a visible one of this
// process. While there is none the timer keeps running, and the next tick looks again.
void CALLBACK endChooser(HWND, UINT, UINT_PTR timer, DWORD) {
    DWORD self = GetCurrentProcessId();
    for (HWND w = FindWindowA("#32770", nullptr); w; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
        DWORD process = 0;
        GetWindowThreadProcessId(w, &process);
        if (process != self || !IsWindowVisible(w)) continue;
        g_chooserSeen = true;
        KillTimer(nullptr, timer);
        // Not visible, so that its end does not wait for the display's focus events.
        SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) & ~WS_VISIBLE);
        PostMessageA(w, WM_COMMAND, g_endWith, 0);
        return;
    }
}
}  // namespace

TEST(SystemColorChooser, TheRealChooserAnswersTheInitialColourOnCancelAndOk) {
    Fixture fx;
    for (WPARAM end : {(WPARAM)IDCANCEL, (WPARAM)IDOK}) {
        g_endWith = end;
        g_chooserSeen = false;
        // Set before chooseColor, which does not return until the dialog ends; the dialog's own
        // message loop dispatches the callback. Without a window the system picks the timer id, so
        // the returned value is needed to kill it.
        UINT_PTR timer = SetTimer(nullptr, 0, 30, endChooser);
        COLORREF result = 0;
        chooseColor(fx.dialog, &result, RGB(12, 34, 56));
        KillTimer(nullptr, timer);
        EXPECT_TRUE(g_chooserSeen);
        // Cancel answers the initial colour; OK the chooser's colour, which started there.
        EXPECT_EQ(RGB(12, 34, 56), result) << end;
        EXPECT_TRUE(IsWindowEnabled(fx.dialog->hwnd));
    }
}
