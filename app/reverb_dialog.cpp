/*
 * Edits a list of reflections through a table and a graph that share one vector in the settings.
 * Rows are stored as bytes and copied into an EchoBlock when their values are needed. The dialog's
 * own edits change the vector, reload the table and call update, which settles selection and
 * buttons and derives the taps anew. The curve draws those taps, and a graph click returns as a
 * time and amplitude that adds or removes a row. buildReverberationBody must run first, since it
 * sets the settings pointer the other methods use.
 */
#include "app/reverb_dialog.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/echo_dialog.h"
#include "app/effect_presets.h"
#include "app/program_file_dialogs.h"
#include "app/program_texts.h"
#include "app/value_dialog_body.h"
#include "core/error.h"
#include "core/gfile.h"
#include "engine/echo_reflections.h"
#include "gui/controls/button_row.h"
#include "gui/controls/label.h"
#include "gui/controls/tool_bar.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/input/input_event.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/splitter.h"
#include "gui/views/graph_axis.h"
#include "gui/views/table.h"

EchoBlock blockOfRow(const ReflectionRow& row) {
    EchoBlock b;
    // Copied rather than cast, so the row's bytes need no particular alignment. This copy takes
    // the size of the block and rowOfBlock the size of the row, so the two types must stay equally
    // large.
    memcpy(&b, row.bytes, sizeof b);
    return b;
}

ReflectionRow rowOfBlock(const EchoBlock& block) {
    ReflectionRow r;
    memcpy(r.bytes, &block, sizeof r);
    return r;
}

EchoReflectionList* reverbReflections(const std::vector<ReflectionRow>& rows, u32 rate) {
    auto* list = new EchoReflectionList;
    for (const ReflectionRow& row : rows) {
        const EchoBlock b = blockOfRow(row);
        // Delays are in ms: taken at the rate 1000 they stay as they are.
        list->reflections.push_back(dialogEcho(b.delay1, b.delay2, 1000, b.factor1, b.factor2, b.repeats,
                                               (1.0 - b.decay) * 100.0, (u32)roundToInt(b.tone), rate));
    }
    return list;
}

std::vector<ReverbTap> reverbTaps(const std::vector<ReflectionRow>& rows) {
    std::vector<ReverbTap> taps;
    for (u32 k = 0; k < rows.size(); ++k) {
        const EchoBlock b = blockOfRow(rows[k]);
        f64 t = b.delay1, a = b.factor1;
        // With delays 100 and 50, factors 0.8 and 0.5 and 3 repeats, the taps are 100 ms at 0.8,
        // 150 ms at 0.4 and 200 ms at 0.2. A row with 0 repeats gives no tap.
        for (u32 r = 0; r < b.repeats; ++r) {
            taps.push_back(ReverbTap{t, a, k});
            t += b.delay2;
            a *= b.factor2;
        }
    }
    // The taps of different rows interleave, and TapCurve::findPoint does a binary search by time,
    // so the order is needed there.
    std::stable_sort(taps.begin(), taps.end(), [](const ReverbTap& x, const ReverbTap& y) { return x.time < y.time; });
    return taps;
}

// ---- the table's model ----

const char* ReflectionTableModel::cellText(GString& s, u64 row, i32 column) {
    // Null stands for no cell, here and for an unknown column. Otherwise the text lives in the
    // caller's string and lasts only until that string changes.
    if (row >= list->size()) return nullptr;
    const EchoBlock b = blockOfRow((*list)[row]);
    switch (column) {
    case 0: stringFormat(s, "%G", b.factor1); break;
    case 1: stringFormat(s, ravoText(RavoText::ReverbMilliseconds), b.delay1); break;
    case 2: stringFormat(s, "%d", (i32)b.repeats); break;
    case 3: stringFormat(s, "%G", b.factor2); break;
    case 4: stringFormat(s, ravoText(RavoText::ReverbMilliseconds), b.delay2); break;
    // The stored decay is the share that remains and the cell shows the share lost: 0.75 reads as
    // 25%.
    case 5: stringFormat(s, "%d%%", roundToInt((1.0 - b.decay) * 100.0)); break;
    case 6: stringFormat(s, ravoText(RavoText::ReverbTone), roundToInt(b.tone)); break;
    default: return nullptr;
    }
    return s.c_str();
}

void ReflectionTableModel::removeRows(u64 first, u64 end) {
    // With the end held to the list size, a range that starts past the last row becomes empty and
    // erases nothing.
    end = std::min<u64>(end, list->size());
    if (first < end) list->erase(list->begin() + (i64)first, list->begin() + (i64)end);
}

