/*
 * Runs a document window in which a table and a graphic pane show one shared list of records. The
 * table reaches the list through tableModel, but the pane is handed it by syncPane(), so code that
 * changes the list has to call that afterwards. Commands enter through onCommand(), usually take
 * their rows with takeSelection(), put an undo step into `history`, change the list and refresh
 * the views. The table's caret and the pane's marker follow each other through onControlNotify(),
 * with a guard against endless echoes. While a job runs, page commands are refused.
 */
#include "spectrum/harmonic_window.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/harmonic_dialog.h"
#include "app/program_file_dialogs.h"
#include "app/program_texts.h"
#include "core/exceptions.h"
#include "core/gstring.h"
#include "core/texts.h"
#include "gui/controls/line_window.h"
#include "gui/controls/notes.h"
#include "gui/controls/status_line.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/frame/stream_loan.h"
#include "gui/frame/progress_line.h"
#include "gui/input/system_input.h"
#include "gui/kernel/message_box.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/splitter.h"
#include "gui/layout/strip_item.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_pane.h"

namespace SpectrumCalls {
// Null until someone installs a dialog; insertHarmonic() and editHarmonics() do nothing as long as
// it is.
RunSineGenDialog runSineGenDialog = nullptr;
// Goes into the header of each new, still empty spectrum.
u32 fftSize = 16384;
bool fitAfterFft = true;
}  // namespace SpectrumCalls

HarmonicClipboard harmonicClipboard;

// A reference to the shared defaults: assigning through it changes what the next insert proposes.
HarmonicRecord& defaultHarmonic() { return sineDefaults(); }

namespace {
const double kPi = 3.14159265358979323846;

// The values the several-harmonics form switched on, from the dialog's record onto a record.
void applyValues(HarmonicRecord& r, const HarmonicRecord& v, u32 applied) {
    if (applied & ApplyBase) r.baseFrequency = v.baseFrequency;
    if (applied & ApplyOvertone) r.overtone = v.overtone;
    if (applied & ApplyAmplitude) r.amplitude = v.amplitude;
    if (applied & ApplyPhase) r.phase = v.phase;
    // Frequency and note are derived, so they are redone once both sources are in place. The old
    // marks are cleared with them.
    if (applied & (ApplyBase | ApplyOvertone)) {
        r.frequency = overtoneFrequency(r.baseFrequency, r.overtone);
        r.reserved16 = 0;
        HarmonicRecord::updateNote(&r);
    }
}

// A whole decimal field; false when text is left over or the number is not finite.
bool parseDouble(const char* text, double* value) {
    // `end` equal to `text` means that no number was found, as with an empty field. "12x" fails on
    // the leftover x, and "inf" or "nan" on the finite test.
    char* end = nullptr;
    *value = strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(*value);
}

// Decimal only: "3.5" is refused because ".5" is left over.
bool parseInteger(const char* text, long long* value) {
    char* end = nullptr;
    *value = strtoll(text, &end, 10);
    return end != text && *end == 0;
}

GStripItem* addStrip(GLayoutBuilder& builder, u32 key, u8 flag, const char* code) {
    GStripItem* strip = GStripItem::create(builder, key, 1, code);
    (void)flag;
    return strip;
}
}  // namespace

SpectrumWindow::SpectrumWindow(GWindow* window, WindowKind* kind, GFileDialog* openDialog, GFileDialog* saveDialog,
                               GFolderList* pickList)
    : GFilePlacer(kind, window, openDialog, saveDialog, pickList) {
    helpPage = "spectrum.htm";
    initSpectrumHeader(&head);
    head.fftSize = 16384;
    defaultHarmonic();

    GLayoutBuilder builder(window);
    // The builder nests whatever is added into its current container, starting with this window.
    // Each endContainer() closes the innermost one, so containers and ends must stay paired when
    // the layout is edited.
    builder.current = this;
    GColumnsItem* column = GColumnsItem::create(builder, "00000", "UC");
    column->digits[3] = 0;

    splitter = new GSplitterItem(window, true, 1, 2);
    builder.pushContainer(splitter, "", "UC");
    GRowItem::create(builder, "00000");
    setAlignmentCode(builder.current, "UC");
    addStrip(builder, 4, 1, "<C");
    GTableDesc desc;
    // The model is a member of this window, so the table must not delete it.
    desc.flags |= TableMultiSelect | TableModelNotOwned | TableToolTips;
    desc.columnCount = HarmonicColumnCount;
    desc.columnSpec = ravoText(RavoText::HarmonicColumns);
    desc.model = &tableModel;
    table = new GTable(window);
    table->create(desc);
    builder.add(table, "UC");
    addStrip(builder, 5, 1, ">C");
    builder.endContainer();
    GRowItem::create(builder, "00000");
    setAlignmentCode(builder.current, "UC");
    addStrip(builder, 6, 1, "<C");
    pane = new SpectPane(window);
    pane->build();
    builder.add(pane, "UC");
    addStrip(builder, 7, 1, ">C");
    builder.endContainer();
    builder.endContainer();

    addStrip(builder, 8, 0, "U^");
    GLineN* rule = new GLineN(window);
    rule->create();
    builder.add(rule, "U^");
    GRowItem::create(builder, "00000");
    setAlignmentCode(builder.current, "U^");
    progressLine = new GProgressLinePlacer(window);
    builder.add(progressLine, "<-");
    documentLine = GStatusLine::create(builder);
    zoomLine = GStatusLine::create(builder);
    cursorLine = GStatusLine::create(builder);
    setAlignmentCode(zoomLine, ">-");
    setAlignmentCode(cursorLine, ">-");
    // Wide enough for their longest texts, so that they keep their width as the values change.
    char zoomSample[128];
    snprintf(zoomSample, sizeof zoomSample, ravoText(RavoText::HarmonicZoom), 888.888, 0.0888888);
    zoomLine->reserveWidthFor({zoomSample});
    char amplitudeSample[64], phaseSample[64];
    snprintf(amplitudeSample, sizeof amplitudeSample, ravoText(RavoText::HarmonicCursorAmplitude), -88888);
    snprintf(phaseSample, sizeof phaseSample, ravoText(RavoText::HarmonicCursorPhase), -188);
    cursorLine->reserveWidthFor({"88888 Hz", "Sol#/10", amplitudeSample, phaseSample});
    builder.endContainer();
    builder.endContainer();

    // The table stays disabled until setDocumentShown() marks a document as present.
    EnableWindow(table->hwnd, FALSE);
    refreshViews();
}

