// Every table with check cells holds whole check squares, whatever gives it the cells: a column
// specification, the Tracks dialog's model or the record repair dialog's mixer lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "editor/editor_window.h"
#include "editor/track_dialogs.h"
#include "editor/wave_pane.h"
#include "gui/layout/layout_builder.h"
#include "gui/views/cell_format.h"
#include "gui/views/table.h"
#include "mm/mm_settings.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mixer_line_table.h"
#include "tools/mixer_panel.h"
#include "tools/repair_wave_in_dialog.h"

// One check runs over tables from three sources: each case builds or opens its table and hands it,
// with the index of its check column, to a callback while the table still exists. The stereo file
// is opened in an editor page first, so that the command for the Tracks dialog has a document with
// two tracks to work on.
TEST_F(MainWindowTest, EveryTableWithCheckCellsHoldsWholeSquares) {
    TempDir& dir = tempDir();
    const std::string wave = dir.file("pair.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 2 -b 16 \"" + unixPath(wave) + "\" synth 0.25 sine 300 sine 500 vol 0.5"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, openDocumentInWindow(w, KindEditor, wave.c_str()));

    // Each case shows its table to the check while the table lives.
    typedef std::function<void(GTable*, i32)> Check;
    const struct {
        const char* name;
        std::function<void(const Check&)> show;
    } cases[] = {
        {"a column specification",
         [&](const Check& check) {
             GLayoutBuilder b(w);
             b.current = w->content->asLayoutItem();
             GTableDesc desc;
             desc.columnSpec = "On:C:W=40,Name:W=80";
             GTable* table = createTable(b.current, w, desc);
             check(table, 0);
             // A failed ASSERT in the callback returns from the callback alone, so a null table
             // can still reach this line.
             if (table) deleteChildCell(table);
         }},
        {"the Tracks dialog",
         [&](const Check& check) {
             // The script is set up before the command, because the dialog is modal and the
             // command returns only once the posted IDCANCEL has closed it.
             ModalScript script(TypeGModifyTracksDialog, {[&](GDialog& d) {
                 check(static_cast<GModifyTracksDialog&>(d).table, 1);
                 ModalScript::post(d, IDCANCEL);
             }});
             command(w, 561);
             EXPECT_EQ(1, script.runs);
         }},
        {"the record repair dialog",
         [&](const Check& check) {
             ModalScript script(TypeRepairWaveInDialog, {[&](GDialog& d) {
                 check(static_cast<GRepairWaveInDialog&>(d).table, MixerLineTableModel::AudibleColumn);
                 ModalScript::post(d, IDCANCEL);
             }});
             SoundSettings sound;
             mixerRepairDialog(w, &sound, false);
             EXPECT_EQ(1, script.runs);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A dialog that does not open would not call the callback, and the case would pass with
        // nothing tested; the flag turns that into a failure.
        bool checked = false;
        c.show([&](GTable* table, i32 column) {
            checked = true;
            ASSERT_NE(nullptr, table);
            // A row of 22 pixels leaves 7 to spare, above and below together, for the square of
            // 15.
            EXPECT_GE(table->rowHeightPixels(), 22);
            const RECT square = checkSquareRect(table->cellRect(0, column));
            EXPECT_EQ(15, square.right - square.left);
            EXPECT_EQ(15, square.bottom - square.top);
        });
        EXPECT_TRUE(checked);
    }
}
