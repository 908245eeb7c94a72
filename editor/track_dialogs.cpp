/*
 * Three dialogs over track records: one edits a single record, the other two list a format's
 * tracks, either to modify them or to add, remove and reorder them. A list dialog loads rows from
 * the format, opens the single-track dialog on a record and puts the result back into rows; the
 * format itself is written only on command 1. The shared buildList creates the buttons in the
 * order given, and each list dialog's updateButtons addresses them by that index, so the two must
 * be changed together.
 */
#include "editor/track_dialogs.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/image_button.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/regulator.h"
#include "gui/dialogs/choose_color.h"
#include "gui/input/input_event.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/views/table.h"

namespace {
const u32 kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
enum : u32 { ColourDefault = 1000, ColourChoose = 1001 };
}  // namespace

// ---- one track ----

bool GTrackDialog::build() {
    if (!createTopLevelWindow(this, kDialogStyle, 0, ravoText(RavoText::TrackDialogTitle))) return false;
    GLayoutBuilder b(this);
    GColumnsItem* body = new GColumnsItem(this);
    b.pushContainer(body, "88888", nullptr);
    setContent(body);

    // The captions share one width, so that the fields line up.
    const RavoText captions[] = {RavoText::TrackInfoLabel, RavoText::TrackColourLabel, RavoText::TrackBalanceLabel,
                                 RavoText::TrackLevelLabel};
    GString widest;
    for (RavoText c : captions)
        if (strlen(ravoText(c)) > widest.length) stringAssignText(widest, ravoText(c));
    // Each label is created with the widest caption, which sets its width, and only then gets its
    // own text.
    auto caption = [&](RavoText c) { GLabel::createVariant(b, "<^", widest.c_str())->setText(ravoText(c)); };
    GRowItem::create(b, "08080");
    caption(RavoText::TrackInfoLabel);
    info = GEditLine::create(b, 24, "UC");
    b.endContainer();

    GRowItem::create(b, "08080");
    caption(RavoText::TrackColourLabel);
    swatch = GLabel::createWithLayout(b, 4, 0);
    GButton::create(b, ravoText(RavoText::TrackColourDefault), 0, ColourDefault);
    GButton::create(b, ravoText(RavoText::TrackColourChoose), 0, ColourChoose);
    b.endContainer();

    // The first pass makes the balance row (-100 to 100, labels 0 and 1), the second the level row
    // (-300 to 300 tenths of a decibel, labels 2 and 3). Each regulator sits between its two
    // labels.
    for (u32 k = 0; k < 2; ++k) {
        GRowItem::create(b, "08080");
        caption(k == 0 ? RavoText::TrackBalanceLabel : RavoText::TrackLevelLabel);
        sides[2 * k] = GLabel::createWithLayout(b, 9, 0);
        GRegulator* r = GRegulator::create(b, RegulatorTicksAfter, k == 0 ? -100 : -300, k == 0 ? 100 : 300, "UC");
        (k == 0 ? balance : level) = r;
        sides[2 * k + 1] = GLabel::createWithLayout(b, 9, 0);
        b.endContainer();
    }
    switches[0] = GCheckBoxItem::create(b, ravoText(RavoText::TrackSwitchOn), (record.flags & 1) ? 1 : 0);
    switches[1] = GCheckBoxItem::create(b, ravoText(RavoText::TrackSecondSwitch), (record.flags & 2) ? 1 : 0);
    GButtonRow::create(b, "OC");
    b.endContainer();

    // One byte longer than the field, so the text ends in a zero even when record.info is filled
    // to its last byte.
    char text[sizeof record.info + 1] = {};
    memcpy(text, record.info, sizeof record.info);
    // Leaves room for the terminating zero that the field keeps when command 1 stores the text.
    SendMessageA(info->hwnd, EM_LIMITTEXT, sizeof record.info - 1, 0);
    info->setTextQuiet(text);
    balance->setValue(trackBalance(record));
    // Held to the regulator's range: a record at 450 tenths is set to 300, which is 30 dB.
    level->setValue(std::max(-300, std::min(300, trackLevelTenths(record))));
    showValues();
    fitToContent();
    return true;
}