SpectrumWindow::~SpectrumWindow() {
    dropJob();
    stopPlayback();
}

const char* SpectrumWindow::documentKindText() { return ravoText(RavoText::KindSpectrum); }

void SpectrumWindow::detach() {
    abandonJob();
    // Whatever these calls throw is dropped here, so that a page can be detached even when one of
    // them fails.
    try {
        if (forgetSpectrumPage) forgetSpectrumPage(this);
        stopPlayback();
        GFilePlacer::newDocument();
    } catch (...) {
    }
}

// Gives -1 without a table or selection. The result may also be list.count, the blank row, so
// callers compare it with the count before using it as an index.
i64 SpectrumWindow::caretRow() { return table && table->selection() ? table->selection()->caret() : -1; }

u32 SpectrumWindow::takeSelection(std::vector<u32>& rows) {
    rows.clear();
    GSelectionModel* s = table->selection();
    if (!s) return 0;
    // Row list.count is the blank one and has no record. It is really deselected, not just
    // skipped, so the table's selection and `rows` agree afterwards.
    if (s->isSelected(list.count)) s->setSelected(list.count, false);
    // Rows come out in ascending order, which the commands that walk them backwards rely on.
    for (i64 r = s->firstSelected(); r >= 0; r = s->nextSelected(r))
        if (r < (i64)list.count) rows.push_back((u32)r);
    return (u32)rows.size();
}

void SpectrumWindow::setDocumentShown() {
    EnableWindow(table->hwnd, TRUE);
    GFilePlacer::hasDocument = 1;
}

void SpectrumWindow::markModified() { setModified(true); }

// ---- views ----

void SpectrumWindow::syncPane() {
    if (!pane) return;
    if (!hasDocument()) {
        pane->clearRecords();
        return;
    }
    // onControlNotify() turns the pane's record pointers into rows by subtracting list.data. The
    // pane must therefore be given the list again whenever its storage or contents change.
    pane->setRecords(list);
    i64 r = caretRow();
    if (r >= 0 && r < (i64)list.count) {
        // Keeps the marker's own notification from moving the table's caret to the nearest record.
        HarmonicSyncScope guard;
        pane->selectNearest(list[(u32)r].frequency);
    }
}

void SpectrumWindow::refreshViews() {
    if (!documentLine) return;
    if (!hasDocument()) {
        documentLine->clearTexts();
        return;
    }
    i64 r = caretRow();
    if (r >= 0 && r < (i64)list.count)
        documentLine->setFieldTextF(0, ravoText(RavoText::HarmonicRowOf), (u32)r + 1, list.count);
    else
        documentLine->setFieldTextF(0, ravoText(RavoText::HarmonicCount), list.count);
    u32 selected = 0;
    if (GSelectionModel* s = table->selection()) {
        selected = (u32)s->selectedCount();
        // The blank row may be part of the selection but is not a harmonic.
        if (selected && s->isSelected(list.count)) --selected;
    }
    documentLine->setFieldTextF(1, ravoText(RavoText::HarmonicSelected), selected);
    if (head.sampleRate)
        documentLine->setFieldTextF(2, ravoText(RavoText::HarmonicRate), head.sampleRate / 1000.0);
    else
        documentLine->setFieldText(2, "");
    if (head.fftSize)
        documentLine->setFieldTextF(3, ravoText(RavoText::HarmonicFftSize), head.fftSize);
    else
        documentLine->setFieldText(3, "");
    // The width of one FFT bin in Hz: 44100 / 16384 is about 2.69. Both values must be nonzero for
    // it to mean anything.
    if (head.sampleRate && head.fftSize)
        documentLine->setFieldTextF(4, ravoText(RavoText::HarmonicBinWidth), (double)head.sampleRate / head.fftSize);
    else
        documentLine->setFieldText(4, "");
}

void SpectrumWindow::refreshZoomLine() {
    if (zoomLine && pane) zoomLine->setFieldTextF(0, ravoText(RavoText::HarmonicZoom), pane->scaleX * 100.0, pane->scaleY * 100.0);
}

