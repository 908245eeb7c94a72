#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "core/error.h"
#include "core/gfile.h"
#include "gui/input/system_input.h"
#include "gui/paint/colors.h"
#include "gui/paint/text_measure.h"
#include "gui/controls/notes.h"
#include "gui/controls/status_line.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/frame/open_file_registry.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_window.h"
#include "tests/gui/dialogs/scripted_file_dialog.h"
#include "tests/spectrum/harmonic_window_fixture.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/test_support.h"

namespace {
std::vector<std::string> boxes;
// Takes the place of the real box and returns at once, so a command that reports something does
// not wait for a click.
i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
    boxes.push_back(text);
    return 1;
}
// File errors come through the error box.
void recordError(GWindow*, const char* text) { boxes.push_back(text); }
std::string& chosen = scriptedFileChoice();

// The harmonic dialog's answer: the values and switches it returns, and what it was shown.
struct DialogScript {
    bool ok = true;
    HarmonicRecord values{};
    u32 applied = 0;
    std::vector<i32> forms;
    std::vector<HarmonicRecord> shown;
} script;
// The incoming values are recorded before the answer overwrites them, so a test can see what the
// dialog was opened with. With ok false, values and applied stay untouched, as after a cancel.
bool scriptedDialog(GWindow*, i32 form, const char*, HarmonicRecord* values, u32* applied) {
    script.forms.push_back(form);
    script.shown.push_back(*values);
    if (!script.ok) return false;
    *values = script.values;
    *applied = script.applied;
    return true;
}

// Frequency and base are set equal and the note is derived from them, so a record is consistent
// from the start: 440 gives note 9, octave 4.
HarmonicRecord rec(double frequency, double amplitude = 1000.0) {
    HarmonicRecord r;
    r.frequency = r.baseFrequency = frequency;
    r.amplitude = amplitude;
    HarmonicRecord::updateNote(&r);
    return r;
}

// Comparing raw memory covers every field at once, so an undo that loses a note or a phase fails
// too. Sizes are compared first because memcmp reads a's length from both; the empty case keeps
// null data pointers away from it.
bool sameBytes(const std::vector<HarmonicRecord>& a, const std::vector<HarmonicRecord>& b) {
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size() * sizeof(HarmonicRecord)) == 0);
}

using Page = SpectrumPage;

struct SpectrumWindowTest : ::testing::Test {
    TestApplication app;
    TempDir files;
    void SetUp() override {
        boxes.clear();
        // A fresh script drops the forms and values recorded by the previous test and sets ok back
        // to true with no switches applied.
        script = DialogScript();
        setMessageBoxSink(recordBox);
        setErrorBoxHook(recordError);
        scriptedFileDialogs();
        SpectrumCalls::runSineGenDialog = scriptedDialog;
        SpectrumCalls::fitAfterFft = true;
        // The clipboard outlives a page, so records copied in one test would otherwise enable
        // Paste in the next.
        arrayFree(harmonicClipboard.records);
    }
    void TearDown() override {
        setMessageBoxSink(nullptr);
        setErrorBoxHook(nullptr);
        fileDialogSystem = fileDialogSystemDefaults;
        SpectrumCalls::runSineGenDialog = nullptr;
        chosen.clear();
    }
    // Binary mode keeps \r\n as two bytes, which the exact comparison of exported text relies on.
    // A file that cannot be opened reads as an empty string.
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};
}  // namespace

