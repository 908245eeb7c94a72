/*
 * Drives the customise dialog for menus and tool bars, and the items editor it opens, against four
 * built-in lists linked into a fixture's editor. The name question and the message boxes are
 * replaced: a test queues answers in g_names, sends commands through run() and compares the shown
 * rows, the texts in g_boxes and the state() string. Where a dialog runs its own modal loop, a
 * timer executes queued steps from g_steps inside that loop. The replaced hooks and guiSettings
 * are shared by the process, so TearDown puts them back.
 */
#include "gui/dialogs/action_customize_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/controls/button.h"
#include "gui/controls/image_button.h"
#include "gui/dialogs/action_items_dialog.h"
#include "gui/dialogs/action_items_window.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/paint/gui_settings.h"
#include "gui/views/box.h"
#include "gui/views/list_chooser.h"
#include "gui/views/list_rows.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/menu_fixture.h"

namespace {
std::vector<std::string> g_boxes;
// Keeps the text and answers 1 at once, so that no real box waits for a user.
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    g_boxes.push_back(text);
    return 1;
}
std::vector<std::string> g_names;  // answers of the name question, in turn; none left: cancel
std::string g_offered;
// Each question takes one name from the front, so a test queues a name for every New and Rename it
// runs. The proposed text is kept in g_offered even when the question is cancelled.
bool answerName(GWindow*, const char*, const char*, const char* initial, GString& name) {
    g_offered = initial;
    if (g_names.empty()) return false;
    name = GString(g_names.front().c_str());
    g_names.erase(g_names.begin());
    return true;
}

const i32 fileIds[] = {501, -1, 502};
const i32 editIds[] = {502};

class ActionCustomizeTest : public testing::Test {
protected:
    void SetUp() override {
        fx.add(501, "Open", "OPEN");
        fx.add(502, "Save", "SAVE");
        // The specs are linked by address and stay members of the fixture, so TearDown has to
        // unlink these same four objects.
        auto builtIn = [&](GToolBarSpec& s, const char* name, u32 kind, const i32* ids, i32 n, i32 p1, i32 p3) {
            s.name = name;
            s.defaultIds = ids;
            s.defaultCount = n;
            s.entryKind = kind;
            s.p1 = s.d1 = p1;
            s.p3 = s.d3 = p3;
            linkSpec(&fx.editor, &s);
        };
        builtIn(file, "File", SpecMenu, fileIds, 3, 0, 0);
        builtIn(edit, "Edit", SpecMenu, editIds, 1, 1, 0);
        builtIn(main, "Main", SpecToolBar, editIds, 1, 0, 0);
        builtIn(fixed, "Fixed", SpecInternal, editIds, 1, 0, 1);
        askListName = answerName;
        setMessageBoxSink(recordBox);
        g_boxes.clear();
        g_names.clear();
        savedSettings = guiSettings;
    }
    // The order matters: the dialog goes while the lists it edits are still linked, then the lists
    // made during the test are deleted. The four built-in ones are only unlinked, since the
    // fixture owns them.
    void TearDown() override {
        close();
        askListName = savedAsker;
        setMessageBoxSink(nullptr);
        deleteUserSpecs(&fx.editor);
        for (GToolBarSpec* s : {&fixed, &main, &edit, &file}) unlinkSpec(s);
        guiSettings = savedSettings;
    }
    // Mode 0 shows the menus and mode 1 the tool bars. The returned window belongs to the dialog
    // and must not be used after close().
    GActionItemsWindow* open(u32 mode) {
        dialog = new GActionCustomizeDialog(nullptr);
        EXPECT_TRUE(dialog->build(mode, &fx.editor));
        dialog->fitToContent();
        // SWP_NOSIZE makes the two zeros count for nothing, so the size from fitToContent stays.
        SetWindowPos(dialog->hwnd, HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        return dialog->items;
    }
    void close() {
        if (!dialog) return;
        if (IsWindow(dialog->hwnd)) {
            // The style bit is cleared directly, without ShowWindow, so that the window is already
            // invisible when it is destroyed.
            SetWindowLongA(dialog->hwnd, GWL_STYLE, GetWindowLongA(dialog->hwnd, GWL_STYLE) & ~WS_VISIBLE);
            DestroyWindow(dialog->hwnd);
        }
        delete dialog;
        dialog = nullptr;
    }
    // The rows of the list as shown.
    std::string rows(GActionItemsWindow* w) {
        std::string s;
        for (i32 i = 0; i < w->table->itemCount(); ++i) {
            // The text is the caller's to free with delete[]; a null one is shown as an empty row.
            char* text = w->table->itemText(i);
            s += std::string(text ? text : "") + "|";
            delete[] text;
        }
        return s;
    }
    // Every list of the kind with its name, position, visibility and items.
    std::string state() {
        std::string s;
        // The walk takes the whole chain without filtering, so a comparison also notices a change
        // to a list that the open mode does not show.
        for (GToolBarSpec* l = fx.editor.firstSpec; l; l = l->next) {
            s += std::string(l->displayTitle()) + ":" + std::to_string(l->p1) + "," + std::to_string(l->p3) +
                 (l->shown ? "" : " hidden") + " #" + std::to_string(l->activeCount()) + " ";
        }
        return s;
    }
    // The default row of -2 keeps the current selection. The command goes straight to onCommand
    // and not through a button, so it also arrives where the button would be disabled.
    void run(GActionItemsWindow* w, u32 command, i32 row = -2) {
        if (row != -2) {
            w->table->selectItem(row);
            w->updateButtons();
        }
        w->onCommand(command, nullptr);
    }
    bool enabled(GWindow* b) { return b && IsWindowEnabled(b->hwnd); }

    TestApplication app;
    ActionFixture fx;
    GToolBarSpec file, edit, main, fixed;
    GActionCustomizeDialog* dialog = nullptr;
    // Initialised when the fixture is constructed, before SetUp installs answerName, so it holds
    // the asker to go back to.
    ListNameAsker savedAsker = askListName;
    GGuiSettings savedSettings;
};
}  // namespace