u64 ReflectionTableModel::appendRecords(const void* rows, i32 n) { return insertRecords(list->size(), rows, n); }

// A position past the end appends; a null pointer or a count below 1 changes nothing and returns
// 0. The source must lie outside the list, because the insertion may move the list's storage.
u64 ReflectionTableModel::insertRecords(u64 at, const void* rows, i32 n) {
    if (n <= 0 || !rows) return 0;
    at = std::min<u64>(at, list->size());
    const auto* first = static_cast<const ReflectionRow*>(rows);
    list->insert(list->begin() + (i64)at, first, first + n);
    return (u64)n;
}

void ReflectionTableModel::sortByColumn(i32 column, bool ascending) {
    if (column < 0 || column > 4) return;
    // The key is always f64, so the lambda has one return type; a u32 delay or count converts to
    // it exactly.
    auto key = [column](const ReflectionRow& r) {
        const EchoBlock b = blockOfRow(r);
        switch (column) {
        case 0: return b.factor1;
        case 1: return (f64)b.delay1;
        case 2: return (f64)b.repeats;
        case 3: return b.factor2;
        default: return (f64)b.delay2;
        }
    };
    std::stable_sort(list->begin(), list->end(), [&](const ReflectionRow& x, const ReflectionRow& y) {
        // Descending order swaps the operands instead of negating the result. Equal keys then
        // still compare as false both ways, which the sort requires, and they keep their present
        // order.
        return ascending ? key(x) < key(y) : key(y) < key(x);
    });
}

void ReflectionTableModel::swapRows(u64 a, u64 b) {
    if (a < list->size() && b < list->size()) std::swap((*list)[a], (*list)[b]);
}

// ---- the graph ----

namespace {
// The dialog's taps as points: seconds across, amplitude up.
class TapCurve : public GGraphPointCurve {
public:
    explicit TapCurve(ReverberationDialog* dialog) : dialog(dialog) {}
    void pointAt(i32 i, double* x, double* y) override {
        const ReverbTap& t = dialog->taps[(size_t)i];
        *x = t.time / 1000.0;
        *y = t.amplitude;
    }
    // The index of the last tap at or before the value in seconds, -1 when it lies before the
    // first tap. With taps at 100, 150 and 200 ms, 0.16 becomes 160 ms and gives index 1.
    i32 findPoint(double value) override {
        auto after = std::upper_bound(dialog->taps.begin(), dialog->taps.end(), value * 1000.0,
                                      [](double v, const ReverbTap& t) { return v < t.time; });
        return (i32)(after - dialog->taps.begin()) - 1;
    }
    ReverberationDialog* dialog;
};

// Seconds and amplitude covered by the curve and its axes. graphClick takes the same width as its
// time limit but stops at amplitude 1.0, so the strip above that is only headroom.
const double graphWidth = 10.0, graphHeight = 1.1;
}  // namespace

TapGraph::TapGraph(ReverberationDialog* dialog) : GGraph(dialog), dialog(dialog) {
    // Narrow enough for the dialog to fit an 800-pixel window; high enough for the whole level range
    // above the time axis at the normal scale.
    preferredWidth = 270;
    preferredHeight = 310;
    background = RGB(255, 255, 255);
    // Scales are pixels per second across and pixels per unit of amplitude up. At 220, the height
    // of 1.1 takes 242 of the 310 pixels preferred.
    normalScaleX = 100.0;
    normalScaleY = 220.0;
    minScaleX = 5.0;
    maxScaleX = 10000.0;
    minScaleY = 20.0;
    maxScaleY = 20000.0;
    TapCurve* curve = new TapCurve(dialog);
    curve->flags = CurveMarkers;
    curve->colour = RGB(200, 0, 0);
    curve->extentRight.factor = graphWidth;
    curve->extentAbove.factor = graphHeight;
    // The curve has to be added first: valueAt, pointOf and rebuildTaps fetch it as item 0, and
    // rebuildTaps casts that item to a point curve.
    addItem(curve);
    GGraphAxis* level = new GGraphAxis;
    level->flags = GraphDockLeft | AxisVertical | AxisLabels | AxisShortTicks | AxisEndArrow | AxisLine;
    level->setTitles(nullptr, ravoText(RavoText::ReverbLevelAxis));
    level->extentAbove.factor = graphHeight;
    // Room for the label of 0 above the time axis.
    level->extentBelow.pixels = 10;
    addItem(level);
    GGraphAxis* time = new GGraphAxis;
    time->flags = GraphDockBottom | AxisLabels | AxisLongTicks | AxisEndArrow | AxisLine;
    time->setTitles(nullptr, ravoText(RavoText::ReverbTimeAxis));
    time->extentRight.factor = graphWidth;
    addItem(time);
}