TEST_F(SpectrumWindowTest, CommandStatesFollowTheDocumentAndTheCaret) {
    Page p;
    // These commands need a document, so they start disabled, whereas import is enabled because it
    // can create one.
    const u32 docCommands[] = {SpectrumInsert, SpectrumEdit, SpectrumExportCsv, SpectrumDelete, SpectrumClear, SpectrumTest};
    for (u32 id : docCommands) EXPECT_EQ(p.page->commandState(id), CommandDisabled) << id;
    EXPECT_EQ(p.page->commandState(SpectrumImportCsv), CommandEnabled);
    EXPECT_FALSE(IsWindowEnabled(p.page->table->hwnd));
    EXPECT_EQ(p.page->table->rowCount(), 0u);

    // No harmonics: one empty row; EDIT there inserts.
    p.set({});
    EXPECT_EQ(p.page->table->rowCount(), 1u);
    EXPECT_TRUE(IsWindowEnabled(p.page->table->hwnd));
    EXPECT_EQ(p.page->commandState(SpectrumDelete), CommandDisabled);
    // Row 0 is the empty row here, so the edit has no record to change and adds the dialog's
    // answer as the first one.
    p.select({0}, 0);
    EXPECT_EQ(p.page->commandState(SpectrumEdit), CommandEnabled);
    script.values = rec(440.0, 5000.0);
    p.command(SpectrumEdit);
    ASSERT_EQ(p.page->list.count, 1u);
    EXPECT_EQ(script.forms, std::vector<i32>{HarmonicDialogOne});
    EXPECT_EQ(p.page->list[0].amplitude, 5000.0);

    p.set({rec(100), rec(200), rec(300)});
    // Three records fill rows 0 to 2 and row 3 is the empty one. Cutting up needs a record above
    // the caret, so only row 0 disables it; cutting down needs one below, so rows 2 and 3 disable
    // it.
    const struct {
        i64 caret;
        i32 up, down;
    } cases[] = {{0, CommandDisabled, CommandEnabled}, {1, CommandEnabled, CommandEnabled},
                 {2, CommandEnabled, CommandDisabled}, {3, CommandEnabled, CommandDisabled}};
    for (const auto& c : cases) {
        p.select({}, c.caret);
        EXPECT_EQ(p.page->commandState(SpectrumCutUp), c.up) << c.caret;
        EXPECT_EQ(p.page->commandState(SpectrumCutDown), c.down) << c.caret;
    }
}

TEST_F(SpectrumWindowTest, SaveAndOpenRoundTripAndARejectedFileLeavesNoDocument) {
    Page a;
    a.set({rec(110, 3000), rec(220, 1500)}, 48000, 4096);
    a.select({0}, 0);
    // The deletion gives the history a step, so the checks after saving show that the save emptied
    // it and cleared the modified state.
    a.command(SpectrumDelete);
    EXPECT_TRUE(a.page->history.canUndo());
    std::string path = files.file("one.ovt");
    a.page->saveDocument(path.c_str(), 0);
    EXPECT_FALSE(a.page->history.canUndo());
    EXPECT_FALSE(a.page->isModified());

    Page b(20);
    b.page->loadDocument(path.c_str(), nullptr);
    ASSERT_TRUE(b.page->hasDocument());
    EXPECT_TRUE(sameBytes(b.records(), a.records()));
    EXPECT_EQ(b.page->head.sampleRate, 48000u);
    EXPECT_EQ(b.page->head.fftSize, 4096u);
    // One record was left after the deletion; the table adds its empty row to make 2, while the
    // pane counts the record alone.
    EXPECT_EQ(b.page->table->rowCount(), 2u);
    EXPECT_EQ(b.page->pane->recordCount, 1);

    files.write("bad.ovt", "not a spectrum at all");
    std::string bad = files.file("bad.ovt");
    boxes.clear();
    // Page b still holds the good document at this point. The failed load must drop it along with
    // its path and records, so that a later Save cannot write the old spectrum over the rejected
    // file.
    b.page->loadDocument(bad.c_str(), nullptr);
    EXPECT_FALSE(b.page->hasDocument());
    EXPECT_EQ(b.page->documentPath(), nullptr);
    EXPECT_EQ(b.page->list.count, 0u);
    EXPECT_EQ(b.page->commandState(FileCommandSave), CommandDisabled);
    EXPECT_FALSE(boxes.empty());
    EXPECT_EQ(read(bad), "not a spectrum at all");
}