namespace {
std::vector<std::function<bool()>> g_steps;
// Runs at most one step per tick. A step that returns false stays at the front and is tried again
// on the next tick; true removes it.
void CALLBACK runStep(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_steps.empty() && g_steps.front()()) g_steps.erase(g_steps.begin());
}
}  // namespace

// In these cases 0x20, 0x40, 0x80 and 0x100 replace one another, while 0x4, 0x8 and 0x10 last only
// beside 0x40, 0x80 or 0x100. So 0x98 with 0x80 switched off becomes 0, not 0x18. Bit 0x1 is
// independent of both groups: clearing it from 0x41 leaves 0x40.
TEST(MenuOptions, FillsExcludeOneAnotherAndContentNeedsAFill) {
    struct Case {
        u32 bits, bit;
        bool on;
        u32 expected;
    } cases[] = {
        {0x40 | 0x4, 0x80, true, 0x80 | 0x4},   // one fill replaces another, content kept
        {0x100 | 0x1, 0x20, true, 0x20 | 0x1},  // selection colours: no fill left, content bits go
        {0x80 | 0x8 | 0x10, 0x80, false, 0},    // the fill off: its content bits go too
        {0x40, 0x10, true, 0x50},
        {0x20, 0x4, true, 0x20},                // content without a fill is not kept
        {0x41, 0x1, false, 0x40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, clickMenuOption(c.bits, c.bit, c.on)) << std::hex << c.bits << " " << c.bit;
    EXPECT_FALSE(menuOptionEnabled(0x20, 0x8));
    EXPECT_TRUE(menuOptionEnabled(0x100, 0x8));
    EXPECT_TRUE(menuOptionEnabled(0, 0x2));
}

TEST_F(ActionCustomizeTest, MenusNewRenameDeleteMoveAndCancelBringsThemBack) {
    GActionItemsWindow* w = open(0);
    EXPECT_TRUE(dialog->isKindOf(65) && dialog->isKindOf(120));
    saveWindowShot(dialog->hwnd, "action_customize.bmp");
    // Taken before the first command; the cancel at the end must reproduce this string exactly.
    const std::string before = state();
    EXPECT_EQ("File|Edit|", rows(w));
    w->table->selectItem(0);
    w->updateButtons();
    EXPECT_FALSE(enabled(w->moveUp));
    EXPECT_TRUE(enabled(w->moveDown));
    // A button's index is its command id less 1000.
    EXPECT_FALSE(enabled(w->buttons[ActionsRestore - 1000]));

    g_names = {"Mine"};
    run(w, ActionsNew);
    EXPECT_EQ("File|Edit|Mine (empty)|", rows(w));
    // The new list is appended and selected, and being last it cannot move down.
    EXPECT_EQ(2, w->table->currentItem());
    EXPECT_FALSE(enabled(w->moveDown));
    g_names = {"File"};
    run(w, ActionsNew);
    EXPECT_EQ((std::vector<std::string>{guiText(GuiText::ActionsNameTaken)}), g_boxes);

    run(w, ActionsDelete, 0);  // built-in
    EXPECT_EQ(guiText(GuiText::ActionsBuiltIn), g_boxes.back());
    g_names = {"Edit"};
    run(w, ActionsRename, 0);
    EXPECT_EQ("File", g_offered);
    EXPECT_EQ(guiText(GuiText::ActionsNameTaken), g_boxes.back());
    const size_t boxes = g_boxes.size();
    g_names = {"File"};  // its own name: nothing happens
    run(w, ActionsRename, 0);
    EXPECT_EQ(boxes, g_boxes.size());
    g_names = {"Documents"};
    run(w, ActionsRename, 0);
    // The renamed list goes from row 0 to row 1 and the selection follows it, so the next command
    // on row 0 meets Edit.
    run(w, ActionsMoveDown, 0);
    EXPECT_EQ("Edit|Documents|Mine (empty)|", rows(w));
    EXPECT_EQ(1, w->table->currentItem());
    run(w, ActionsShowHide, 0);
    EXPECT_EQ("Edit (hidden)|Documents|Mine (empty)|", rows(w));
    run(w, ActionsDelete, 2);
    EXPECT_EQ("Edit (hidden)|Documents|", rows(w));
    // Without a real difference here, the equality after the cancel would prove nothing.
    EXPECT_NE(before, state());

    // Command 2 is IDCANCEL. It has to undo the rename, the move and the hiding together, and
    // leave no trace of the list made and deleted.
    SendMessageA(dialog->hwnd, WM_COMMAND, 2, 0);
    EXPECT_EQ(2, dialog->result);
    EXPECT_EQ(before, state());
}

TEST_F(ActionCustomizeTest, FiftyOneListsAreAcceptedTheFiftySecondIsNot) {
    GActionItemsWindow* w = open(0);
    // The two built-in menus and these 49 make 51, the largest number accepted.
    for (int i = 0; i < 49; ++i) g_names.push_back("L" + std::to_string(i));
    for (int i = 0; i < 49; ++i) run(w, ActionsNew);
    EXPECT_EQ(51, w->table->itemCount());
    EXPECT_TRUE(g_boxes.empty());
    g_names = {"One more"};
    run(w, ActionsNew);
    EXPECT_EQ(51, w->table->itemCount());
    EXPECT_EQ((std::vector<std::string>{guiText(GuiText::ActionsTooMany)}), g_boxes);

    // Reset all: user-made lists go, built-in ones come back.
    run(w, ActionsRename, 0);
    run(w, ActionsResetAll);
    EXPECT_EQ("File|Edit|", rows(w));
}

TEST_F(ActionCustomizeTest, ToolBarsOfKindTwoStayShownAndHaveNoMoveButtons) {
    GActionItemsWindow* w = open(1);
    EXPECT_EQ(nullptr, w->moveUp);
    EXPECT_EQ("Main|Fixed|", rows(w));
    // Row 1 is Fixed, of the kind SpecInternal: neither the single command nor Hide all may hide
    // it, while Main does become hidden.
    run(w, ActionsShowHide, 1);
    run(w, ActionsHideAll);
    EXPECT_EQ("Main (hidden)|Fixed|", rows(w));
    EXPECT_TRUE(fixed.shown);
    g_names = {"Extra"};
    run(w, ActionsNew);
    GToolBarSpec* made = findSpec(&fx.editor, "Extra");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0, made->p1);
    // Main has 0 and Fixed has 1 here, so the next free value is 2.
    EXPECT_EQ(2, made->p3);  // after the last of the first row
    EXPECT_EQ(SpecToolBar, made->entryKind);

    // OK with nothing visible and non-empty: the note, then the options are stored.
    main.shown = 0;
    // Set directly in place of clicks on the options; OK carries the value into
    // guiSettings.toolBarEffects.
    w->bits[0] = 0x3;
    SendMessageA(dialog->hwnd, WM_COMMAND, 1, 0);
    EXPECT_EQ(1, dialog->result);
    EXPECT_EQ((std::vector<std::string>{}), g_boxes);  // Fixed is shown and not empty
    EXPECT_EQ(0x3u, guiSettings.toolBarEffects);
}


