// The quick-pick dialog over temporary trees: the listing, the drive list, completion, the keys,
// activation and the accept rule, rename through the text dialog, cleaning and the write-back.
#include "gui/dialogs/quick_pick_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gfile.h"
#include "gui/controls/button.h"
#include "gui/controls/edit_line.h"
#include "gui/dialogs/folder_list.h"
#include "gui/dialogs/input_edit_dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/views/box.h"
#include "gui/views/columns.h"
#include "gui/views/tab.h"
#include "gui/views/tab_window.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"
#include "tests/support/test_support.h"

namespace {
// Each test builds a PickFixture, which makes a fresh directory tree, fills a dialog from a list
// object pointing at that tree and shows its window without a modal loop. The tests drive the
// dialog by direct calls or by posted messages that a pump delivers, then read the list rows, the
// edit line and the result. Message boxes are collected in g_boxes and answered with g_answer, so
// none waits for a user. The fixture resets both globals on entry and empties the global
// favourites on exit.
std::vector<std::string> g_boxes;
// Returned for each recorded box. 6 lets a confirmation through, as the delete by F8 relies on; a
// test sets 7 to refuse one.
i32 g_answer = 6;
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    g_boxes.push_back(text);
    return g_answer;
}

std::string rows(GBox* box) {
    std::string out;
    for (i32 i = 0; i < box->itemCount(); ++i) {
        // The caller owns the returned text and frees it with delete[]. A null row counts as
        // empty, so the number of bars still matches the number of rows.
        char* t = box->rowText((u64)i);
        out += std::string(i ? "|" : "") + (t ? t : "");
        delete[] t;
    }
    return out;
}

std::string files(GColumns* list) {
    std::string out;
    for (const GString& n : list->names) out += std::string(out.empty() ? "" : "|") + n.c_str();
    return out;
}

std::string join(const StringList& list) {
    std::string out;
    for (u32 i = 0; i < list.count; ++i) out += std::string(i ? "|" : "") + stringListAt(list, i);
    return out;
}

