/*
 * Checks the table in which key bindings are sorted, deleted, restored and added, and the dialog
 * around it that commits or drops the changes. The fixture registers three default bindings, loads
 * them as the live ones and builds the dialog, whose rows are a separate copy until command 1 ends
 * it. Tests act on the table window, then compare its model with activeKeyBindings(). Message
 * boxes are answered by a sink from g_answer, and the nested key dialog is driven by steps that a
 * timer runs during its modal run.
 */
#include "gui/dialogs/key_table_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/controls/button.h"
#include "gui/dialogs/key_enter_dialog.h"
#include "gui/input/key_names.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/menus/key_bindings.h"
#include "gui/views/table.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"
#include "tests/gui/menu_fixture.h"
#include "tests/support/wait_limit.h"

namespace {
std::vector<std::string> g_asked;
// The answer for each question: 6 lets the restore go ahead, 7 refuses it. SetUp doesn't reset it,
// so a test that changes it has to put 6 back.
i32 g_answer = 6;
i32 answerBox(const MessageBoxDescription*, GWindow*, const char* text) {
    g_asked.push_back(text);
    return g_answer;
}

// Steps run by a timer inside a modal run; a run that does not end within the limit of a stuck wait,
// counted in ticks, is cancelled.
std::vector<std::function<bool()>> g_steps;
// Has to be zeroed before a timer is started, or the ticks of an earlier run count towards the
// limit.
i32 g_ticks = 0;
void CALLBACK runStep(HWND, UINT, UINT_PTR, DWORD) {
    // A step that returns false stays at the front and is tried again at the next tick, so steps
    // can wait for a state; at most one step finishes per tick.
    if (!g_steps.empty() && g_steps.front()()) g_steps.erase(g_steps.begin());
    // The 20 is the timer's period in milliseconds and has to match SetTimer: a limit of 10000 ms
    // would be 500 ticks. Comparing with == posts the cancel once, not at every later tick.
    if (++g_ticks == (i32)(stuckWaitMs() / 20))
        if (GDialog* stuck = pendingModalDialog()) PostMessageA(stuck->hwnd, WM_COMMAND, 2, 0);
}

KeyRow row(u32 action, u32 key, u8 modifiers, u8 fixed, const char* keyText, const char* title, const char* context) {
    KeyRow r;
    r.binding = {action, key, modifiers, fixed, -1};
    r.title = GString(title);
    r.keyText = GString(keyText);
    r.contextName = context;
    return r;
}

class KeyTableTest : public testing::Test {
protected:
    void SetUp() override {
        fx.add(501, "Open", "OPEN");
        fx.add(502, "Save", "SAVE");
        fx.add(503, "Close", "CLOSE");
        defaults = {{501, 'O', KeyCtrl, 0, -1}, {502, 'S', KeyCtrl, 0, -1}, {503, VK_F4, KeyCtrl, 1, -1}};
        // The group points into the vector's storage, so defaults must not grow or go away while
        // the group is registered.
        group.bindings = defaults.data();
        group.count = (u32)defaults.size();
        registerKeyBindingGroup(&group);
        // Comes after the registration and before the dialog is built, as the dialog's rows are
        // expected to show the group's three bindings.
        loadKeyBindings(true);
        setMessageBoxSink(answerBox);
        g_asked.clear();
        dialog = new GKeyCustomizeDialog(nullptr);
        EXPECT_TRUE(dialog->build());
        dialog->fitToContent();
        SetWindowPos(dialog->hwnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(dialog->hwnd);
        keys = dialog->keys;
    }
    void TearDown() override {
        setMessageBoxSink(nullptr);
        if (IsWindow(dialog->hwnd)) {
            // Clearing the style bit directly lets the window be destroyed as one that isn't
            // visible, without a ShowWindow call.
            SetWindowLongA(dialog->hwnd, GWL_STYLE, GetWindowLongA(dialog->hwnd, GWL_STYLE) & ~WS_VISIBLE);
            DestroyWindow(dialog->hwnd);
        }
        delete dialog;
        unregisterKeyBindingGroup(&group);
        // The live bindings exist outside the fixture, so they are loaded again once the group is
        // gone.
        loadKeyBindings(true);
    }
    // Gives the model's order as action id plus the virtual key as a character, so Open on 'O' is
    // "501O ". Modifiers don't appear.
    std::string rows() {
        std::string s;
        for (const KeyRow* r : keys->model->rows) s += std::to_string(r->binding.actionId) + (char)r->binding.virtualKey + " ";
        return s;
    }
    void select(u64 row) {
        keys->table->setCaretRow(row);
        // Called by hand so that the enabled state can be checked right after the caret has moved.
        keys->updateButtons();
    }
    // A key to the table through the loop.
    void press(UINT vk) {
        keys->table->setFocusSafe();
        ASSERT_TRUE(pumpUntil([&] { return GetFocus() == keys->table->hwnd; }));
        PostMessageA(keys->table->hwnd, WM_KEYDOWN, vk, 1);
        MSG m;
        // PM_NOREMOVE only looks at the queue, leaving the message for the loop to dispatch; the
        // wait ends when no key message is left.
        pumpUntil([&] { return !PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE); });
    }
    bool enabled(GButton* b) { return IsWindowEnabled(b->hwnd) != 0; }