TEST_F(ActionCustomizeTest, TheCloseBoxRevertsLikeCancel) {
    const std::string before = state();
    g_steps = {[&] {
        auto* open = static_cast<GActionCustomizeDialog*>(pendingModalDialog());
        // The timer may fire before the modal run has its dialog; returning false tries again on
        // the next tick.
        if (!open) return false;
        // Rename takes the first name and New the second.
        g_names = {"Renamed", "New one"};
        run(open->items, ActionsRename, 1);
        run(open->items, ActionsNew);
        SetWindowLongA(open->hwnd, GWL_STYLE, GetWindowLongA(open->hwnd, GWL_STYLE) & ~WS_VISIBLE);
        // Posted, not sent, so that the step returns and is removed from the queue before the
        // dialog closes.
        PostMessageA(open->hwnd, WM_CLOSE, 0, 0);
        return true;
    }};
    // A timer without a window is delivered by the thread's message loop, here the one inside
    // run(), so it must be set before run() blocks.
    UINT_PTR timer = SetTimer(nullptr, 0, 20, runStep);
    EXPECT_EQ(2, GActionCustomizeDialog::run(nullptr, 0, &fx.editor));
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_steps.empty());
    EXPECT_EQ(before, state());
}

TEST_F(ActionCustomizeTest, TheItemsEditorOffersTheModesActionsAndStoresTheRightSide) {
    fx.add(503, "&Close", "CLOSE", ActionNotInMenus);
    fx.add(504, "Recent", "RECENT", ActionPopup, {503, 501});
    const i32 withPopup[] = {502, 504};
    edit.defaultIds = withPopup;
    edit.defaultCount = 2;
    // The flag ActionNotInMenus keeps 503 unmarked, although the popup 504 contains it.
    markOfferedActions(&fx.editor, 0);
    struct Mark {
        u32 id;
        bool marked;
    } marks[] = {{501, true}, {502, true}, {503, false}, {504, true}};
    for (const Mark& m : marks) EXPECT_EQ(m.marked, (actionById((i32)m.id)->flags & ActionMarked) != 0) << m.id;
    // Action 502 is in both menus. In mode 1 the lists are Main and Fixed, which hold only 502, so
    // 501 gives an empty text.
    EXPECT_EQ("'File', 'Edit'", std::string(listsHolding(&fx.editor, 0, 502).c_str()));
    EXPECT_EQ("", std::string(listsHolding(&fx.editor, 1, 501).c_str()));

    GActionItemsWindow* w = open(0);
    GActionItemsDialog* items = nullptr;
    std::string left, right;
    g_steps = {[&] {
        items = static_cast<GActionItemsDialog*>(pendingModalDialog());
        // The kind is checked before the pointer is used, in case another dialog is the pending
        // one.
        if (!items || !items->isKindOf(TypeActionItemsDialog)) return false;
        for (ListRowModel* m : {items->chooser->availableRows(), items->chooser->chosenRows()})
            for (u32 i = 0; i < m->rows.count; ++i)
                (m == items->chooser->chosenRows() ? right : left) += std::string(m->rows.data[i]->text) + "|";
        // Row 0 is the separator. The texts were collected above, before this move changes both
        // sides.
        items->chooser->left->selectItem(1);  // Open
        items->chooser->pressButton(ChooserAdd);
        SetWindowLongA(items->hwnd, GWL_STYLE, GetWindowLongA(items->hwnd, GWL_STYLE) & ~WS_VISIBLE);
        PostMessageA(items->hwnd, WM_COMMAND, 1, 0);
        return true;
    }};
    UINT_PTR timer = SetTimer(nullptr, 0, 20, runStep);
    // Does not return until the items editor has ended, so the assertions after it see the stored
    // result.
    run(w, ActionsEditItems, 1);  // Edit
    KillTimer(nullptr, timer);
    EXPECT_EQ(std::string(guiText(GuiText::ActionsItemsSeparator)) + "|Open|", left);
    EXPECT_EQ("Save|Recent|", right);
    EXPECT_TRUE(edit.customised);
    std::vector<i32> ids(edit.userIds.data, edit.userIds.data + edit.userIds.count);
    // Save and Recent were there and Open has joined them. Only its presence is checked, not its
    // place.
    EXPECT_EQ(3u, ids.size());
    EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), 501));
    // The marks set while the editor chose its offers must be gone once it has ended.
    for (u32 id : {501u, 502u, 504u}) EXPECT_FALSE(actionById((i32)id)->flags & ActionMarked) << id;
    edit.resetUser();
}

