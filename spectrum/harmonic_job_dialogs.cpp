/*
 * Lays out the two parameter dialogs of the spectrum jobs from shared pieces. A builder opens the
 * window with a column body, adds its rows, and closes with a rule and the buttons, after which
 * the dialog is fitted to its content. Each number field is bound to a variable of the caller,
 * which must therefore outlive the dialog's run. Containers have to be closed in the reverse order
 * of opening: a value row closes its own, the last step closes the body.
 */
#include "spectrum/harmonic_job_dialogs.h"

#include <windows.h>

#include "app/app_settings.h"
#include "app/format_panels.h"
#include "app/program_texts.h"
#include "gui/controls/button_row.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/label.h"
#include "gui/controls/multi_label.h"
#include "gui/controls/spinner_field.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/paint/fonts.h"
#include "gui/paint/text_measure.h"

namespace {
const char* const kTemplates[] = {"888", "88888888", "8888888888"};

// Picks the sample text that sets a field's width, rounding up to the next one: 3 gives three
// digits, 4 to 8 give eight, more gives ten.
const char* widthTemplate(i32 width) { return width <= 3 ? kTemplates[0] : width <= 8 ? kTemplates[1] : kTemplates[2]; }

// Leaves the body container open for the rows that follow; finish closes it. On false nothing was
// pushed, so the caller just returns.
bool openDialog(GDialog* dialog, const char* title, GLayoutBuilder& b) {
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    if (!createTopLevelWindow(dialog, style, 0, title ? title : "")) return false;
    GColumnsItem* body = new GColumnsItem(dialog);
    b.pushContainer(body, "88488", nullptr);
    dialog->setContent(body);
    return true;
}

// The widest of the values' labels, so that their fields start at one x.
const char* widestLabel(const JobDialogValue* values, int n) {
    const char* widest = "";
    // Below any width, so that even an empty first label is taken.
    i32 most = -1;
    for (int i = 0; i < n; ++i) {
        const char* label = values[i].label ? values[i].label : "";
        const i32 w = textExtent(getMessageFont(), label).cx;
        if (w > most) {
            most = w;
            widest = label;
        }
    }
    return widest;
}

// A heading over a label and its number field; the label as wide as the sample.
GSpinnerField* addValueRow(GLayoutBuilder& b, const JobDialogValue& v, const char* labelSample, i32 headingWidth,
                           i32 headingLines, i32 width) {
    GMultiLabel::create(b, v.heading ? v.heading : "", headingWidth, headingLines, 0xA400);
    GRowItem::create(b, "08000");
    GLabel* label = GLabel::create(b, v.label ? v.label : "", 0, "<C");
    if (label) stringAssignText(label->sample, labelSample);
    GSpinnerField* field;
    // `whole` decides how the untyped pointer is read, so it must match the variable's real type;
    // a wrong flag would write an f64 over an i32 or the reverse.
    if (v.whole)
        field = addSpinnerField(b, (i32)v.minimum, (i32)v.maximum, widthTemplate(width), static_cast<i32*>(v.variable), "<-");
    else
        field = addSpinnerFieldDouble(b, v.minimum, v.maximum, widthTemplate(width), static_cast<f64*>(v.variable), "<-");
    // Closes the row only; the body stays open for the next value.
    b.endContainer();
    return field;
}

// The last endContainer matches the push in openDialog. Fitting comes after all rows exist, since
// it measures them.
void finish(GDialog* dialog, GLayoutBuilder& b) {
    GLine1::create(b);
    GButtonRow::create(b, "OC");
    b.endContainer();
    dialog->fitToContent();
}
}  // namespace

bool buildFormatValuesDialog(GDialog* dialog, const char* title, const char* explanation, u32* sampleRate,
                             const JobDialogValue values[2], GSpinnerField* fields[2], NewSoundFormatPanel** panel) {
    GLayoutBuilder b(dialog, &dialog->fields);
    if (!openDialog(dialog, title, b)) return false;
    GMultiLabel::create(b, explanation ? explanation : "", 50, 10, 0xA400);
    // The rate is the spectrum's; kind, tracks and encoding are the program's sound format.
    SoundFormatSettings& s = appSettings.Common.SoundFormat;
    // Three of the four pointers lead into the program's settings, so this panel edits the shared
    // sound format as well, while the rate goes to the caller's variable.
    NewSoundFormatPanel* format = NewSoundFormatPanel::create(b, {&s.tag, &s.channels, &s.encoding, sampleRate}, "UC");
    if (panel) *panel = format;
    for (int i = 0; i < 2; ++i) fields[i] = addValueRow(b, values[i], widestLabel(values, 2), 50, 4, 10);
    finish(dialog, b);
    return true;
}

bool buildRestoreOverDialog(GDialog* dialog, const JobDialogValue values[4], GSpinnerField* fields[4]) {
    GLayoutBuilder b(dialog);
    if (!openDialog(dialog, ravoText(RavoText::RestoreOver), b)) return false;
    // In the order of the values: tolerance, depth, lowest frequency, highest overtone. Only the
    // depth, 0 to 2, gets the narrow field.
    const i32 widths[4] = {8, 3, 8, 8};
    for (int i = 0; i < 4; ++i) fields[i] = addValueRow(b, values[i], widestLabel(values, 4), 30, 5, widths[i]);
    finish(dialog, b);
    return true;
}