void SpectrumWindow::refreshCursorLine() {
    if (!cursorLine || !pane) return;
    // Cleared before the checks, so that each early return leaves an empty line rather than old
    // values.
    cursorLine->clearTexts();
    POINT p;
    RECT client;
    if (!hasDocument() || !systemInput.cursorPos(&p)) return;
    ScreenToClient(pane->hwnd, &p);
    GetClientRect(pane->hwnd, &client);
    if (!PtInRect(&client, p)) return;
    double f = pane->frequencyAt(p.x);
    // Written as a negation so that NaN is refused along with 0 and negative values, none of which
    // the logarithm below could use.
    if (!(f > 0.0)) return;
    cursorLine->setFieldTextF(0, "%d Hz", (int)std::floor(f));
    // Semitones from 440 Hz, rounded to the nearest, plus 57: 440 Hz gives 57, which is note 9 of
    // octave 4. About 261.6 Hz gives 48, note 0 of octave 4. Below roughly 16 Hz k is negative and
    // the note stays blank.
    i32 k = (i32)std::floor(12.0 * std::log(f / 440.0) / std::log(2.0) + 0.5) + 57;
    if (k >= 0) {
        const i32 note = k % 12, octave = k / 12;
        cursorLine->setFieldTextF(1, "%s%s", note > 11 ? "" : noteName(note), octave > 15 ? "" : octaveName(octave));
    }
    const double amplitude = std::floor(pane->valueAtY(p.y, false));
    // The range is tested before the conversion to int, which is undefined for values that do not
    // fit; outside it the field stays blank.
    if (amplitude <= 32766.0 && amplitude >= -2147483648.0) cursorLine->setFieldTextF(2, ravoText(RavoText::HarmonicCursorAmplitude), (int)amplitude);
    const double degrees = std::floor(pane->valueAtY(p.y, true));
    if (degrees >= -180.0 && degrees <= 179.0)
        cursorLine->setFieldTextF(3, ravoText(RavoText::HarmonicCursorPhase), (int)degrees);
}

// The one refresh for a list that was replaced or changed as a whole. The guard covers the table's
// reload, so that caret changes during it do not move the pane's marker.
void SpectrumWindow::reloadAll() {
    syncPane();
    {
        HarmonicSyncScope guard;
        table->reload((u64)-1);
    }
    refreshViews();
}

// A fit needs the pane's page size: one asked before the layout gave it is done when it comes.
void SpectrumWindow::fitPane() {
    fitPending = true;
    tryPendingFit();
}

void SpectrumWindow::tryPendingFit() {
    if (!pane->hwnd) return;
    RECT client;
    GetClientRect(pane->hwnd, &client);
    // A fitted view stays fitted while the pane takes new sizes, until the user zooms.
    const bool stillFitted = fitSize.cx && pane->scaleX == fitScale[0] && pane->scaleY == fitScale[1];
    // Goes on for a requested fit, or for a fitted view whose client size has changed. A zoom by
    // the user changes the scales, which ends the second case.
    if (!fitPending && !(stillFitted && (client.right != fitSize.cx || client.bottom != fitSize.cy))) return;
    pane->onDeferredRelayout();
    // Without usable page sizes fitPending stays set, and the next setRect() or PaneResized tries
    // again.
    if (pane->horizontal.page <= 1 || pane->vertical.page <= 1) return;
    fitPending = false;
    pane->fitToWindow();
    // Size and scales are remembered together. Exact comparison of the scales works because these
    // are plain copies of what the pane holds.
    fitSize = SIZE{client.right, client.bottom};
    fitScale[0] = pane->scaleX;
    fitScale[1] = pane->scaleY;
    refreshZoomLine();
}

void SpectrumWindow::setRect(const RECT& rect) {
    // The base class lays out the children first; the fit then sees the pane's new size.
    GFilePlacer::setRect(rect);
    tryPendingFit();
}

// ---- document ----

void SpectrumWindow::newSpectrum() {
    GFilePlacer::newDocument();
    arrayFree(list);
    initSpectrumHeader(&head);
    head.fftSize = SpectrumCalls::fftSize;
    // The old steps refer to rows of the list just freed and could not be undone on a new one.
    history.reset();
    syncPane();
    {
        HarmonicSyncScope guard;
        table->reload((u64)-1);
    }
    refreshViews();
    EnableWindow(table->hwnd, FALSE);
    lastCaretRow = -1;
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
}

void SpectrumWindow::setHarmonics(HarmonicArray& array, const SpectrumHeader& header) {
    // A job still running works on the old list: it ends unapplied, and the old list's steps go.
    abandonJob();
    history.reset();
    lastCaretRow = -1;
    arrayFree(list);
    // The storage changes hands without copying. The source is emptied below so that the same
    // memory is not freed twice.
    list.data = array.data;
    list.capacity = array.capacity;
    list.count = array.count;
    array.data = nullptr;
    array.capacity = array.count = 0;
    head = header;
    // Headers without the spectrumNotesValid flag come with notes that cannot be relied on, so
    // these are computed from the records.
    if (!(head.flags & spectrumNotesValid)) recomputeHarmonicNotes(&head, list);
    // Has to come before reloadAll(): without a document syncPane() clears the pane instead of
    // filling it.
    setDocumentShown();
    setModified(true);
    reloadAll();
    if (SpectrumCalls::fitAfterFft) fitPane();
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
}