TEST_F(ActionCustomizeTest, TheItemsEditorRowsShowTheActionImages) {
    // Drive picture (dark grey) for Open, the solid blue test button for Save.
    const COLORREF openInk = RGB(64, 64, 64), saveInk = RGB(0, 0, 160);
    for (auto [id, bitmap] : {std::pair<i32, u32>{501, 9020}, {502, 9063}}) {
        actionById(id)->bitmapId = bitmap;
        // Cleared together with the change of bitmap, so that an image kept for the former id is
        // not used again.
        actionById(id)->flags &= (u8)~ActionImageCached;
    }
    GActionItemsDialog items(nullptr, &fx.editor, 0, &edit);
    ASSERT_TRUE(items.buildFor("Edit"));
    SetWindowPos(items.hwnd, HWND_TOP, 10, 10, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    GBox *left = items.chooser->left, *right = items.chooser->right;
    // Counts pixels of one exact colour within the first column of a row, as they appear on the
    // screen. The checks ask for at least 40, not for an exact picture.
    auto shown = [](GBox* box, u64 row, COLORREF ink) { return countShownPixels(box->hwnd, box->cellRect(row, 0), ink); };
    // Left: the separator, then Open; right: Save.
    EXPECT_EQ(0, shown(left, 0, openInk) + shown(left, 0, saveInk));
    EXPECT_GE(shown(left, 1, openInk), 40);
    EXPECT_GE(shown(right, 0, saveInk), 40);
    // A moved row takes its picture along.
    left->selectItem(1);
    items.chooser->pressButton(ChooserAdd);
    // Save keeps row 0, so the row just added is row 1.
    ASSERT_EQ(2u, items.chooser->chosenRows()->rows.count);
    EXPECT_GE(shown(right, 1, openInk), 40);
    saveWindowShot(items.hwnd, "items_images.bmp");
    SetWindowLongA(items.hwnd, GWL_STYLE, GetWindowLongA(items.hwnd, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(items.hwnd);
}