// Pixel rows grow downwards, so the amplitude is the curve's origin minus y. At scales 100 and
// 220, a point 150 pixels right of the origin and 110 above it gives 1.5 s and 0.5.
void TapGraph::valueAt(i32 x, i32 y, f64* seconds, f64* amplitude) const {
    const GGraphItem* curve = itemAt(0);
    *seconds = (x - curve->pixelX) / curve->scaleX;
    *amplitude = (curve->pixelY - y) / curve->scaleY;
}

// The inverse of valueAt, rounded to the nearest pixel, so a round trip can differ by a fraction
// of a pixel.
POINT TapGraph::pointOf(f64 seconds, f64 amplitude) const {
    const GGraphItem* curve = itemAt(0);
    return POINT{(LONG)std::lround(curve->pixelX + seconds * curve->scaleX),
                 (LONG)std::lround(curve->pixelY - amplitude * curve->scaleY)};
}

bool TapGraph::handleMouse(GInputEvent* event) {
    // Presses on the axes or outside the plot are left out, as they have no time and amplitude to
    // offer.
    if (event->isPress() && (event->button == ButtonLeft || event->button == ButtonRight) &&
        rectContainsPoint(plotAreaRect(*this), event->x, event->y)) {
        f64 seconds, amplitude;
        valueAt(event->x, event->y, &seconds, &amplitude);
        dialog->graphClick(event->button == ButtonLeft, seconds, amplitude);
    }
    // On to the graph, which takes the focus.
    return GGraph::handleMouse(event);
}

// ---- the dialog ----

bool buildReverberationBody(ReverberationDialog* d, const char* title, ReverbSettings* settings, u32 rate) {
    // Set before any control is made, because the model, the graph's scales and update all read
    // the settings. A rate of 0 falls back to 44100.
    d->settings = settings;
    d->rate = rate ? rate : 44100;
    GLayoutBuilder b(d);
    if (!beginDialogBody(d, b, title, "88488")) return false;
    const char* labels[6];
    u32 commands[6];
    // Texts and commands are both counted up from their first value, so the six entries must stay
    // consecutive and in the same order in both enumerations.
    for (u32 k = 0; k < 6; ++k) {
        labels[k] = ravoText((RavoText)((u32)RavoText::ReverbAdd + k));
        commands[k] = ReverbAddCommand + k;
    }
    addCommandButtons(b, labels, commands, 6);

    // Each pane in proportion to its preferred width: the table whole at the opening size.
    GSplitterItem* split = new GSplitterItem(d, false, 0, 0);
    b.pushContainer(split, nullptr, "UC");
    GTableDesc desc;
    desc.columnCount = 7;
    desc.columnSpec = ravoText(RavoText::ReverbColumns);
    desc.visibleRows = 10;
    // The model keeps a pointer to the settings' vector, so the table shows and changes that list
    // itself and the settings must outlive the table.
    desc.model = new ReflectionTableModel(&settings->data);
    d->table = createTable(nullptr, d, desc);
    if (!d->table) return false;
    // These are the columns that sortByColumn accepts; the last two would be ignored there.
    for (i32 c = 0; c <= 4; ++c) d->table->columns[c].sortState = ColumnSortable;
    b.add(d->table, "UC");
    d->graph = new TapGraph(d);
    d->graph->scaleX = settings->scaleX;
    d->graph->scaleY = settings->scaleY;
    if (!d->graph->create(WS_CHILD | WS_VISIBLE | WS_TABSTOP)) return false;
    b.add(d->graph, "UC");
    b.endContainer();

    GToolBar* bar = GToolBar::create(d, "ReverberationDialog", 0, 0);
    // The tool bar is optional: without it the dialog is still built, whereas a missing table or
    // graph window ends the build.
    if (bar) {
        const i32 ids[] = {GraphScaleNormal, GraphScalePlus, GraphHScalePlus, GraphScaleMinus,
                           GraphHScaleMinus, GraphFitX,      GraphFitY};
        bar->setButtons(ids, 7);
        b.add(bar, "<C");
    }
    GLine2::create(b);
    // The H entry is added only when a help page is named.
    GButtonRow::create(b, d->helpPage && *d->helpPage ? "OCH" : "OC");
    b.endContainer();
    // The table takes in the rows before update selects one of them. Update also looks up the
    // command buttons by id, so it has to follow their creation.
    d->table->reload(0);
    d->update();
    d->fitToContent();
    return true;
}