// Returns false only when queryClose() refuses, in which case the old document is untouched. A
// file that cannot be attached or read still gives true and leaves an empty window.
bool SpectrumWindow::openSpectrumFile(const char* path, GBag& viewState) {
    if (queryClose() != 0) return false;
    newSpectrum();
    if (!OpenFileRegistry::attach(path, &fileHolder)) return true;
    bool read = false;
    {
        GFile file(&errorHandler);
        StreamLoan loan(file, &fileHolder, FileFlag::Read | RegistryMode::OthersWait);
        // The handler reports and may throw; the borrow ends either way.
        try {
            // Nothing is read unless the file was really lent.
            read = loan.lent() && readSpectrumFile(&head, list, file);
        } catch (GException&) {
            read = false;
        }
    }
    // A file that could not be read leaves the window without document and path.
    if (!read) {
        // A failed read may have filled part of the list, so the records and the header are both
        // dropped.
        arrayFree(list);
        initSpectrumHeader(&head);
        OpenFileRegistry::detach(&fileHolder);
        reloadAll();
        return true;
    }
    setDocumentShown();
    // Focus is taken only in a visible window whose root is the active one, so opening a file in
    // the background does not steal it.
    if (window && IsWindowVisible(window->hwnd) && GetActiveWindow() == GetAncestor(window->hwnd, GA_ROOT))
        table->setFocusSafe();
    reloadAll();
    bool restored = false;
    // A view state with unread bytes is tried first. If it is empty or cannot be read, the whole
    // spectrum is fitted instead.
    if (viewState.pos < viewState.size) {
        try {
            pane->readViewState(viewState);
            restored = true;
        } catch (...) {
        }
    }
    if (!restored) fitPane();
    notifyPage(PageTitleChanged);
    notifyPage(PageStateChanged);
    return true;
}

void SpectrumWindow::saveFile(GFile& file, u32 flags) {
    (void)flags;
    // Failure is reported as an exception because the method has no result to return.
    if (!writeSpectrumFile(&head, list, file)) throw GException();
}

void SpectrumWindow::writeFile(const char* path, u32 flags) {
    GFilePlacer::writeFile(path, flags);
    // Reached only when the base class has finished without throwing, so a failed write keeps the
    // undo steps. After a successful one they are gone.
    history.reset();
}

void SpectrumWindow::saveState(GBag& bag) {
    // restoreState() has to read the columns and the splitter in this same order.
    table->saveColumns(bag);
    splitter->writeState(bag);
}

void SpectrumWindow::restoreState(GBag& bag) {
    table->loadColumns(bag);
    splitter->readState(bag);
}

void SpectrumWindow::describeState(GBag& viewState) {
    if (hasDocument()) pane->writeViewState(viewState);
}

// Block 1 takes the layout of the window and block 2 the view of the document.
void SpectrumWindow::saveOptions(GBag* blocks) {
    saveState(blocks[1]);
    describeState(blocks[2]);
}

void SpectrumWindow::restoreOptions(GBag* blocks) {
    // An empty block means that nothing was stored, and the layout built by the constructor stays.
    // An unreadable one is given up silently.
    if (blocks[1].pos >= blocks[1].size) return;
    try {
        restoreState(blocks[1]);
    } catch (...) {
    }
}

// ---- commands ----

namespace {
// The commands that must wait while a job runs. A new page command belongs here as well as in
// commandState() and onCommand(), or it could change the list under the job.
bool isPageCommand(u32 command) {
    switch (command) {
    case SpectrumExportCsv: case SpectrumImportCsv: case SpectrumSelectAll: case SpectrumMul:
    case SpectrumChangeMaxVolume: case SpectrumPitch: case SpectrumUndo: case SpectrumRedo: case SpectrumCopy:
    case SpectrumCut: case SpectrumPaste: case SpectrumInsert: case SpectrumDelete: case SpectrumClear:
    case SpectrumRandomize: case SpectrumCutUp: case SpectrumCutDown: case SpectrumInvertSelection:
    case SpectrumGetPower: case SpectrumTest: case SpectrumOptions: case SpectrumRestoreOvertones:
    case SpectrumFftMain: case SpectrumEdit: case SpectrumAmplify: case SpectrumRemoveDuplicates:
    case SpectrumMakeFourier: case SpectrumRemoveSmearing:
        return true;
    default:
        return false;
    }
}
}  // namespace

// The pane's display and scale commands are offered to it first, as its answers are its own.
i32 SpectrumWindow::paneCommandState(u32 command) {
    // CommandUnknown tells the callers that the pane does not handle the command and that they
    // should go on themselves.
    return pane && pane->hwnd ? pane->commandState(command) : CommandUnknown;
}

i32 SpectrumWindow::commandChecked(u32 command) {
    if (pane && pane->hwnd) {
        i32 answer = pane->commandChecked(command);
        if (answer != CommandUnknown) return answer;
    }
    return GFilePlacer::commandChecked(command);
}

