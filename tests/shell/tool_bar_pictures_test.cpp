// The tool-bar actions' pictures: every listed action gets its picture, and the Editor tab's tool
// bars show them in a real main window; the options pages list shows each page's picture.
#include <gtest/gtest.h>

#include <string>

#include "app/options_dialog.h"
#include "app/window_kinds.h"
#include "editor/editor_window.h"
#include "gui/frame/file_placer.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "gui/kernel/modal_run.h"
#include "gui/paint/colors.h"
#include "gui/views/tree_table.h"
#include "tests/gui/dib_canvas.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"

namespace {
// Pixels of the exact colour in what the window shows, its tool bars included.
i32 countColour(HWND window, COLORREF colour) {
    std::unique_ptr<DibCanvas> shot = shootWindow(window);
    return shot->width * shot->height - shot->countOther(colour);
}
}  // namespace

TEST_F(MainWindowTest, ToolBarActionsHaveTheirPictures) {
    // Play, record, open; a record with a picture of its own keeps it.
    for (i32 id : {314, 315, 104, 408, 613}) {
        GActionItem* action = actionById(id);
        ASSERT_NE(nullptr, action) << id;
        EXPECT_NE(0u, action->bitmapId) << id;
        EXPECT_NE(nullptr, actionImageList(action, nullptr)) << id;
    }
    EXPECT_EQ(3015u, actionById(366)->bitmapId);
    // Every button of every kind's default tool bars: none is left a blank square.
    for (u32 kind : {KindConverter, KindAcm, KindDevices, KindAnalyzer, KindNotesEditor, KindSpectrum, KindEditor,
                     KindWelcome, KindInstrument}) {
        WindowKind* record = programWindowKind(kind);
        ASSERT_NE(nullptr, record) << kind;
        for (GToolBarSpec* spec = record->firstSpec; spec; spec = spec->next) {
            if (spec->entryKind != SpecToolBar) continue;
            for (i32 i = 0; i < spec->defaultCount; ++i) {
                const i32 id = spec->defaultIds[i];
                if (id < 0) continue;
                GActionItem* action = actionById(id);
                EXPECT_TRUE(action && action->bitmapId != 0) << spec->name << ": " << id;
            }
        }
    }

    TempDir& dir = tempDir();
    std::string path = dir.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 0.5 sine 300"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    GFilePlacer* opened = openDocumentInWindow(w, KindEditor, path.c_str());
    ASSERT_NE(nullptr, opened);
    pumpUntil([] { return false; }, 300);
    saveWindowShot(w->hwnd, "tool_bar_pictures.bmp");
    // The play button's green and the record button's red stand in the Editor's tool bars.
    EXPECT_GT(countColour(w->hwnd, RGB(0, 150, 40)), 20);
    EXPECT_GT(countColour(w->hwnd, RGB(210, 30, 30)), 20);
}

namespace {
// Looks at the options dialog when it opens: every page's picture in its row, the rows on the
// face colour; then cancels it.
class OptionsLook : public GItemBase {
public:
    bool onIdle() override {
        GDialog* dialog = pendingModalDialog();
        if (!dialog || !dialog->isKindOf(TypeOptionsDialog) || looked || !IsWindowVisible(dialog->hwnd)) return false;
        looked = true;
        OptionsDialog* options = static_cast<OptionsDialog*>(dialog);
        GTreeView* pages = options->pageList;
        rows = pages->rowNodeCount();
        for (i32 page = 0; page < rows; ++page) {
            std::unique_ptr<DibCanvas> picture = loadPicture(OptionsFirstPageImage + (u32)page);
            RECT cell = pages->cellRect((u64)page, 0);
            if (picture && showsPicture(pages->hwnd, cell, *picture)) ++pictured;
        }
        RECT last = pages->cellRect((u64)(rows - 1), 0);
        HDC dc = GetDC(pages->hwnd);
        fill = GetPixel(dc, last.right - 3, last.top + 2);
        ReleaseDC(pages->hwnd, dc);
        saveWindowShot(dialog->hwnd, "options_pages.bmp");
        dialog->endDialog(2);
        return false;
    }
    bool looked = false;
    i32 rows = 0, pictured = 0;
    COLORREF fill = 0;
};
}  // namespace

TEST_F(MainWindowTest, TheOptionsPagesShowTheirPicturesOnTheFaceColour) {
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    OptionsLook look;
    ListenerChain::append(app.app.pendingWorkList, look.lifeRecord());
    command(w, 563);
    ASSERT_TRUE(pumpUntil([&] { return look.looked && !pendingModalDialog(); }));
    EXPECT_EQ(OptionsPageCount, look.rows);
    EXPECT_EQ(OptionsPageCount, look.pictured);
    EXPECT_EQ(toolkitColors.background, look.fill);
}