    TestApplication app;
    ActionFixture fx;
    InputSeam seam;
    std::vector<GKeyBinding> defaults;
    KeyBindingGroup group;
    GKeyCustomizeDialog* dialog = nullptr;
    GKeyTableWindow* keys = nullptr;
};
}  // namespace

TEST(KeyTableOrder, ComparatorsInBothDirections) {
    // The rows overlap so that ties occur: a and a2 share the key 'A' with different modifiers, a2
    // and f2 share Shift with different keys, and a and a2 have titles that differ only in letter
    // case.
    KeyRow a = row(501, 'A', KeyCtrl, 0, "A", "open", "Editor");
    KeyRow f1 = row(502, VK_F1, 0, 1, "F1", "Save", "");
    KeyRow f2 = row(503, VK_F2, KeyShift, 0, "F2", "close", "Analyzer");
    KeyRow a2 = row(504, 'A', KeyShift, 0, "A", "Open", "Editor");
    struct Case {
        i32 column;
        const KeyRow *first, *second;
    } cases[] = {
        {0, &f2, &a},    // titles without letter case
        {1, &f1, &a2},   // no modifiers before Shift
        {1, &a2, &f2},   // equal modifiers: by the key
        {1, &a2, &a},    // Shift before Ctrl
        {2, &a, &f1},    // one character before longer names
        {2, &f1, &f2},
        {2, &a2, &a},    // equal keys: by the modifiers
        {3, &f1, &f2},   // "" first, then byte order
        {3, &f2, &a},
        {4, &a, &f1},    // not fixed before fixed
    };
    // Each column has two comparators, ascending at column * 2 and descending right after it:
    // column 3 uses 6 and 7. The first row of a case sorts before the second in ascending order,
    // and swapping the arguments has to swap the sign.
    for (const Case& c : cases) {
        EXPECT_LT(keyRowComparators[c.column * 2](c.first, c.second), 0) << c.column;
        EXPECT_GT(keyRowComparators[c.column * 2](c.second, c.first), 0) << c.column;
        EXPECT_GT(keyRowComparators[c.column * 2 + 1](c.first, c.second), 0) << c.column;
        EXPECT_LT(keyRowComparators[c.column * 2 + 1](c.second, c.first), 0) << c.column;
    }
    EXPECT_EQ(0, keyRowComparators[4](&a, &a));
}