i32 SpectrumWindow::commandState(u32 command) {
    i32 paneState = paneCommandState(command);
    if (paneState != CommandUnknown) return paneState;
    // While a job runs the list is the job's: the page's commands wait.
    if (job) return isPageCommand(command) ? CommandDisabled : GFilePlacer::commandState(command);
    const bool doc = hasDocument();
    // `doc` admits commands that work on an empty document, `rows` those that need at least one
    // record.
    const bool rows = doc && list.count >= 1;
    const i64 c = caretRow();
    switch (command) {
    case SpectrumExportCsv:
    case SpectrumInsert:
    case SpectrumOptions:
        return doc ? CommandEnabled : CommandDisabled;
    case SpectrumImportCsv:
        return CommandEnabled;
    case SpectrumUndo:
        return history.canUndo() ? CommandEnabled : CommandDisabled;
    case SpectrumRedo:
        return history.canRedo() ? CommandEnabled : CommandDisabled;
    case SpectrumPaste:
        // Needs no document, since pasting starts one.
        return harmonicClipboard.records.count ? CommandEnabled : CommandDisabled;
    case SpectrumEdit:
        // The caret on the blank row is enough here, because editing that row inserts a record.
        return doc && c >= 0 ? CommandEnabled : CommandDisabled;
    case SpectrumCutUp:
        return rows && c >= 1 ? CommandEnabled : CommandDisabled;
    case SpectrumCutDown:
        // A record must follow the caret: of 5 records, caret 3 qualifies and caret 4 does not.
        // The cast keeps the subtraction signed.
        return rows && c >= 0 && c < (i64)list.count - 1 ? CommandEnabled : CommandDisabled;
    case SpectrumSelectAll:
    case SpectrumMul:
    case SpectrumAmplify:
    case SpectrumChangeMaxVolume:
    case SpectrumPitch:
    case SpectrumCopy:
    case SpectrumCut:
    case SpectrumDelete:
    case SpectrumClear:
    case SpectrumRandomize:
    case SpectrumInvertSelection:
    case SpectrumGetPower:
    case SpectrumTest:
    case SpectrumRestoreOvertones:
    case SpectrumFftMain:
    case SpectrumRemoveDuplicates:
    case SpectrumMakeFourier:
    case SpectrumRemoveSmearing:
        return rows ? CommandEnabled : CommandDisabled;
    default:
        return GFilePlacer::commandState(command);
    }
}

bool SpectrumWindow::onCommand(u32 command, GStateQuery* query) {
    i32 paneState = paneCommandState(command);
    // A command that the pane knows but has disabled is swallowed here rather than offered
    // further.
    if (paneState == CommandDisabled) return true;
    if (paneState == CommandEnabled && pane->onCommand(command, query)) return true;
    // Checked again although commandState() disables these commands, because one may arrive as a
    // message without its state having been asked.
    if (job && isPageCommand(command)) return true;
    switch (command) {
    case SpectrumExportCsv: exportHarmonicsText(); return true;
    case SpectrumImportCsv: importHarmonicsText(); return true;
    case SpectrumSelectAll:
        table->selectAll();
        // Selecting all takes in the blank row, which is removed again so that the count shown
        // covers records only.
        table->setRowSelected(list.count, false);
        refreshViews();
        return true;
    case SpectrumInvertSelection:
        table->invertSelection();
        table->setRowSelected(list.count, false);
        refreshViews();
        return true;
    case SpectrumUndo:
        history.undo();
        markModified();
        return true;
    case SpectrumRedo:
        history.redo();
        markModified();
        return true;
    case SpectrumCopy: copyHarmonics(); return true;
    case SpectrumCut: cutHarmonics(); return true;
    case SpectrumPaste: pasteHarmonics(); return true;
    case SpectrumInsert: insertHarmonic(); return true;
    case SpectrumEdit: editHarmonics(); return true;
    case SpectrumDelete: deleteHarmonics(); return true;
    case SpectrumClear: clearHarmonics(); return true;
    case SpectrumCutUp: cutAbove(); return true;
    case SpectrumCutDown: cutBelow(); return true;
    case SpectrumFftMain: goToStrongest(); return true;
    case SpectrumGetPower: showPower(); return true;
    case SpectrumMul:
    case SpectrumAmplify: multiplyHarmonicsCommand(); return true;
    case SpectrumChangeMaxVolume: changeMaxVolumeCommand(); return true;
    case SpectrumPitch: harmonicPitchCommand(); return true;
    case SpectrumRandomize: randomizeCommand(); return true;
    case SpectrumTest: playSpectrum(); return true;
    case SpectrumOptions: spectrumOptionsCommand(); return true;
    case SpectrumRestoreOvertones: restoreOvertonesCommand(); return true;
    case SpectrumRemoveDuplicates: removeDuplicatesCommand(); return true;
    case SpectrumMakeFourier: prepareSpectrumCommand(); return true;
    case SpectrumRemoveSmearing: removeSmearingCommand(); return true;
    default:
        return GFilePlacer::onCommand(command, query);
    }
}