// Brings the swatch and side labels in line with the record's colour and the regulators. The four
// labels are emptied first, so that a value crossing zero leaves no text on its old side; at zero
// both sides stay empty. A balance of -30 shows "30%" in label 0, the side standing for the sign,
// while a level of -45 passes -4.5 to label 2 with its sign.
void GTrackDialog::showValues() {
    // The count is raised to at least 1, so the colour is never asked for among zero tracks.
    const COLORREF c = waveTrackColour(record, track, std::max<u32>(tracks, 1));
    if (swatch) swatch->setValue(c, c);
    for (GLabel* side : sides)
        if (side) side->setText("");
    if (balance && balance->value) {
        GString text;
        stringFormat(text, "%d%%", (i32)std::abs(balance->value));
        sides[balance->value < 0 ? 0 : 1]->setText(text.c_str());
    }
    if (level && level->value) {
        GString text;
        stringFormat(text, ravoText(RavoText::TrackDecibels), level->value / 10.0);
        sides[level->value < 0 ? 2 : 3]->setText(text.c_str());
    }
}

i32 GTrackDialog::run() {
    if (!build()) return -1;
    return placeWindowAuto(this, PlaceCentreOnOwner);
}

bool GTrackDialog::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case ColourDefault:
        // A marker rather than a colour: all bits set, which no masked choice below can equal.
        record.color = 0xFFFFFFFFu;
        showValues();
        return true;
    case ColourChoose: {
        const COLORREF initial = waveTrackColour(record, track, std::max<u32>(tracks, 1));
        COLORREF chosen = initial;
        chooseColor(this, &chosen, initial);
        // Keeps the three colour bytes and clears the top one, so chosen white is stored as
        // 0x00FFFFFF and stays distinct from the default marker.
        record.color = chosen & 0xFFFFFF;
        showValues();
        return true;
    }
    case 1: {
        // The field is cleared first and at most its size less one is copied, so it ends in a zero
        // and holds no remains of a longer old text.
        memset(record.info, 0, sizeof record.info);
        if (const char* text = info->text()) strncpy(record.info, text, sizeof record.info - 1);
        setTrackCoefficients(record, (i32)balance->value, (i32)level->value);
        const u32 bits = (switches[0]->isChecked() ? 1u : 0u) | (switches[1]->isChecked() ? 2u : 0u);
        // Only the two low bits belong to the check boxes; the others are kept. Flags 6 with just
        // the first box checked give 4 | 1 = 5.
        record.flags = (record.flags & ~3u) | bits;
        break;
    }
    default: break;
    }
    // Command 1 also comes here after the record is filled, so the base class sees it with the
    // result already in place.
    return GDialog::onCommand(command, query);
}

i32 GTrackDialog::commandState(u32 command) {
    if (command == ColourDefault || command == ColourChoose) return CommandEnabled;
    return GDialog::commandState(command);
}

// Moving either regulator only refreshes the display; the record takes the values on command 1.
bool GTrackDialog::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (n && (n->source == balance || n->source == level)) {
        showValues();
        return true;
    }
    return GDialog::onControlNotify(notification);
}

// ---- the shared list ----

bool TrackListDialog::buildList(const char* title, const std::vector<std::pair<RavoText, u32>>& buttons,
                                bool listMode, u32 upCommand, u32 downCommand) {
    if (!createTopLevelWindow(this, kDialogStyle, 0, title)) return false;
    GLayoutBuilder b(this);
    GColumnsItem* body = new GColumnsItem(this);
    b.pushContainer(body, "88488", nullptr);
    setContent(body);
    GRowItem::create(b, "08080");
    GColumnsItem::create(b, "00000", "|^");
    for (const auto& button : buttons) buttonList.push_back(GButton::create(b, ravoText(button.first), 0, button.second));
    b.endContainer();
    GTableDesc desc;
    desc.flags |= TableMultiSelect | TableMoveRows;
    desc.columnCount = 8;
    desc.columnSpec = ravoText(RavoText::TrackColumns);
    desc.visibleRows = 10;
    desc.model = new TrackTableModel(rows, listMode, trackCount);
    table = new GTable(this);
    if (!table->create(desc)) {
        // The table joins the layout only after it was created, so on failure it is deleted here,
        // and the pointer is cleared for the methods that test it.
        delete table;
        table = nullptr;
        return false;
    }
    b.add(table, "UC");
    b.endContainer();
    b.pushContainer(new GRowItem(this), "080", ">-");
    up = addImageButton(b, 9002, upCommand, nullptr);
    down = addImageButton(b, 9003, downCommand, nullptr);
    b.endContainer();
    GButtonRow::create(b, "OCH");
    b.endContainer();
    // Must come after the table and all buttons exist, because it reads the selection and enables
    // the buttons by index.
    updateButtons();
    fitToContent();
    return true;
}