TEST_F(SpectrumWindowTest, SetHarmonicsTakesTheArrayAndRecomputesNotes) {
    Page p;
    HarmonicArray a;
    HarmonicRecord r = rec(440.0);
    // Note, octave and base are made wrong on purpose; only a recomputation from the frequency of
    // 440 can turn them into 9, 4 and 440.
    r.note = 3;
    r.octave = 1;
    r.baseFrequency = 10.0;
    *a.append(1) = r;
    SpectrumHeader h;
    initSpectrumHeader(&h);
    // Clearing the flag tells setHarmonics that the stored notes are stale, the opposite of what
    // the page helper does.
    h.flags &= ~spectrumNotesValid;
    p.page->setHarmonics(a, h);
    // The page takes the storage over rather than copying it, so the caller's array comes back
    // empty and must be filled again before another use.
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0u);
    ASSERT_EQ(p.page->list.count, 1u);
    EXPECT_EQ(p.page->list[0].note, 9u);
    EXPECT_EQ(p.page->list[0].octave, 4u);
    EXPECT_EQ(p.page->list[0].baseFrequency, 440.0);
    EXPECT_TRUE(p.page->isModified());
    EXPECT_EQ(p.page->table->rowCount(), 2u);
}

TEST_F(SpectrumWindowTest, DeleteAndCutsUndoAndRedoByteExact) {
    Page p;
    std::vector<HarmonicRecord> start;
    // Frequencies run from 100 to 700 and amplitudes from 100 to 106, so no two records are alike
    // and a wrong order shows up in the byte comparison.
    for (int i = 0; i < 7; ++i) start.push_back(rec(100.0 * (i + 1), 100.0 + i));
    p.set(start);
    // Rows 2 and 5 are 300 and 600. Removing them leaves 100, 200, 400, 500, 700, which puts 400
    // at index 2 and 700 at index 4.
    p.select({2, 5}, 5);
    p.command(SpectrumDelete);
    ASSERT_EQ(p.page->list.count, 5u);
    std::vector<HarmonicRecord> after = p.records();
    EXPECT_EQ(after[2].frequency, 400.0);
    EXPECT_EQ(after[4].frequency, 700.0);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));
    p.command(SpectrumRedo);
    EXPECT_TRUE(sameBytes(p.records(), after));
    // Brings back the seven records, since both cuts below count from the full list.
    p.command(SpectrumUndo);

    // The caret's own row survives either cut. Cutting up from row 3 removes rows 0 to 2 and
    // leaves 400 in front; cutting down removes rows 4 to 6 and leaves 400 last.
    p.select({}, 3);
    p.command(SpectrumCutUp);
    ASSERT_EQ(p.page->list.count, 4u);
    EXPECT_EQ(p.page->list[0].frequency, 400.0);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));
    p.select({}, 3);
    p.command(SpectrumCutDown);
    ASSERT_EQ(p.page->list.count, 4u);
    EXPECT_EQ(p.page->list[3].frequency, 400.0);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));

    // Nothing selected but the empty row.
    p.select({7}, 7);
    p.command(SpectrumDelete);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(p.page->list.count, 7u);
}

