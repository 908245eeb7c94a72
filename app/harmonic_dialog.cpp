/*
 * Runs a dialog over one harmonic, with up to four rows selected by a bit mask, and carries the
 * result onto other records. buildHarmonicBody copies the start record into the dialog's values,
 * turns the phase into degrees and creates the controls over that copy. While the dialog is open,
 * an edit checks the box of its row; an accepted OK turns the phase back into radians and reads
 * the note board. Afterwards applied tells which rows count, and applyHarmonicValues moves just
 * those and derives the frequency and note from them.
 */
#include "app/harmonic_dialog.h"

#include <windows.h>

#include <cstring>

#include "app/number_line.h"
#include "app/program_texts.h"
#include "app/value_dialog_body.h"
#include "gui/controls/button_row.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/notes.h"
#include "gui/controls/spinner_field.h"
#include "gui/frame/note_board.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"

namespace {
const f64 pi = 3.14159265358979323846;
// The index is the row number; labels, switches and the fields in onControlNotify follow the same
// order.
const u32 rowBits[4] = {HarmonicBase, HarmonicNumber, HarmonicAmplitude, HarmonicPhase};
}  // namespace

HarmonicRecord& sineDefaults() {
    // Built once, on the first call, and returned by reference, so later changes last for the rest
    // of the run.
    static HarmonicRecord record = [] {
        HarmonicRecord r;
        r.amplitude = 10000.0;
        r.frequency = r.baseFrequency = 440.0;
        r.note = 9;
        r.octave = 4;
        return r;
    }();
    return record;
}

void applyHarmonicValues(const HarmonicRecord& v, u32 applied, HarmonicRecord* r) {
    if (applied & HarmonicBase) r->baseFrequency = v.baseFrequency;
    if (applied & HarmonicNumber) r->overtone = v.overtone;
    if (applied & HarmonicAmplitude) r->amplitude = v.amplitude;
    if (applied & HarmonicPhase) r->phase = v.phase;
    // Derived from the target's own fields after the copies: when only the harmonic number
    // applies, the target's existing base frequency is used.
    if (applied & (HarmonicBase | HarmonicNumber)) {
        r->frequency = overtoneFrequency(r->baseFrequency, r->overtone);
        HarmonicRecord::updateNote(r);
    }
}

void storeSineDefaults(const HarmonicRecord& values) {
    // HarmonicSineFields is the four row bits together (0x2 + 0x4 + 0x8 + 0x10 = 0x1E), so every
    // row is copied.
    applyHarmonicValues(values, HarmonicSineFields, &sineDefaults());
}

bool buildHarmonicBody(HarmonicOneDialog* dialog, const char* title, u32 mask, const HarmonicRecord& start) {
    dialog->values = start;
    // A stored phase of pi / 2 is edited as 90; onCommand reverses this.
    dialog->values.phase = start.phase * 180.0 / pi;
    dialog->mask = mask;
    // Keeps onControlNotify from checking row boxes while the fields receive their first values.
    dialog->building = true;
    GLayoutBuilder b(dialog);
    if (!beginDialogBody(dialog, b, title, "88488")) return false;
    const bool checks = (mask & HarmonicChecks) != 0;
    i32 rows = 0;
    // The grid has to match the rows created below: mask 0x0D gives check boxes, number and
    // amplitude, so three columns by two rows.
    for (u32 bit : rowBits) rows += (mask & bit) ? 1 : 0;
    b.pushContainer(new GGroupBoxItem(dialog, ravoText(RavoText::HarmonicValues)), nullptr, "U^");
    setLayoutDigits(addGridLayout(checks ? 3 : 2, rows, b, "U^"), "050050");
    HarmonicRecord& v = dialog->values;
    const RavoText labels[4] = {RavoText::HarmonicBaseLabel, RavoText::HarmonicNumberLabel,
                                RavoText::HarmonicAmplitudeLabel, RavoText::HarmonicPhaseLabel};
    // Wide enough for the widest number the fields show: fifteen digits, a sign and an exponent.
    const GString numberSample = formatNumber(-8.88888888888888e-300);
    for (u32 row = 0; row < 4; ++row) {
        if (!(mask & rowBits[row])) continue;
        if (checks) dialog->switches[row] = GCheckBoxItem::create(b, "", 0, "<C");
        GLabel::create(b, ravoText(labels[row]), 0, "<C");
        switch (row) {
        // The board gets only a starting frequency and is not bound to values, so onCommand has to
        // read it back.
        case 0: dialog->board = new GNoteBoard(b, v.baseFrequency); break;
        case 1: dialog->number = addSpinnerField(b, -20, 20, "00000000", &v.overtone, "<C"); break;
        case 2:
            dialog->amplitude = GEditLine::createAlt(b, numberSample.c_str(), "<C");
            bindNumberLine(b, dialog->amplitude, 1.0, 32767.0, &v.amplitude);
            break;
        default:
            // The unit beside its field.
            setAlignmentCode(GRowItem::create(b, "04000"), "<C");
            dialog->phase = GEditLine::createAlt(b, numberSample.c_str(), "<C");
            bindNumberLine(b, dialog->phase, -180.0, 180.0, &v.phase);
            GLabel::create(b, ravoText(RavoText::HarmonicDegrees), 0, "<C");
            b.endContainer();
            break;
        }
    }
    b.endContainer();
    b.endContainer();
    // The help button appears only when there is a help page to open.
    const bool help = dialog->helpPage && *dialog->helpPage;
    GButtonRow::create(b, help ? "OCH" : "OC");
    b.endContainer();
    dialog->fitToContent();
    dialog->building = false;
    return true;
}

// With mask 0x1F and only the number and phase boxes checked, the result is 0x4 | 0x10 = 0x14.
u32 HarmonicOneDialog::applied() const {
    u32 bits = 0;
    for (u32 row = 0; row < 4; ++row) {
        if (!(mask & rowBits[row])) continue;
        if (!(mask & HarmonicChecks) || (switches[row] && switches[row]->isChecked())) bits |= rowBits[row];
    }
    return bits;
}

bool HarmonicOneDialog::onControlNotify(void* n) {
    auto* notification = static_cast<GControlNotification*>(n);
    if (!building && (mask & HarmonicChecks) && notification->source) {
        GItemBase* source = notification->source;
        // The spinner field reports through its inner edit line, so that is the control to
        // compare. Rows left out by the mask are null and never match.
        const GItemBase* fields[4] = {board, number ? static_cast<GItemBase*>(number->edit) : nullptr, amplitude,
                                      phase};
        for (u32 row = 0; row < 4; ++row)
            if (fields[row] && source == fields[row] && switches[row] && !switches[row]->isChecked())
                switches[row]->setChecked(1);
    }
    return GDialog::onControlNotify(n);
}

bool HarmonicOneDialog::onCommand(u32 command, GStateQuery* query) {
    // The base class goes first, because result shows only afterwards whether OK was accepted. A
    // refused OK must leave the phase in degrees, as the dialog stays in use.
    const bool taken = GDialog::onCommand(command, query);
    if (command == 1 && result == 1) {
        values.phase = values.phase * pi / 180.0;
        // Without a base row, the base frequency and note stay as they came in the start record.
        if (board) {
            values.baseFrequency = board->frequency;
            const NoteOctave shown = frequencyToNote(board->frequency);
            values.note = (u32)shown.note;
            values.octave = (u32)shown.octave;
        }
    }
    return taken;
}