i32 TrackListDialog::commandState(u32 command) {
    // These ids are enabled as commands whatever the selection; whether a button can be used at
    // the moment is set on its window by updateButtons.
    if (command >= 1000 && command <= 1004) return CommandEnabled;
    return GDialog::commandState(command);
}

// Gives -1 without a table, a selection or a row inside the list, so a result of 0 or more can
// index rows directly.
i64 TrackListDialog::firstSelected() {
    GSelectionModel* s = table ? table->selection() : nullptr;
    const i64 r = s ? s->firstSelected() : -1;
    return r >= 0 && (u64)r < rows.size() ? r : -1;
}

i64 TrackListDialog::lastSelected() {
    GSelectionModel* s = table ? table->selection() : nullptr;
    const i64 r = s ? s->lastSelected() : -1;
    return r >= 0 && (u64)r < rows.size() ? r : -1;
}

// Gives every selected row the edited record but keeps each row's own layer, which ties the row to
// its track. With layers 0 and 2 selected, both get the same settings and remain 0 and 2; copying
// the layer as well would make two rows stand for one track.
void TrackListDialog::copyIntoSelected(const TrackRecord& edited) {
    GSelectionModel* s = table->selection();
    for (i64 r = s->firstSelected(); r >= 0 && (u64)r < rows.size(); r = s->nextSelected(r)) {
        const u32 layer = rows[(size_t)r].layer;
        rows[(size_t)r] = edited;
        rows[(size_t)r].layer = layer;
    }
    table->invalidate();
}

void TrackListDialog::enable(GWindow* w, bool on) {
    if (w && w->hwnd) EnableWindow(w->hwnd, on);
}

void TrackListDialog::moveRows(bool up) {
    if (up) table->caretUp();
    else table->caretDown();
    // After a move the selection may have reached the first or last row, where one of the two
    // buttons has to go off.
    updateButtons();
}

// Up needs a row above the first selected one, down a row below the last. With 5 rows, a last
// selection of 3 allows down (4 < 5) and 4 does not. Without a selection both are -1 and both
// buttons go off.
void TrackListDialog::enableMoves() {
    const i64 first = firstSelected(), last = lastSelected();
    enable(up, first > 0);
    enable(down, last >= 0 && (u64)last + 1 < rows.size());
}

bool TrackListDialog::onControlNotify(void* notification) {
    auto* n = static_cast<GControlNotification*>(notification);
    if (n && table && n->source == table) {
        if (n->code == TableRowActivated) {
            editRows();
            return true;
        }
        // Refreshes the buttons but still returns false, unlike the activated row above, which is
        // reported as handled.
        if (n->code == TableSelectionChanged || n->code == TableCaretMoved) updateButtons();
        return false;
    }
    return GDialog::onControlNotify(notification);
}

// ---- modify ----

bool GModifyTracksDialog::build(const char* title) {
    rows = rowsByLayer(*format);
    trackCount = format->trackCount();
    return buildList(title,
                     {{RavoText::TrackEdit, Edit}, {RavoText::TrackAllOff, AllOff}, {RavoText::TrackAllOn, AllOn}},
                     false, Up, Down);
}

i32 GModifyTracksDialog::run() {
    if (!build(ravoText(RavoText::TracksModifyTitle))) return -1;
    return placeWindowAuto(this, PlaceCentreOnOwner);
}

// Indices follow the list given in build: 0 edit, 1 all off, 2 all on. The last two act on all
// rows and need no selection.
void GModifyTracksDialog::updateButtons() {
    enable(buttonList[0], firstSelected() >= 0);
    enable(buttonList[1], !rows.empty());
    enable(buttonList[2], !rows.empty());
    enableMoves();
}

// The dialog starts from the first selected row, and its result goes to the whole selection.
// Anything but 1 from the dialog, including -1 when it could not be built, changes nothing.
void GModifyTracksDialog::editRows() {
    const i64 first = firstSelected();
    if (first < 0) return;
    const TrackRecord& r = rows[(size_t)first];
    GTrackDialog dialog(this, r, r.layer, trackCount);
    if (dialog.run() != 1) return;
    copyIntoSelected(dialog.record);
}