TEST_F(SpectrumWindowTest, EditAppliesTheSwitchedValuesToEverySelectedRow) {
    Page p;
    p.set({rec(100, 1), rec(200, 2), rec(300, 3)});
    std::vector<HarmonicRecord> start = p.records();
    p.select({0, 2}, 0);
    script.values = rec(55.0, 777.0);
    script.values.overtone = 1;
    // Only the fields whose switch is set are taken from the dialog. The answer also carries a
    // frequency of 55, but rows 0 and 2 keep theirs and receive just the amplitude of 777.
    script.applied = ApplyAmplitude;
    p.command(SpectrumEdit);
    EXPECT_EQ(script.forms, std::vector<i32>{HarmonicDialogSeveral});
    EXPECT_EQ(script.shown[0].frequency, 100.0);
    EXPECT_EQ(p.page->list[0].amplitude, 777.0);
    EXPECT_EQ(p.page->list[0].frequency, 100.0);
    EXPECT_EQ(p.page->list[1].amplitude, 2.0);
    EXPECT_EQ(p.page->list[2].amplitude, 777.0);
    // The selection still stands from the first edit. A base of 55 with overtone 1 gives 55 * (1 +
    // 1) = 110, and the amplitude of 777 remains because its switch is now off.
    script.applied = ApplyBase | ApplyOvertone;
    p.command(SpectrumEdit);
    EXPECT_EQ(p.page->list[2].frequency, 110.0);
    EXPECT_EQ(p.page->list[2].amplitude, 777.0);
    // Each edit is one history step however many rows it touched, so two undos reach the starting
    // bytes.
    p.command(SpectrumUndo);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));

    // INSERT at the caret, the caret after it.
    p.select({}, 1);
    script.values = rec(150.0, 42.0);
    p.command(SpectrumInsert);
    ASSERT_EQ(p.page->list.count, 4u);
    EXPECT_EQ(p.page->list[1].frequency, 150.0);
    EXPECT_EQ(p.page->caretRow(), 2);
    // An insertion also becomes the default for the next new harmonic, even though the switches
    // left over from the last edit do not include the amplitude.
    EXPECT_EQ(defaultHarmonic().amplitude, 42.0);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));
}

TEST_F(SpectrumWindowTest, StrongestPowerAndStatus) {
    Page p;
    p.set({rec(0.0, 500), rec(100, 300), rec(200, 400), rec(300, 400)}, 44100, 0);
    p.select({}, 0);
    // The 0 Hz record competes like the others: its 500 is the largest amplitude, so the caret
    // stays on row 0.
    p.command(SpectrumFftMain);
    EXPECT_EQ(p.page->caretRow(), 0);
    // With row 0 down to 10, rows 2 and 3 tie at 400 and the earlier one wins, so the caret lands
    // on 2.
    p.page->list[0].amplitude = 10;
    p.command(SpectrumFftMain);
    EXPECT_EQ(p.page->caretRow(), 2);

    p.select({0, 1}, 1);
    p.command(SpectrumGetPower);
    ASSERT_EQ(boxes.size(), 1u);
    char expected[128];
    // The figure is 300 / sqrt(2), about 212.132. The selected 0 Hz row, with its amplitude of 10,
    // has no share in it.
    snprintf(expected, sizeof expected, "%.3f", 300.0 / std::sqrt(2.0));
    EXPECT_NE(boxes[0].find(expected), std::string::npos) << boxes[0];

    // The bin field needs both a sample rate and an FFT size; with either at zero it must be
    // blank, as no bin width can be worked out.
    const struct {
        u32 rate, fft;
        bool bin;
    } cases[] = {{44100, 0, false}, {0, 1024, false}, {0, 0, false}, {44100, 1024, true}};
    for (const auto& c : cases) {
        p.page->head.sampleRate = c.rate;
        p.page->head.fftSize = c.fft;
        // The header was changed directly, behind the page's back, so the status line has to be
        // refreshed before it is read.
        p.page->refreshViews();
        StatusField* bin = p.page->documentLine->field(4);
        // A null text and an empty one both count as blank.
        EXPECT_EQ(bin->text && *bin->text, c.bin) << c.rate << " " << c.fft;
    }
}