i64 ReverberationDialog::selectedRow() {
    if (!table || !table->selection()) return -1;
    const i64 caret = table->selection()->caret();
    // The caret alone is not enough: it can stand on an unselected row or past the end after the
    // list has shrunk. Callers may index the list with a result that is not negative.
    return caret >= 0 && (u64)caret < settings->data.size() && table->selection()->isSelected(caret) ? caret : -1;
}

// Sets both things selectedRow asks for, the caret and the selection, then brings the row into
// view. A row outside the list is ignored.
void ReverberationDialog::selectRow(u64 row) {
    if (!table || row >= settings->data.size()) return;
    table->setCaretRow(row);
    table->clickRow(row, row);
    table->scrollRowIntoView(row);
}

void ReverberationDialog::update() {
    const bool rows = !settings->data.empty();
    // When nothing is selected, the caret's row is taken if it still exists, else row 0. An
    // existing selection is left alone.
    if (rows && table && selectedRow() < 0) {
        const i64 caret = table->selection()->caret();
        selectRow(caret >= 0 && (u64)caret < settings->data.size() ? (u64)caret : 0);
    }
    // These four need at least one row; adding and loading stay available on an empty list.
    // commandState reports all six as enabled, so the greying happens here on the button windows.
    for (u32 id : {ReverbDeleteCommand, ReverbEditCommand, ReverbClearCommand, ReverbSaveCommand})
        if (HWND button = GetDlgItem(hwnd, (int)id)) EnableWindow(button, rows);
    rebuildTaps();
}

void ReverberationDialog::rebuildTaps() {
    taps = reverbTaps(settings->data);
    if (!graph) return;
    // The count must match the new taps, because TapCurve::pointAt indexes them without a check.
    static_cast<GGraphPointCurve*>(graph->itemAt(0))->pointCount = (i32)taps.size();
    graph->invalidateLayout();
    if (graph->hwnd) InvalidateRect(graph->hwnd, nullptr, TRUE);
}

void ReverberationDialog::focusTable() {
    if (table && table->hwnd) table->setFocusSafe();
}

// In both modes the echo dialog starts from the selected row and works on a local record, so the
// list changes only after a result of 1. Editing without a selection does nothing.
void ReverberationDialog::addRow(bool edit) {
    const i64 selected = selectedRow();
    if (edit && selected < 0) return;
    EchoParams record;
    if (selected >= 0) echoParamsFromBlock(blockOfRow(settings->data[(size_t)selected]), rate, &record);
    EchoDialog echo(this);
    if (buildEchoBody(&echo, ravoText(RavoText::Echo), &record, rate) &&
        placeWindowAuto(&echo, PlaceCentreOnOwner) == 1) {
        const ReflectionRow row = rowOfBlock(echoBlockOf(record));
        u64 at;
        if (edit) {
            at = (u64)selected;
            settings->data[at] = row;
        } else {
            settings->data.push_back(row);
            at = settings->data.size() - 1;
        }
        table->reload(at);
        selectRow(at);
        update();
    }
    // Reached after a cancelled echo dialog too, so the keyboard returns to the table either way.
    focusTable();
}

void ReverberationDialog::deleteRow() {
    const i64 selected = selectedRow();
    if (selected >= 0) {
        settings->data.erase(settings->data.begin() + selected);
        // The row passed on is the one that moved up into the gap, or the new last one: removing
        // index 4 of five rows gives min(4, 3) = 3.
        table->reload(settings->data.empty() ? 0 : std::min<u64>((u64)selected, settings->data.size() - 1));
        update();
    }
    focusTable();
}

void ReverberationDialog::clearRows() {
    settings->data.clear();
    table->reload(0);
    update();
    focusTable();
}

void ReverberationDialog::savePreset() {
    if (runFileDialog(&reverbPresetDialog, 0, this, FileSave)) {
        // Declared before the file that points to it, so it is destroyed after the file.
        WindowErrorHandler handler(this);
        GFile file(&handler);
        // Each step runs only if the one before succeeded; the closing call is made only for a
        // fully written preset.
        if (fileOpen(file, reverbPresetDialog.nameBuffer, FileMode::Write) && writeReverbPreset(file, settings->data))
            fileClose(file);
    }
    focusTable();
}