struct Tree {
    TempDir dir;
    // beta is created before Alpha, so the expected order "Alpha|beta" can't come from creation
    // order. beta must also exist before inner.wav is written into it.
    Tree() {
        createDirectory(dir.file("beta").c_str());
        createDirectory(dir.file("Alpha").c_str());
        createDirectory(dir.file("hidden").c_str());
        SetFileAttributesA(dir.file("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
        dir.write("song1.wav", "x");
        dir.write("song2.wav", "x");
        dir.write("notes.txt", "x");
        dir.write("beta\\inner.wav", "x");
    }
};

// Members are built from top to bottom and destroyed in reverse, so the application and the
// directory tree outlive the list and the dialog that use them.
struct PickFixture {
    TestApplication app;
    Tree tree;
    GFolderList list{"*.wav\0"};
    GQuickPickDialog dialog{nullptr};
    PickFixture() {
        // The sink goes in before the dialog is built, so a box raised while building is recorded
        // too. The list's folder is also set first, because the dialog opens on it.
        setMessageBoxSink(recordBox);
        g_boxes.clear();
        g_answer = 6;
        stringAssignText(list.folder, tree.dir.path().c_str());
        EXPECT_TRUE(dialog.buildQuickPickContent(&list));
        ShowWindow(dialog.hwnd, SW_SHOW);
        UpdateWindow(dialog.hwnd);
    }
    ~PickFixture() {
        setMessageBoxSink(nullptr);
        stringListClear(favouriteFolders());
        stringListClear(favouriteFiles());
        // The window may already be gone when a test has ended the dialog, hence the check before
        // destroying it.
        if (IsWindow(dialog.hwnd)) DestroyWindow(dialog.hwnd);
    }
    std::string edit() { return dialog.pathEdit->text(); }
    // A real key in the edit line, through the message loop.
    void key(u32 vk, u32 message = WM_KEYDOWN) {
        // The seam supplies the active window and the held Alt key while the message is handled.
        // It lives only for this call, so no held key leaks into the next one.
        InputSeam seam;
        seam.active = dialog.hwnd;
        if (message == WM_SYSKEYDOWN) seam.held.insert(VK_MENU);
        dialog.pathEdit->setFocusSafe();
        bool seen = false;
        // Bit 29 of the lParam marks Alt as down, which a WM_SYSKEYDOWN from a real keyboard
        // carries; the low 1 is the repeat count.
        PostMessageA(dialog.pathEdit->hwnd, message, vk, message == WM_SYSKEYDOWN ? 0x20000001 : 1);
        PostMessageA(dialog.pathEdit->hwnd, WM_NULL, 0, 0);
        // The pump stops once the queue holds nothing more for the edit line, so the key has been
        // fetched before the caller checks its effect.
        pumpUntil([&] {
            MSG m;
            seen = !PeekMessageA(&m, dialog.pathEdit->hwnd, 0, 0, PM_NOREMOVE);
            return seen;
        });
    }
};

// Ends the next text dialog with OK after typing the text.
class RenameAnswer : public GItemBase {
public:
    // Joins the application's event list, so the object must exist before the key or command that
    // opens the text dialog.
    explicit RenameAnswer(const char* text) : text(text) { ListenerChain::append(application()->eventList, lifeRecord()); }
    bool onEvent(void* event) override {
        if (!isModalEvent(event)) return false;
        ModalEvent* modal = static_cast<ModalEvent*>(event);
        GDialog* box = modal->scope->dialog();
        // Acts only when a modal run begins, and checks the kind before the cast below, so other
        // dialogs pass untouched.
        if (!modal->begin || !box || !box->isKindOf(TypeInputEditStrDialog)) return false;
        GInputEditStrDialog* ask = static_cast<GInputEditStrDialog*>(box);
        seen = ask->edit->getText().c_str();
        ask->edit->setText(text);
        // Posted rather than sent: OK is then handled when the dialog's messages are fetched, not
        // in the middle of this event.
        PostMessageA(ask->hwnd, WM_COMMAND, 1, 0);
        return false;
    }
    // Only the pointer is kept, so the text must outlive this object; the tests pass literals.
    const char* text;
    std::string seen;
};
}  // namespace

TEST(QuickPick, ListingDrivesAndNavigation) {
    PickFixture f;
    EXPECT_TRUE(f.dialog.isKindOf(111) && f.dialog.isKindOf(7) && f.dialog.isKindOf(2) && f.dialog.isKindOf(1));
    EXPECT_EQ("..|Alpha|beta", rows(f.dialog.folderList));  // sorted, the hidden one left out
    EXPECT_EQ("song1.wav|song2.wav", files(f.dialog.fileList));
    EXPECT_EQ(f.tree.dir.path() + "\\", f.edit());

    // Activating a subfolder enters it; ".." goes up again.
    GControlNotification enter{f.dialog.folderList, 2, 2};
    // The notification's last value is the row: 2 is beta in "..|Alpha|beta", and 0 is "..".
    f.dialog.onControlNotify(&enter);
    EXPECT_EQ(f.tree.dir.file("beta"), f.dialog.folder.c_str());
    EXPECT_EQ("inner.wav", files(f.dialog.fileList));
    GControlNotification up{f.dialog.folderList, 2, 0};
    f.dialog.onControlNotify(&up);
    EXPECT_EQ(f.tree.dir.path(), f.dialog.folder.c_str());

    // Root, then ".." at the root: the drives only, no "..".
    f.key(VK_DIVIDE);
    EXPECT_STREQ("C:\\", f.dialog.folder.c_str());
    EXPECT_FALSE(IsWindowEnabled(f.dialog.buttons[1]->hwnd));  // root at a root
    f.dialog.onControlNotify(&up);
    EXPECT_STREQ("", f.dialog.folder.c_str());
    std::string drives = rows(f.dialog.folderList);
    EXPECT_NE(std::string::npos, drives.find("C:\\")) << drives;
    EXPECT_NE(std::string::npos, drives.find("Z:\\")) << drives;
    EXPECT_EQ(std::string::npos, drives.find("..")) << drives;
    EXPECT_EQ(0, f.dialog.fileList->count());
    EXPECT_FALSE(IsWindowEnabled(f.dialog.buttons[0]->hwnd));
    // The row is the number of bars before "C:\". With "A:\|C:\|Z:\" one bar comes before it,
    // giving row 1.
    GControlNotification drive{f.dialog.folderList, 2, (intptr_t)(std::count(drives.begin(), drives.begin() + drives.find("C:\\"), '|'))};
    f.dialog.onControlNotify(&drive);
    EXPECT_STREQ("C:\\", f.dialog.folder.c_str());

    // Alt+Up from a subfolder; the key left of 1 reads the edit line again.
    f.dialog.setFolder(f.tree.dir.file("beta").c_str());
    f.key(VK_UP, WM_SYSKEYDOWN);
    EXPECT_EQ(f.tree.dir.path(), f.dialog.folder.c_str());
    f.dialog.pathEdit->setTextQuiet((f.tree.dir.path() + "\\*.txt").c_str());
    // The edit line now ends in *.txt, so reading it again replaces the wav listing with
    // notes.txt.
    f.key(0xC0);
    EXPECT_EQ("notes.txt", files(f.dialog.fileList));
}

TEST(QuickPick, CompletionTakesTheCommonPrefix) {
    PickFixture f;
    struct Case {
        const char* typed;  // relative to the folder, or absolute with "@"
        const char* text;   // the edit line afterwards
        const char* folder; // relative, "" when unchanged
    } cases[] = {
        {"so", "song", ""},
        {"SO", "song", ""},   // case ignored, the entries' spelling taken
        {"b", "beta\\", "beta"},
        {"x", "x", ""},        // nothing begins with it
        {"s*", "s*", ""},      // wildcards: nothing
    };
    for (const Case& c : cases) {
        // Goes back to the tree first, since completing "b" leaves the dialog inside beta.
        f.dialog.setFolder(f.tree.dir.path().c_str());
        f.dialog.pathEdit->setTextQuiet(c.typed);
        // An empty selection at the end puts the caret after the typed text. From "so", song1.wav
        // and song2.wav share "song", so completion stops there; "b" fits beta alone and is
        // completed in full, with a backslash.
        SendMessageA(f.dialog.pathEdit->hwnd, EM_SETSEL, strlen(c.typed), strlen(c.typed));
        f.dialog.onCommand(1003, nullptr);
        EXPECT_EQ(c.text, f.edit()) << c.typed;
        std::string expected = *c.folder ? f.tree.dir.file(c.folder) : f.tree.dir.path();
        EXPECT_EQ(expected, f.dialog.folder.c_str()) << c.typed;
    }
    // The completed part is selected after the caret.
    f.dialog.setFolder(f.tree.dir.path().c_str());
    f.dialog.pathEdit->setTextQuiet("so");
    SendMessageA(f.dialog.pathEdit->hwnd, EM_SETSEL, 2, 2);
    f.dialog.onCommand(1003, nullptr);
    DWORD start = 0, end = 0;
    SendMessageA(f.dialog.pathEdit->hwnd, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // Two letters were typed and "song" has four, so the selection 2 to 4 covers "ng" and further
    // typing replaces it.
    EXPECT_EQ(2u, start);
    EXPECT_EQ(4u, end);
    // "X:" enters that drive's root.
    f.dialog.pathEdit->setTextQuiet("C:");
    SendMessageA(f.dialog.pathEdit->hwnd, EM_SETSEL, 2, 2);
    f.dialog.onCommand(1003, nullptr);
    EXPECT_STREQ("C:\\", f.dialog.folder.c_str());
}

TEST(QuickPick, AcceptRuleActivationAndWriteBack) {
    PickFixture f;
    stringListAppend(f.list.recentNames, f.tree.dir.file("song1.wav").c_str());
    f.dialog.pathEdit->setTextQuiet(f.tree.dir.file("missing.wav").c_str());
    EXPECT_FALSE(f.dialog.accept());
    ASSERT_EQ(1u, g_boxes.size());
    EXPECT_NE(std::string::npos, g_boxes[0].find("missing.wav"));
    // -1 means the dialog has not ended: a refused path leaves it open for another try.
    EXPECT_EQ(-1, f.dialog.result);

    // A double click on a file accepts it.
    RECT r;
    GetClientRect(f.dialog.fileList->hwnd, &r);
    // Aims at the middle of row 1. With a margin of 2 and a height of 16, y is 2 + 16 + 8 = 26,
    // inside that row's 18 to 34.
    i32 y = f.dialog.fileList->topMargin + f.dialog.fileList->itemHeight + f.dialog.fileList->itemHeight / 2;
    ASSERT_EQ(1, f.dialog.fileList->hitTest(5, y));
    SendMessageA(f.dialog.fileList->hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, y));
    EXPECT_EQ(1, f.dialog.result);
    EXPECT_EQ(f.tree.dir.file("song2.wav"), f.dialog.chosenPath.c_str());
    EXPECT_EQ(f.tree.dir.path(), f.list.folder.c_str());
}

TEST(QuickPick, ListsCleanedAndWrittenBackOnCancel) {
    PickFixture f;
    std::string kept = f.tree.dir.file("song1.wav"), gone = f.tree.dir.file("gone.wav");
    // The kept file is listed twice on purpose: cleaning drops the missing path but leaves
    // duplicates alone.
    const char* files[] = {kept.c_str(), gone.c_str(), kept.c_str()};
    for (const char* p : files) stringListAppend(f.dialog.favFiles, p);
    std::string folderKept = f.tree.dir.file("beta"), folderGone = f.tree.dir.file("nowhere");
    for (const char* p : {folderGone.c_str(), folderKept.c_str()}) stringListAppend(f.dialog.recentFolders, p);
    f.dialog.onCommand(1016, nullptr);
    f.dialog.onCommand(1019, nullptr);
    EXPECT_EQ(kept + "|" + kept, join(f.dialog.favFiles));
    EXPECT_EQ(folderKept, rows(f.dialog.recentFolderList));

    // Add the selected file to the favourites once; the Favourites page is left for Recent.
    f.dialog.fileList->setCaret(1);
    // The caret is on song2.wav. The second identical command must find it already listed and add
    // nothing.
    f.dialog.onCommand(1006, nullptr);
    f.dialog.onCommand(1006, nullptr);
    EXPECT_EQ(kept + "|" + kept + "|" + f.tree.dir.file("song2.wav"), rows(f.dialog.favouriteFileList));
    f.dialog.tabs->strip->select(1);
    g_answer = 7;
    f.dialog.onCommand(1011, nullptr);  // not confirmed: kept
    EXPECT_EQ(3u, f.dialog.favFiles.count);

    // Cancel still writes back the favourites, the recent folders and the page; only the choice is
    // dropped.
    f.dialog.onCommand(2, nullptr);
    EXPECT_EQ(2, f.dialog.result);
    EXPECT_EQ(3u, favouriteFiles().count);
    EXPECT_EQ(folderKept, join(f.list.recentFolders));
    EXPECT_EQ(1, quickPickPage);
    // The page is a global that the fixture does not reset, so it is put back here for the tests
    // that follow.
    quickPickPage = 0;
}

TEST(QuickPick, RenameAndDeleteInTheFolder) {
    PickFixture f;
    f.dialog.fileList->setCaret(0);
    {
        // The block ends this answer before the next is created, so two of them never reply to the
        // same dialog.
        RenameAnswer answer("renamed.wav");
        f.key(VK_F2);
        // The text dialog opened with the old name already filled in.
        EXPECT_EQ("song1.wav", answer.seen);
    }
    EXPECT_TRUE(f.tree.dir.exists("renamed.wav"));
    EXPECT_EQ("renamed.wav|song2.wav", files(f.dialog.fileList));
    {
        RenameAnswer answer("..\\out.wav");  // would leave the folder
        f.dialog.fileList->setCaret(0);
        f.dialog.onCommand(1004, nullptr);
    }
    EXPECT_TRUE(f.tree.dir.exists("renamed.wav"));
    // The one box comes from the refused name; the successful rename raised none.
    ASSERT_EQ(1u, g_boxes.size());
    f.dialog.fileList->setCaret(1);
    // Deleting asks first, and g_answer is still 6, so the file goes. That question is the second
    // box.
    f.key(VK_F8);
    EXPECT_EQ(2u, g_boxes.size());
    EXPECT_NE(std::string::npos, g_boxes[1].find("song2.wav"));
    EXPECT_FALSE(f.tree.dir.exists("song2.wav"));
    EXPECT_EQ("renamed.wav", files(f.dialog.fileList));
}

TEST(QuickPick, DrivesShowTheirImageAndTheWheelTurnsTheListUnderThePointer) {
    PickFixture f;
    const COLORREF driveInk = RGB(64, 64, 64);
    // Counts the pixels of the drive picture's ink inside the row's first cell.
    auto shown = [&](u64 row) {
        return countShownPixels(f.dialog.folderList->hwnd, f.dialog.folderList->cellRect(row, 0), driveInk);
    };
    // Folder rows have no picture; every drive row has one.
    EXPECT_EQ(0, shown(0) + shown(1));
    f.dialog.setFolder("");
    ASSERT_GE(f.dialog.folderList->itemCount(), 2);
    for (i32 row = 0; row < f.dialog.folderList->itemCount(); ++row) EXPECT_GE(shown((u64)row), 40) << row;
    saveWindowShot(f.dialog.hwnd, "quick_pick_drives.bmp");

    // Enough folders to scroll; the wheel turned with the focus in the edit line moves the folder list.
    for (i32 i = 0; i < 60; ++i) createDirectory(f.tree.dir.file(("dir" + std::to_string(100 + i)).c_str()).c_str());
    // Setting the same folder again reads the new directories: "..", Alpha, beta and 60 more make
    // 63 rows.
    f.dialog.setFolder(f.tree.dir.path().c_str());
    ASSERT_GT(f.dialog.folderList->itemCount(), 60);
    InputSeam seam;
    seam.active = f.dialog.hwnd;
    f.dialog.pathEdit->setFocusSafe();
    // The wheel message is posted to the edit line, so the focus must have arrived there before
    // the test means anything.
    ASSERT_TRUE(pumpUntil([&] { return GetFocus() == f.dialog.pathEdit->hwnd; }));
    RECT cell = f.dialog.folderList->cellRect(1, 0);
    seam.pointAt(f.dialog.folderList->hwnd, cell.left + 5, cell.top + 3);
    const i64 before = f.dialog.folderList->vertical.origin;
    // -120 is one notch towards the user. The casts keep it as a 16-bit value in the high word,
    // and the lParam carries the pointer in screen coordinates.
    PostMessageA(f.dialog.pathEdit->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(i16)-120),
                 MAKELPARAM(seam.cursor.x, seam.cursor.y));
    EXPECT_TRUE(pumpUntil([&] { return f.dialog.folderList->vertical.origin > before; }));
    EXPECT_EQ(f.tree.dir.path(), f.dialog.folder.c_str());
}