TEST_F(SpectrumWindowTest, ClipboardCarriesHeaderAndPasteIsOneStep) {
    Page a;
    a.set({rec(100), rec(200), rec(300)}, 22050, 2048);
    a.select({0, 2}, 0);
    a.command(SpectrumCopy);
    EXPECT_EQ(harmonicClipboard.records.count, 2u);

    Page b(20);
    EXPECT_EQ(b.page->commandState(SpectrumPaste), CommandEnabled);
    // Page b has no document yet, so the paste creates one and takes its rate and FFT size from
    // the copied header instead of defaults.
    b.command(SpectrumPaste);
    ASSERT_TRUE(b.page->hasDocument());
    EXPECT_EQ(b.page->head.sampleRate, 22050u);
    EXPECT_EQ(b.page->head.fftSize, 2048u);
    ASSERT_EQ(b.page->list.count, 2u);
    EXPECT_EQ(b.page->list[1].frequency, 300.0);

    // Pasting with the caret on row 1 puts the two records at rows 1 and 2 and selects exactly
    // those, pushing the old row 1 down to row 3. A single undo removes both.
    b.select({}, 1);
    b.command(SpectrumPaste);
    ASSERT_EQ(b.page->list.count, 4u);
    EXPECT_TRUE(b.page->table->selection()->isSelected(1));
    EXPECT_TRUE(b.page->table->selection()->isSelected(2));
    EXPECT_FALSE(b.page->table->selection()->isSelected(0));
    b.command(SpectrumUndo);
    EXPECT_EQ(b.page->list.count, 2u);

    // Cut of every row.
    a.command(SpectrumSelectAll);
    // The cut replaces the two records copied earlier, so the clipboard now holds three.
    a.command(SpectrumCut);
    EXPECT_EQ(a.page->list.count, 0u);
    EXPECT_EQ(harmonicClipboard.records.count, 3u);
}

TEST_F(SpectrumWindowTest, SortKeepsDcFirstAndUndoes) {
    Page p;
    p.set({rec(300, 1), rec(0.0, 9), rec(100, 5), rec(0.0, 2), rec(200, 7)});
    std::vector<HarmonicRecord> start = p.records();
    // Descending by frequency would put the 0 Hz records last, yet they stay in front of 300, 200,
    // 100. Of those two, the one from the later row, with amplitude 2, comes first.
    p.page->sortByColumn(0, false);
    std::vector<double> f;
    for (const HarmonicRecord& r : p.records()) f.push_back(r.frequency);
    EXPECT_EQ(f, (std::vector<double>{0, 0, 300, 200, 100}));
    EXPECT_EQ(p.page->list[0].amplitude, 2.0);
    // Column 6 orders by amplitude, and there 0 Hz has no privilege: the record with amplitude 9
    // goes to the end.
    p.page->sortByColumn(6, true);
    EXPECT_EQ(p.page->list[0].amplitude, 1.0);
    EXPECT_EQ(p.page->list[4].amplitude, 9.0);
    p.command(SpectrumUndo);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));
}

TEST_F(SpectrumWindowTest, ExportWritesNineFieldsAndImportReadsThemBack) {
    Page p;
    HarmonicRecord r = rec(440.0, 10000.0);
    p.set({r, rec(261.6, 20.5)});
    // Only the selected row is exported, so the file must hold one line although the page has two
    // records.
    p.select({0}, 0);
    chosen = files.file("one.csv");
    p.command(SpectrumExportCsv);
    // The sixth field is derived from the frequency: 1000 / 440 = 2.272727, the period in
    // milliseconds.
    EXPECT_EQ(read(chosen), "440.000000;9;4;440.000000;0;2.272727;10000.000000;0.000000;0.000000\r\n");

    // A phase other than zero, so that losing it on the way through the file would be noticed. The
    // copy for comparison is taken after this change.
    p.page->list[1].phase = 1.0;
    p.command(SpectrumSelectAll);
    chosen = files.file("all.csv");
    p.command(SpectrumExportCsv);
    std::vector<HarmonicRecord> start = p.records();

    Page q(20);
    // The chosen path still names the file just exported, so the empty page reads back what the
    // first one wrote.
    q.command(SpectrumImportCsv);
    ASSERT_EQ(q.page->list.count, 2u);
    for (u32 i = 0; i < 2; ++i) {
        // The text has six decimals, so values are compared within that precision; notes and
        // octaves are whole numbers and must match exactly.
        EXPECT_NEAR(q.page->list[i].frequency, start[i].frequency, 1e-6);
        EXPECT_EQ(q.page->list[i].note, start[i].note);
        EXPECT_EQ(q.page->list[i].octave, start[i].octave);
        EXPECT_NEAR(q.page->list[i].amplitude, start[i].amplitude, 1e-6);
        EXPECT_NEAR(q.page->list[i].phase, start[i].phase, 1e-7);
    }

    // At caret row 1 of the first page, one undo step.
    p.select({}, 1);
    // The imported 440 and 261.6 take rows 1 and 2, so the page's own 261.6 moves from row 1 to
    // row 3.
    p.command(SpectrumImportCsv);
    ASSERT_EQ(p.page->list.count, 4u);
    EXPECT_NEAR(p.page->list[1].frequency, 440.0, 1e-9);
    EXPECT_NEAR(p.page->list[3].frequency, 261.6, 1e-9);
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), start));

    // Every field is written whole, however long its text.
    for (double amplitude : {1e70, -2.5e300}) {
        Page big;
        big.set({rec(440.0, amplitude)});
        big.select({0}, 0);
        chosen = files.file("big.csv");
        big.command(SpectrumExportCsv);
        EXPECT_GT(read(chosen).size(), 70u);
        Page back;
        back.command(SpectrumImportCsv);
        ASSERT_EQ(back.page->list.count, 1u) << amplitude;
        EXPECT_EQ(back.page->list[0].amplitude, amplitude);
        EXPECT_EQ(back.page->list[0].frequency, 440.0);
    }
}