bool SpectrumWindow::onControlNotify(void* notification) {
    GControlNotification* n = static_cast<GControlNotification*>(notification);
    if (n->code == 19) {
        pane->invalidate();
        table->invalidate();
        return true;
    }
    if (n->source == table) {
        if (n->code == TableColumnsChanged) return true;
        if (n->code == TableRowActivated) {
            // Posted, not called: the edit dialog opens after the table has finished handling the
            // click or key.
            PostMessageA(window->hwnd, WM_COMMAND, SpectrumEdit, 0);
            return true;
        }
        i64 r = caretRow();
        lastCaretRow = (i32)r;
        // When the guard is set the caret was moved from the pane's side, and answering would send
        // the change back again.
        if (!harmonicSyncGuard) {
            HarmonicSyncScope guard;
            if (r >= 0 && r < (i64)list.count)
                pane->selectNearest(list[(u32)r].frequency);
            else
                pane->setMarker(-1);
        }
        refreshViews();
        return true;
    }
    if (n->source == pane) {
        if (n->code == 0 || n->code == 1 || n->code == 5) refreshZoomLine();
        if (n->code == PaneResized) tryPendingFit();
        if (n->code == PaneSettingsApplied) refreshViews();
        // A hover that ended takes the line along: the system may still put the pointer where it was.
        if (n->code == PaneHoverMoved && !pane->pointerOver())
            cursorLine->clearTexts();
        else if (n->code == PaneHoverMoved || n->code == PaneSettingsApplied)
            refreshCursorLine();
        if (n->code == PaneMarkerMoved && !harmonicSyncGuard && pane->markerIndex >= 0) {
            const HarmonicRecord* record = pane->recordAt(pane->markerIndex);
            HarmonicSyncScope guard;
            // The record's distance from list.data is its row. This holds only while the pane
            // shows the list's current storage.
            table->setCaretRow((u64)(record - list.data));
            table->scrollRowIntoView((u64)(record - list.data));
            refreshViews();
        }
        return true;
    }
    return GFilePlacer::onControlNotify(notification);
}

void SpectrumWindow::insertHarmonic() {
    i64 c = caretRow();
    HarmonicRecord values = defaultHarmonic();
    // The dialog starts from the record under the caret, or from the shared defaults on the blank
    // row.
    if (c >= 0 && c < (i64)list.count) values = list[(u32)c];
    u32 applied = ApplyBase | ApplyOvertone | ApplyAmplitude | ApplyPhase;
    if (!SpectrumCalls::runSineGenDialog ||
        !SpectrumCalls::runSineGenDialog(window, HarmonicDialogOne, "edit_harm.htm", &values, &applied))
        return;
    defaultHarmonic() = values;
    // The new record goes in front of the caret row. On the blank row, whose index is the count,
    // that means at the end.
    u64 at = c >= 0 ? (u64)c : list.count;
    if (at > list.count) at = list.count;
    HarmonicInsertEdit* edit = new HarmonicInsertEdit(ravoText(RavoText::Insert), this);
    history.execute(edit);
    table->insertRecords(at, &values, 1);
    // Recorded from the list and not from `values`, because insertRecords() has derived the
    // frequency and note there.
    edit->add(list[(u32)at], (u32)at);
    // The caret returns to the record it stood on, now one row lower, so repeated inserts follow
    // each other in order.
    table->setCaretRow(at + 1);
    table->invalidate();
    refreshViews();
    markModified();
    syncPane();
}

void SpectrumWindow::editHarmonics() {
    GSelectionModel* s = table->selection();
    // Must be asked before takeSelection(), which deselects the blank row and would leave nothing
    // to recognise.
    if (s->selectedCount() == 1 && s->isSelected(list.count)) return insertHarmonic();
    std::vector<u32> rows;
    if (!takeSelection(rows)) {
        showErrorF(window, "%s", ravoText(RavoText::HarmonicsNothingSelected));
        return;
    }
    i64 c = caretRow();
    HarmonicRecord values = defaultHarmonic();
    i32 form = HarmonicDialogSeveral;
    if (c >= 0 && c < (i64)list.count) {
        values = list[(u32)c];
        // The form for one record is used only with a single chosen row and the caret on a record;
        // otherwise the user switches on the values to apply.
        if (rows.size() == 1) form = HarmonicDialogOne;
    }
    u32 applied = ApplyBase | ApplyOvertone | ApplyAmplitude | ApplyPhase;
    if (!SpectrumCalls::runSineGenDialog || !SpectrumCalls::runSineGenDialog(window, form, "edit_harm.htm", &values, &applied))
        return;
    // The form for one record has no choice of values, so all four are applied whatever came back.
    if (form == HarmonicDialogOne) applied = ApplyBase | ApplyOvertone | ApplyAmplitude | ApplyPhase;
    HarmonicModifyEdit* edit = new HarmonicModifyEdit(ravoText(RavoText::Edit), this);
    history.execute(edit);
    for (u32 r : rows) {
        edit->add(list[r], r);
        applyValues(list[r], values, applied);
    }
    // The defaults take over just the applied values and keep their others.
    applyValues(defaultHarmonic(), values, applied);
    table->invalidate();
    markModified();
    syncPane();
}

void SpectrumWindow::deleteHarmonics() {
    std::vector<u32> rows;
    if (!takeSelection(rows)) {
        showErrorF(window, "%s", ravoText(RavoText::HarmonicsNothingSelected));
        return;
    }
    HarmonicDeleteEdit* edit = new HarmonicDeleteEdit(ravoText(RavoText::Delete), this);
    history.execute(edit);
    // From the last row up, so that undo puts each back where it stood.
    for (size_t i = rows.size(); i-- > 0;) edit->add(list[rows[i]], rows[i]);
    // Removes what the table has selected, which is exactly `rows` since takeSelection() dropped
    // the blank row.
    table->removeRows();
    refreshViews();
    markModified();
    syncPane();
}

void SpectrumWindow::clearHarmonics() {
    // The snapshot has to be made while the list still holds its records.
    history.execute(new HarmonicSnapshotEdit(ravoText(RavoText::Clear), this));
    arrayFree(list);
    reloadAll();
    markModified();
}