TEST_F(KeyTableTest, FixedRowsAreLockedAndDeletingMovesTheCaret) {
    EXPECT_TRUE(dialog->isKindOf(81) && dialog->isKindOf(120) && dialog->isKindOf(7));
    EXPECT_EQ("501O 502S 503s ", rows());  // VK_F4 is 's'
    saveWindowShot(dialog->hwnd, "key_table.bmp");
    select(2);  // the fixed Ctrl+F4
    EXPECT_FALSE(enabled(keys->editButton));
    EXPECT_FALSE(enabled(keys->deleteButton));
    // The key goes to the table itself, so a disabled button doesn't stop it; the row count shows
    // that the fixed row is refused on this path too.
    press(VK_DELETE);
    EXPECT_EQ(3u, keys->model->rows.size());

    select(1);
    EXPECT_TRUE(enabled(keys->deleteButton));
    press(VK_DELETE);
    EXPECT_EQ("501O 503s ", rows());
    EXPECT_EQ(1, keys->table->selection()->caret());  // stays at its index

    // The last row deleted: the caret goes to the new last row.
    keys->model->fill(activeKeyBindings());
    // The earlier deletion changed only the dialog's rows, so filling from the live bindings has
    // brought Save back and there are three rows again.
    keys->table->reload(0);
    select(1);
    // Unlocks Ctrl+F4, which could not be deleted as a fixed row. Done before select(2), so the
    // buttons are updated from the new flag.
    keys->model->rows[2]->binding.flag = 0;
    select(2);
    keys->deleteRow();
    EXPECT_EQ("501O 502S ", rows());
    EXPECT_EQ(1, keys->table->selection()->caret());
}

TEST_F(KeyTableTest, RestoreDefaultsThenCancelLeavesTheLiveBindings) {
    select(0);
    keys->deleteRow();
    // Save has moved up to index 0 after Open was deleted, so the same call without a new
    // selection removes it and leaves the fixed row.
    keys->deleteRow();
    EXPECT_EQ("503s ", rows());
    g_answer = 7;  // No
    keys->onCommand(KeyTableRestore, nullptr);
    EXPECT_EQ((std::vector<std::string>{guiText(GuiText::KeyRestoreQuestion)}), g_asked);
    EXPECT_EQ("503s ", rows());
    g_answer = 6;
    keys->onCommand(KeyTableRestore, nullptr);
    EXPECT_EQ("503s 501O 502S ", rows());  // sorted by title: Close, Open, Save
    keys->deleteRow();
    SendMessageA(dialog->hwnd, WM_COMMAND, 2, 0);
    EXPECT_EQ(2, dialog->result);
    // Cancelling drops the restored and edited rows alike: the live list still has its three
    // bindings.
    EXPECT_EQ(3u, activeKeyBindings().count);
}

TEST_F(KeyTableTest, AddWithoutSelectionAppendsAndOkReplacesTheLiveBindings) {
    // A single-selection table always selects a row: no row is selected in an empty one.
    keys->model->clearRows();
    keys->table->reload(0);
    keys->updateButtons();
    EXPECT_FALSE(enabled(keys->editButton));
    GKeyEnterDialog* entering = nullptr;
    // The steps press and release Z in the nested dialog and then confirm it. The key goes down
    // and up in separate ticks, and the last step waits for the capture to end before it posts
    // command 1.
    g_steps = {
        [&] {
            // Set again on each try, but the later steps run only after this one has returned
            // true, so they can use the pointer.
            entering = static_cast<GKeyEnterDialog*>(pendingModalDialog());
            return entering && entering->isKindOf(TypeKeyEnterDialog) &&
                   GetFocus() == entering->captureButton->hwnd;
        },
        [&] {
            seam.active = entering->hwnd;
            // The held keys are changed before the message is posted, so the state already fits
            // when the message is handled.
            seam.held.insert('Z');
            PostMessageA(entering->captureButton->hwnd, WM_KEYDOWN, 'Z', 1);
            return true;
        },
        [&] {
            seam.held.erase('Z');
            PostMessageA(entering->captureButton->hwnd, WM_KEYUP, 'Z', 0xC0000001);
            return true;
        },
        [&] {
            if (entering->capturing) return false;
            SetWindowLongA(entering->hwnd, GWL_STYLE, GetWindowLongA(entering->hwnd, GWL_STYLE) & ~WS_VISIBLE);
            PostMessageA(entering->hwnd, WM_COMMAND, 1, 0);
            return true;
        },
    };
    g_ticks = 0;
    // A timer without a window is dispatched by whichever loop runs on this thread, the nested
    // modal one included. It has to run before Insert is pressed, and it is killed by the id
    // returned here.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, runStep);
    press(VK_INSERT);
    EXPECT_TRUE(pumpUntil([&] { return g_steps.empty() && keys->model->rows.size() == 1; }));
    KillTimer(nullptr, timer);
    ASSERT_EQ(1u, keys->model->rows.size());
    EXPECT_EQ((u32)'Z', keys->model->rows[0]->binding.virtualKey);
    EXPECT_EQ(0, keys->table->selection()->caret());
    EXPECT_TRUE(enabled(keys->editButton));

    SendMessageA(dialog->hwnd, WM_COMMAND, 1, 0);
    EXPECT_EQ(1, dialog->result);
    // OK replaces the whole live list, not just the changed rows: the three defaults are gone and
    // the one row remains.
    ASSERT_EQ(1u, activeKeyBindings().count);
    GActionItem* action = actionById((i32)keys->model->rows[0]->binding.actionId);
    ASSERT_NE(nullptr, action);
    EXPECT_GE(action->bindingCount, 1u);
}