TEST_F(SpectrumWindowTest, ImportStopsAtTheFirstBadLine) {
    const std::string good = "440.000000;9;4;440.000000;0;2.272727;10000.000000;0.000000;0.000000\r\n";
    const struct {
        const char* second;
        const char* message;
    } cases[] = {
        {"220.0;x;3;220.0;0;0;5.0;0;0\r\n", "Bad integer format"},
        {"nan;9;3;220.0;0;0;5.0;0;0\r\n", "Bad double format"},
        {"220.0;9;3;220.0;0;0;inf;0;0\r\n", "Bad double format"},
        {"220.0;9;3;220.0;0;0;5.0;0;0;7\r\n", "too many"},
    };
    for (const auto& c : cases) {
        files.write("in.csv", good + c.second);
        chosen = files.file("in.csv");
        boxes.clear();
        Page p;
        p.command(SpectrumImportCsv);
        // The line read before the error is kept and forms an undoable step, so one record
        // remains, one box names the problem, and an undo empties the list.
        ASSERT_EQ(p.page->list.count, 1u) << c.second;
        EXPECT_EQ(p.page->list[0].frequency, 440.0);
        ASSERT_EQ(boxes.size(), 1u) << c.second;
        EXPECT_NE(boxes[0].find(c.message), std::string::npos) << boxes[0];
        p.command(SpectrumUndo);
        EXPECT_EQ(p.page->list.count, 0u);
    }
    files.write("empty.csv", "");
    chosen = files.file("empty.csv");
    Page e;
    e.command(SpectrumImportCsv);
    EXPECT_EQ(e.page->list.count, 0u);
    // An empty file is not an error: it adds no record, but the import still leaves a step in the
    // history.
    EXPECT_TRUE(e.page->history.canUndo());
}