void SpectrumWindow::removeRowsAt(HarmonicDeleteEdit* edit, u32 first, u32 end) {
    // Stores the rows of [first, end) from the last up: for 2 and 5 that is 4, 3, 2. Comparing
    // before the decrement takes effect makes it stop correctly at first = 0 with an unsigned
    // index.
    for (u32 r = end; r-- > first;) edit->add(list[r], r);
    history.execute(edit);
    tableModel.removeRows(first, end);
    // The rows were removed directly in the model, so the selection must be told of it before the
    // table reloads.
    table->selection()->rowsRemoved(first, end);
    {
        HarmonicSyncScope guard;
        table->reload(first < list.count ? first : list.count);
    }
    table->ensureSelection();
    refreshViews();
    markModified();
    syncPane();
}

void SpectrumWindow::cutAbove() {
    i64 c = caretRow();
    if (c < 1 || list.count < 1) return;
    // The caret row itself stays: caret 3 removes rows 0 to 2. On the blank row the whole list
    // goes.
    removeRowsAt(new HarmonicDeleteEdit(ravoText(RavoText::Cutup), this), 0, (u32)std::min<i64>(c, list.count));
}

void SpectrumWindow::cutBelow() {
    i64 c = caretRow();
    if (c < 0 || c >= (i64)list.count - 1) return;
    // Starts one past the caret, so the caret row becomes the last record.
    removeRowsAt(new HarmonicDeleteEdit(ravoText(RavoText::Cutdn), this), (u32)c + 1, list.count);
}

void SpectrumWindow::goToStrongest() {
    i64 best = -1;
    double top = 0.0;
    for (u32 i = 0; i < list.count; ++i)
        if (list[i].amplitude > top) {
            top = list[i].amplitude;
            best = i;
        }
    // With no amplitude above 0 there is no strongest record, and the selection stays as it was.
    // Among equals the first one wins.
    if (best < 0) return;
    // The row alone is chosen, as a click chooses it: the row commands then work on it.
    table->clearSelection();
    table->setRowSelected((u64)best, true);
    table->setCaretRow((u64)best);
    table->invalidate();
}

void SpectrumWindow::showPower() {
    std::vector<u32> rows;
    takeSelection(rows);
    double sum = 0.0;
    for (u32 r : rows)
        if (list[r].frequency > 1e-10) sum += list[r].amplitude * list[r].amplitude;
    // A sine of amplitude a has a mean square of a * a / 2, and these add up over the harmonics.
    // Amplitudes 300 and 400 give about 353.55, and the second number shown, times the root of 2,
    // is 500. Records at 0 Hz are left out of the sum.
    double rms = std::sqrt(sum / 2.0);
    char text[256];
    snprintf(text, sizeof text, ravoText(RavoText::HarmonicPower), rms, rms * std::sqrt(2.0));
    showMessageBox(&mbInformation, window, text);
}

// ---- clipboard and sorting ----

bool SpectrumWindow::copyHarmonics() {
    std::vector<u32> rows;
    if (takeSelection(rows) < 1) {
        showErrorF(window, ravoText(RavoText::HarmonicsTooFew), 1);
        return false;
    }
    harmonicClipboard.header = head;
    // The old contents go only after the selection proved usable, so a refused copy keeps the
    // clipboard.
    arrayFree(harmonicClipboard.records);
    HarmonicRecord* to = harmonicClipboard.records.append((u32)rows.size());
    for (u32 r : rows) *to++ = list[r];
    return true;
}

void SpectrumWindow::cutHarmonics() {
    // Nothing is deleted unless the copy succeeded, and both work on the same selection.
    if (copyHarmonics()) deleteHarmonics();
}

void SpectrumWindow::pasteHarmonics() {
    const u32 c = harmonicClipboard.records.count;
    if (!c) return;
    setDocumentShown();
    head = harmonicClipboard.header;
    u64 a = 0;
    // Before the first reload the table may still have no rows, and its caret then says nothing;
    // the paste goes to row 0.
    if (table->rowCount()) {
        i64 caret = caretRow();
        a = caret >= 0 ? (u64)caret : list.count;
    }
    if (a > list.count) a = list.count;
    HarmonicInsertEdit* edit = new HarmonicInsertEdit(ravoText(RavoText::Paste), this);
    // The document has just come into being, so the table must learn of its rows before records
    // are inserted.
    if (!table->rowCount()) {
        HarmonicSyncScope guard;
        table->reload((u64)-1);
    }
    table->insertRecords(a, harmonicClipboard.records.data, (i32)c);
    // Taken from the list after the insertion, with the frequencies and notes derived there.
    for (u32 i = 0; i < c; ++i) edit->add(list[(u32)a + i], (u32)a + i);
    table->clearSelection();
    // Selects the pasted records: three pasted at row 2 are rows 2 to 4.
    table->clickRow(a, a + c - 1);
    table->setScrollOrigin(a);
    history.execute(edit);
    markModified();
    refreshViews();
    syncPane();
}

void SpectrumWindow::sortByColumn(i32 column, bool ascending) {
    if (!list.count) return;
    // Sorting can move every record, so the whole list is kept for undo, and this must happen
    // before the order changes.
    history.execute(new HarmonicSnapshotEdit(ravoText(RavoText::SortHarmonics), this));
    sortHarmonics(list.data, list.count, column, ascending);
    markModified();
    table->invalidate();
    syncPane();
    refreshViews();
}

// ---- text tables ----