TEST_F(KeyTableTest, TitlesShowTheActionImageAndPlacesTheirKindImage) {
    // Drive picture (dark grey) for Open, the solid blue test button for the editor kind.
    const COLORREF actionInk = RGB(64, 64, 64), kindInk = RGB(0, 0, 160);
    GActionItem* open = actionById(501);
    open->bitmapId = 9020;
    open->flags &= (u8)~ActionImageCached;  // looked up already, without a picture
    fx.editor.iconId = 9063;
    RecordArray<GKeyBinding> bindings;
    *bindings.append(1) = GKeyBinding{501, 'O', KeyCtrl, 0, -1};
    *bindings.append(1) = GKeyBinding{502, 'S', KeyCtrl, 0, (i32)EditorKindId};
    keys->model->fill(bindings);
    keys->table->reload(0);
    // Row 0 is Open with no particular place, row 1 is Save in the editor. So the action picture
    // belongs in column 0 of row 0 and the kind picture in column 3 of row 1; the other cells must
    // not have a single pixel of that ink.
    struct Case {
        u64 row;
        i32 column;
        COLORREF ink;
        bool shown;
    } cases[] = {{0, 0, actionInk, true}, {1, 0, actionInk, false}, {1, 3, kindInk, true},
                 {0, 3, kindInk, false}, {1, 2, kindInk, false}};
    for (const Case& c : cases) {
        RECT cell = keys->table->cellRect(c.row, c.column);
        i32 n = countShownPixels(keys->table->hwnd, cell, c.ink);
        if (c.shown)
            EXPECT_GE(n, 40) << c.row << "," << c.column;
        else
            EXPECT_EQ(n, 0) << c.row << "," << c.column;
    }
    saveWindowShot(dialog->hwnd, "key_table_images.bmp");
}

// An action bound to two keys: each row's title names the key of that row.
TEST_F(KeyTableTest, EachRowsTitleNamesItsOwnKey) {
    RecordArray<GKeyBinding> bindings;
    *bindings.append(1) = GKeyBinding{503, VK_F4, KeyCtrl, 1, -1};
    *bindings.append(1) = GKeyBinding{503, 'W', KeyCtrl, 0, -1};
    keys->model->fill(bindings);
    keys->table->reload(0);
    ASSERT_EQ(2u, keys->model->rows.size());
    for (u64 row = 0; row < 2; ++row) {
        const GKeyBinding& binding = keys->model->rows[row]->binding;
        GString key, scratch;
        keyToText(key, (i32)binding.virtualKey, binding.modifiers);
        // The expected text comes from the binding of the row being checked, so the test holds
        // whichever of the two rows is sorted first.
        EXPECT_EQ(std::string("Close (") + key.c_str() + ")", keys->model->cellText(scratch, row, 0)) << row;
    }
}