TEST_F(SpectrumWindowTest, CaretAndMarkerFollowEachOther) {
    Page p;
    p.set({rec(100, 1000), rec(2000, 3000), rec(4000, 2000)});
    p.page->table->setCaretRow(1);
    EXPECT_EQ(p.page->pane->markerIndex, 1);
    EXPECT_EQ(p.page->lastCaretRow, 1);
    // The guard must be down again after each exchange between table and pane, whichever side
    // started it.
    EXPECT_FALSE(harmonicSyncGuard);
    // A press in the pane over the third harmonic moves the table's caret there and nothing back.
    i32 x = p.page->pane->pixelOf(4000.0);
    RECT c;
    GetClientRect(p.page->pane->hwnd, &c);
    LPARAM at = MAKELPARAM(x, c.bottom / 2);
    // SendMessage returns only after the pane has handled the press, so caret and marker can be
    // checked right after the release.
    SendMessageA(p.page->pane->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(p.page->pane->hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(p.page->caretRow(), 2);
    EXPECT_EQ(p.page->pane->markerIndex, 2);
    EXPECT_FALSE(harmonicSyncGuard);
    // The caret on the empty row removes the marker.
    p.page->table->setCaretRow(3);
    EXPECT_EQ(p.page->pane->markerIndex, -1);
}

namespace {
// Screen coordinates that stand in for the mouse while a test has fakeCursorPos installed, which
// makes the result independent of the real pointer.
POINT fakeCursor;
BOOL fakeCursorPos(POINT* p) {
    *p = fakeCursor;
    return TRUE;
}

// The width the line needs to show its field texts whole.
i32 neededWidth(GStatusLine* line) {
    i32 w = 2;
    for (u32 i = 0; i < line->fields.count; ++i) {
        StatusField* f = line->field(i);
        if (f->text && *f->text) w += textExtent(getMessageFont(), f->text).cx + 6;
    }
    return w;
}
}  // namespace

TEST_F(SpectrumWindowTest, ZoomAndCursorLinesAreWideEnoughForTheirTexts) {
    Page p;
    p.set({rec(100.0, 3000), rec(11000.0, 20000)});
    // The cursor near the pane's right end: a five-digit frequency and a note.
    RECT pane;
    GetWindowRect(p.page->pane->hwnd, &pane);
    fakeCursor = POINT{pane.right - 3, (pane.top + pane.bottom) / 2};
    systemInput.cursorPos = fakeCursorPos;
    p.page->refreshCursorLine();
    // The real cursor function is put back straight after the refresh, so the fake position serves
    // this one call.
    systemInput.cursorPos = systemInputDefaults.cursorPos;
    ASSERT_TRUE(p.page->cursorLine->field(1)->text);
    p.page->zoomLine->setFieldTextF(0, ravoText(RavoText::HarmonicZoom), 123.457, 0.0123457);
    // Paints the windows now rather than at the next message; the pixel count below reads the
    // screen and would otherwise see old contents.
    RedrawWindow(p.owner.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    RECT doc, zoom, cursor;
    GetWindowRect(p.page->documentLine->hwnd, &doc);
    GetWindowRect(p.page->zoomLine->hwnd, &zoom);
    GetWindowRect(p.page->cursorLine->hwnd, &cursor);
    for (GStatusLine* line : {p.page->zoomLine, p.page->cursorLine}) {
        RECT r;
        GetClientRect(line->hwnd, &r);
        EXPECT_GE(r.right, neededWidth(line)) << line->field(0)->text;
        // Text is drawn across the line, not only at its left end.
        i32 half = r.right / 2;
        HDC dc = GetDC(line->hwnd);
        i32 inked = 0;
        // Counts pixels of exactly the text colour in the right half, leaving a margin at the
        // edges. Text cut off or drawn only at the left would leave almost none.
        for (i32 x = half; x < r.right - 4; ++x)
            for (i32 y = 2; y < r.bottom - 2; ++y) inked += GetPixel(dc, x, y) == toolkitColors.text;
        ReleaseDC(line->hwnd, dc);
        EXPECT_GT(inked, 5) << line->field(0)->text;
    }
    // Side by side in the bar: document, zoom, cursor, none over another, all inside the page.
    EXPECT_LE(doc.right, zoom.left);
    EXPECT_LE(zoom.right, cursor.left);
    RECT page;
    GetWindowRect(p.owner.hwnd, &page);
    EXPECT_LE(cursor.right, page.right);
    EXPECT_GT(doc.right - doc.left, 200);
}

TEST_F(SpectrumWindowTest, CursorLineNamesFrequencyNoteAmplitudeAndPhase) {
    // The phase shown, so that its scale reaches below the amplitude's zero; the switches come back.
    struct Shown {
        u32& flags = appSettings.Spectrum.Pane.drawFlags;
        const u32 saved = flags;
        Shown() { flags |= PanePhaseShown; }
        ~Shown() { flags = saved; }
    } shown;
    Page p;
    p.set({rec(440.0, 3000), rec(2000.0, 20000)});
    SpectPane* pane = p.page->pane;
    const GGraphItem* amplitude = pane->itemAt(PaneAmplitude);
    const GGraphItem* phase = pane->itemAt(PanePhase);
    RECT client;
    GetClientRect(pane->hwnd, &client);
    const i32 x = pane->pixelOf(440.0) + 1;
    // Rows by the value they aim at; the amplitude and phase shown when in their ranges, each within
    // one pixel of its scale of the aim.
    const struct Case {
        const char* what;
        i32 y;
        bool amplitudeShown, phaseShown;
        double amplitudeAim, phaseAim;
    } cases[] = {
        {"amplitude 20000", pane->pixelOfValue(20000, false), true, true, 20000,
         pane->valueAtY(pane->pixelOfValue(20000, false), true)},
        {"phase -90", pane->pixelOfValue(-90, true), true, true, pane->valueAtY(pane->pixelOfValue(-90, true), false), -90},
        {"phase -170", pane->pixelOfValue(-170, true), true, true, pane->valueAtY(pane->pixelOfValue(-170, true), false), -170},
        {"phase -200", pane->pixelOfValue(-200, true), true, false, pane->valueAtY(pane->pixelOfValue(-200, true), false), 0},
        {"amplitude 36000", pane->pixelOfValue(36000, false), false, false, 0, 0},
    };
    RECT screen;
    GetWindowRect(pane->hwnd, &screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A row outside the pane would test nothing, so the aim must lie inside its client area
        // first.
        ASSERT_GT(c.y, 0);
        ASSERT_LT(c.y, client.bottom);
        // The aim is in the pane's own pixels while the cursor is asked for in screen coordinates,
        // so the pane's corner is added.
        fakeCursor = POINT{screen.left + x, screen.top + c.y};
        systemInput.cursorPos = fakeCursorPos;
        p.page->refreshCursorLine();
        systemInput.cursorPos = systemInputDefaults.cursorPos;
        GStatusLine* line = p.page->cursorLine;
        ASSERT_TRUE(line->field(0)->text);
        int hz = 0, value = 0;
        ASSERT_EQ(sscanf(line->field(0)->text, "%d Hz", &hz), 1);
        EXPECT_NEAR(hz, 440, 5);
        EXPECT_STREQ(line->field(1)->text, (std::string(noteName(9)) + octaveName(4)).c_str());
        const char* amplitudeText = line->field(2)->text;
        EXPECT_EQ(amplitudeText && *amplitudeText, c.amplitudeShown);
        if (c.amplitudeShown) {
            ASSERT_TRUE(amplitudeText);
            ASSERT_EQ(sscanf(amplitudeText, ravoText(RavoText::HarmonicCursorAmplitude), &value), 1);
            // One pixel covers 1 / scaleY units, and 1 more allows for rounding to a whole number:
            // a scale of 0.01 pixels per unit would permit a difference of 101.
            EXPECT_NEAR(value, c.amplitudeAim, 1.0 / amplitude->scaleY + 1);
        }
        const char* phaseText = line->field(3)->text;
        if (!c.phaseShown && c.amplitudeShown) { EXPECT_TRUE(!phaseText || !*phaseText) << phaseText; }
        if (c.phaseShown) {
            ASSERT_TRUE(phaseText && *phaseText);
            ASSERT_EQ(sscanf(phaseText, ravoText(RavoText::HarmonicCursorPhase), &value), 1);
            EXPECT_NEAR(value, c.phaseAim, 1.0 / phase->scaleY + 1);
        }
    }
    // Over the pane without a document the line is empty.
    p.page->newSpectrum();
    systemInput.cursorPos = fakeCursorPos;
    p.page->refreshCursorLine();
    systemInput.cursorPos = systemInputDefaults.cursorPos;
    for (u32 i = 0; i < 4; ++i) {
        const char* t = p.page->cursorLine->field(i)->text;
        EXPECT_TRUE(!t || !*t) << i;
    }
}