bool SpectrumWindow::writeHarmonicsText(TextWriter& writer) {
    std::vector<u32> rows;
    takeSelection(rows);
    GString field;  // whole: a double in "%#.6f" may take over 300 characters
    for (u32 row : rows) {
        const HarmonicRecord& r = list[row];
        double period = r.frequency > 1e-10 ? 1000.0 / r.baseFrequency : 0.0;
        // The deviation in Hz from the exact note. Octave 4 and note 9 give index 57, the same
        // numbering as in refreshCursorLine().
        double off = r.frequency - noteToFrequency((i32)(12 * r.octave + r.note));
        // All values travel as double; the flag turns one back into an int, which "%d" requires.
        const struct {
            const char* format;
            double value;
            bool integer;
        } fields[9] = {{"%#.6f", r.frequency, false},     {"%d", (double)r.note, true},
                       {"%d", (double)r.octave, true},      {"%#.6f", r.baseFrequency, false},
                       {"%d", (double)r.overtone, true},    {"%#.6f", period, false},
                       {"%#.6f", r.amplitude, false},       {"%#.6f", r.phase * 180.0 / kPi, false},
                       {"%#.6f", off, false}};
        for (const auto& f : fields) {
            if (f.integer)
                stringFormat(field, f.format, (int)f.value);
            else
                stringFormat(field, f.format, f.value);
            if (!writer.writeField(field.c_str())) return false;
        }
        if (!writer.endLine()) return false;
    }
    return true;
}

void SpectrumWindow::exportHarmonicsText() {
    std::vector<u32> rows;
    // Checked before the file dialog, so the user is not asked for a name when there is nothing to
    // write.
    if (!takeSelection(rows)) {
        showErrorF(window, "%s", ravoText(RavoText::HarmonicsNothingSelected));
        return;
    }
    if (!runFileDialog(&harmonicTableDialog, 0, window, FileSave)) return;
    TextWriter writer(&errorHandler);
    if (!fileOpen(writer.file, harmonicTableDialog.nameBuffer, FileMode::Write)) return;
    writeHarmonicsText(writer);
    fileClose(writer.file);
}

// Reads lines of nine fields in the order writeHarmonicsText() writes them and inserts a record
// for each. `p` is a reference that moves after each insertion, so the caller knows how many rows
// went in even when a report throws.
void SpectrumWindow::readLines(TextReader& reader, HarmonicInsertEdit* edit, HarmonicRecord& work, u32& p) {
    while (!reader.atEnd()) {
        bool ok = true;
        for (i32 f = 0; f < 9 && ok; ++f) {
            const char* text = reader.nextField();
            if (!text) {
                ok = false;
                break;
            }
            double d = 0.0;
            long long n = 0;
            switch (f) {
            case 0: case 3: case 6: case 7:
                if (!parseDouble(text, &d)) {
                    reader.error(coreText(CoreText::TableBadDouble));
                    ok = false;
                }
                else if (f == 0) work.frequency = d;
                else if (f == 3) work.baseFrequency = d;
                else if (f == 6) work.amplitude = d;
                else work.phase = d * kPi / 180.0;
                break;
            case 1: case 2: case 4:
                if (!parseInteger(text, &n)) {
                    reader.error(coreText(CoreText::TableBadInteger));
                    ok = false;
                }
                else if (f == 1) work.note = (u32)n;
                else if (f == 2) work.octave = (u32)n;
                else work.overtone = (i32)n;
                break;
            // Fields 5 and 8, period and deviation, follow from the others; they must be present
            // but are not used.
            default:
                break;
            }
        }
        // A missing or malformed field ends the whole import, and the line it stands on is not
        // taken.
        if (!ok) break;
        // A line left with fields (or a failed read) is reported and not taken.
        bool more = reader.nextLine();
        // nextLine() also gives false after a good last line. Only a failed reader discards the
        // record; otherwise it is inserted and the loop ends below.
        if (!more && reader.file.failed()) break;
        *list.insert(p, 1) = work;
        edit->add(work, p);
        ++p;
        if (!more) break;
    }
}

u32 SpectrumWindow::readHarmonicsText(TextReader& reader, u32 p) {
    HarmonicInsertEdit* edit = new HarmonicInsertEdit(ravoText(RavoText::ImportCsv), this);
    const u32 first = p;
    HarmonicRecord work;
    // The reader's reports may throw: the lines read so far stay.
    try {
        readLines(reader, edit, work, p);
    } catch (GException&) {
    }
    fileCloseQuietly(reader.file);
    // Runs after an exception as well, since the rows read until then are already in the list and
    // need their undo step.
    history.execute(edit);
    refreshViews();
    // The lines went straight into the list past the table, so everything is reloaded before the
    // new rows are selected.
    reloadAll();
    if (p > first) {
        table->clickRow(first, p - 1);
        table->setCaretRow(p - 1);
    }
    return p - first;
}

void SpectrumWindow::importHarmonicsText() {
    setDocumentShown();
    markModified();
    if (!runFileDialog(&harmonicTableDialog, 0, window, FileOpenOne)) return;
    u32 p = 0;
    if (table->rowCount()) {
        i64 c = caretRow();
        // The rows go in front of the caret, or at the end when there is none; the minimum keeps
        // the position within the list.
        p = c >= 0 ? (u32)std::min<i64>(c, list.count) : list.count;
    }
    TextReader reader(&errorHandler);
    if (!fileOpen(reader.file, harmonicTableDialog.nameBuffer, FileMode::Read)) return;
    readHarmonicsText(reader, p);
}