void ReverberationDialog::loadPreset() {
    if (!runFileDialog(&reverbPresetDialog, 0, this, FileOpenOne)) return;
    WindowErrorHandler handler(this);
    GFile file(&handler);
    if (!fileOpen(file, reverbPresetDialog.nameBuffer, FileMode::Read)) return;
    // The rows are read straight into the settings' list. Whatever the result, the table and taps
    // are refreshed below, so they match what the read left there.
    const PresetRead read = readReverbPreset(file, &settings->data);
    // Closed before a message box can appear, so the file is not held open while the user reads
    // it.
    fileCloseQuietly(file);
    if (read == PresetRead::WrongFormat) showMessageBox(&mbError, this, ravoText(RavoText::PresetWrongFormat));
    if (read == PresetRead::Version) showMessageBox(&mbError, this, ravoText(RavoText::PresetVersion));
    table->reload(0);
    // With the selection cleared, update picks a row of the new list.
    table->clearSelection();
    update();
    focusTable();
}

void ReverberationDialog::graphClick(bool left, f64 seconds, f64 amplitude) {
    // Written as a negated range test so that a NaN is turned away as well. Zero time and zero
    // amplitude are excluded.
    if (!(seconds > 0.0 && seconds <= graphWidth && amplitude > 0.0 && amplitude <= 1.0)) return;
    if (left) {
        EchoBlock b;
        // A click at 0.25 s and 0.5 gives one tap at 250 ms. The second delay and factor have no
        // effect on the taps until the row is edited to more than one repeat.
        b.delay1 = b.delay2 = (u32)roundToInt(seconds * 1000.0);
        b.factor1 = b.factor2 = amplitude;
        b.repeats = 1;
        b.decay = 1.0;
        b.tone = 500.0;
        settings->data.push_back(rowOfBlock(b));
        table->reload(settings->data.size() - 1);
        selectRow(settings->data.size() - 1);
        update();
        return;
    }
    const f64 at = seconds * 1000.0;
    const ReverbTap* nearest = nullptr;
    // Only the time counts here, not the height. For a click at 500 ms, a tap at 650 wins over one
    // at 300; at equal distance the earlier tap stays.
    for (const ReverbTap& t : taps)
        if (std::fabs(t.time - at) <= 1000.0 && (!nearest || std::fabs(t.time - at) < std::fabs(nearest->time - at)))
            nearest = &t;
    if (!nearest) return;
    // The index is copied out because update replaces the taps that nearest points into. Erasing
    // the row removes all of its taps, not just the one clicked.
    const u32 row = nearest->row;
    settings->data.erase(settings->data.begin() + row);
    table->reload(settings->data.empty() ? 0 : std::min<u64>(row, settings->data.size() - 1));
    update();
}

i32 ReverberationDialog::commandState(u32 command) {
    if (command >= GraphScaleNormal && command <= GraphZoom) return graph ? graph->commandState(command) : CommandDisabled;
    if (command >= ReverbAddCommand && command <= ReverbLoadCommand) return CommandEnabled;
    return GDialog::commandState(command);
}

bool ReverberationDialog::onCommand(u32 command, GStateQuery* query) {
    if (command >= GraphScaleNormal && command <= GraphZoom) return graph && graph->onCommand(command, query);
    switch (command) {
    case ReverbAddCommand: addRow(false); return true;
    case ReverbDeleteCommand: deleteRow(); return true;
    case ReverbEditCommand: addRow(true); return true;
    case ReverbClearCommand: clearRows(); return true;
    case ReverbSaveCommand: savePreset(); return true;
    case ReverbLoadCommand: loadPreset(); return true;
    case 1:
    case 2:
    case 4:
    case 5:
        if (graph) {
            // Stored before the base class handles the command, since that can end the dialog.
            settings->scaleX = graph->scaleX;
            settings->scaleY = graph->scaleY;
        }
        return GDialog::onCommand(command, query);
    default: return GDialog::onCommand(command, query);
    }
}

i32 ReverberationDialog::handleKey(GInputEvent* event) {
    // Delete and Insert are taken without asking where the focus is, unlike Enter below.
    if (event->isKeyDown(VK_DELETE)) {
        deleteRow();
        return 2;
    }
    if (event->isKeyDown(VK_INSERT)) {
        addRow(false);
        return 2;
    }
    // Enter edits while the table has the focus, instead of ending the dialog.
    if (event->isKeyDown(VK_RETURN) && table && table->hwnd && GetFocus() == table->hwnd) {
        addRow(true);
        return 2;
    }
    return GDialog::handleKey(event);
}

bool ReverberationDialog::onControlNotify(void* n) {
    auto* notification = static_cast<GControlNotification*>(n);
    if (table && notification->source == static_cast<GItemBase*>(table) && notification->code == TableRowActivated) {
        addRow(true);
        return true;
    }
    return GDialog::onControlNotify(n);
}