bool GModifyTracksDialog::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case Edit: editRows(); return true;
    case Up:
    case Down: moveRows(command == Up); return true;
    case AllOff:
    case AllOn:
        // Only bit 0 is switched: flags 2 become 3 with all on and 2 again with all off.
        for (TrackRecord& r : rows) r.flags = command == AllOn ? r.flags | 1u : r.flags & ~1u;
        table->invalidate();
        return true;
    // Until this point the edits live in rows alone; here they reach the format, before the base
    // class handles the command.
    case 1: writeModifiedTracks(*format, rows); break;
    default: break;
    }
    return GDialog::onCommand(command, query);
}

bool runModifyTracks(EditorWindow* editor, SoundFormat* format) {
    GModifyTracksDialog dialog(editor->window, format);
    return dialog.run() == 1;
}

// ---- add and remove ----

bool GAddRemoveTracksDialog::build(const char* title) {
    trackCount = format->trackCount();
    rows = rowsByLayer(*format);
    return buildList(title,
                     {{RavoText::TrackAdd, Add}, {RavoText::TrackEdit, Edit}, {RavoText::TrackRemove, Remove}},
                     true, Up, Down);
}

void GAddRemoveTracksDialog::updateButtons() {
    const i64 first = firstSelected();
    // Layer is unsigned, so the cast makes values such as 0xFFFFFFFF negative. Rows with a layer
    // of 0 or more can be moved and removed here but not edited.
    enable(buttonList[1], first >= 0 && (i32)rows[(size_t)first].layer < 0);
    enable(buttonList[2], first >= 0);
    enableMoves();
}

void GAddRemoveTracksDialog::addRow() {
    // With formatPcm set, two tracks are the limit: the second can still be added, the third is
    // refused.
    if (rows.size() == 2 && (format->flags & formatPcm)) {
        showMessageBox(&mbError, this, ravoText(RavoText::TrackPcmLimit));
        return;
    }
    // The new track is shown as the one after the last: with 2 rows it is track 2 of 3, which
    // decides its default colour in the dialog.
    GTrackDialog dialog(this, newTrackRecord(), (u32)rows.size(), (u32)rows.size() + 1);
    if (dialog.run() != 1) return;
    const i64 current = table->selection()->caret();
    // Inserts below the caret row: caret 1 in a list of 4 gives position 2. Without a valid caret
    // the track goes to the front.
    const u64 at = current >= 0 && (u64)current < rows.size() ? (u64)current + 1 : 0;
    table->insertRecords(at, &dialog.record, 1);
    // The new row becomes the only selected one, so that a following edit, move or removal applies
    // to it.
    table->clearSelection();
    table->setRowSelected(at, true);
    table->setCaretRow(at);
    table->invalidate();
    updateButtons();
}

void GAddRemoveTracksDialog::editRows() {
    const i64 first = firstSelected();
    // Tested again although the button is off in this case, because activating a row in the table
    // also leads here.
    if (first < 0 || (i32)rows[(size_t)first].layer >= 0) return;
    GTrackDialog dialog(this, rows[(size_t)first], (u32)first, (u32)rows.size());
    if (dialog.run() != 1) return;
    copyIntoSelected(dialog.record);
}

void GAddRemoveTracksDialog::removeSelected() {
    if (firstSelected() < 0) return;
    table->removeRows();
    table->invalidate();
    updateButtons();
}

bool GAddRemoveTracksDialog::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case Add: addRow(); return true;
    case Remove: removeSelected(); return true;
    case Edit: editRows(); return true;
    case Up:
    case Down: moveRows(command == Up); return true;
    case 1:
        if (rows.empty()) {
            showMessageBox(&mbError, this, ravoText(RavoText::TrackNoneLeft));
            // Returns without calling the base class, so an empty track list is neither written
            // nor passed on as an accepted result.
            return true;
        }
        writeTrackList(*format, rows);
        break;
    default: break;
    }
    return GDialog::onCommand(command, query);
}

// Insert and Delete do the same as the buttons. Delete without a selected row is left to the base
// class.
i32 GAddRemoveTracksDialog::handleKey(GInputEvent* e) {
    if (e->isKeyDown(VK_INSERT)) {
        addRow();
        return 2;
    }
    if (e->isKeyDown(VK_DELETE) && firstSelected() >= 0) {
        removeSelected();
        return 2;
    }
    return GDialog::handleKey(e);
}
