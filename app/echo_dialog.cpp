/*
 * Lays the echo dialog's controls over a caller's EchoParams and keeps sliders, labels and record
 * in step. buildEchoBody stores the record and hands the level, delay and repeat fields the
 * addresses of their members. The sliders get only a starting value, so onControlNotify copies
 * their moves into the record and then refreshes the label from it. A preset takes the opposite
 * way: onCommand picks a row, and applyPreset converts it at the dialog's rate and pushes it into
 * both controls and record. The body must be built first, because applyPreset reads the record
 * without a null check.
 */
#include "app/echo_dialog.h"

#include <windows.h>

#include "app/effect_records.h"
#include "app/program_texts.h"
#include "app/value_dialog_body.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/digit_field.h"
#include "gui/controls/label.h"
#include "gui/controls/regulator.h"
#include "gui/controls/spinner_field.h"
#include "gui/controls/value_field.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/layout_builder.h"

namespace {
const LevelRange tapLimits = {{0, 1, 1, 1}, -2147483648.0, 2147483647.0, 0.001, 1.0, -30.0, 0.0};

// A title, the slider and its value label: one row of the grid.
GRegulator* addSlider(GLayoutBuilder& b, const char* title, i32 minimum, i32 maximum, i32 value, GLabel** label) {
    // Creation order is cell order: title, slider and value label fill one row of the three-column
    // grid.
    GLabel::create(b, title, 0, "<C");
    GRegulator* slider = GRegulator::create(b, 0, minimum, maximum, "UC");
    slider->setValue(value);
    *label = GLabel::createVariant(b, "<C", "10000 Hz");
    return slider;
}

// Reads the record, not the slider, so the record must be written before this is called; a mode of
// 25 shows as "25%".
void showDamping(EchoDialog* d) {
    if (d->dampingLabel) d->dampingLabel->setTextF("%d%%", (i32)d->record->mode);
}
void showTone(EchoDialog* d) {
    if (d->toneLabel) d->toneLabel->setTextF(ravoText(RavoText::EchoToneValue), (i32)d->record->feedback);
}
}  // namespace

bool buildEchoBody(EchoDialog* dialog, const char* title, EchoParams* record, u32 rate) {
    dialog->record = record;
    // A zero rate would make the longest delay below 0 frames, so 44100 stands in for it.
    dialog->rate = rate ? rate : 44100;
    dialog->keepOnCancel = true;
    GLayoutBuilder b(dialog);
    if (!beginDialogBody(dialog, b, title, "88488")) return false;
    // From one frame to ten seconds: at 44100 the upper limit is 441000 frames.
    const SampleCountRange delays = {0, 1, dialog->rate * 10, -1};
    dialog->firstLevel = addValueField(b, ravoText(RavoText::EchoFirstLevel), &record->firstLevel, tapLimits);
    // The cast relies on SamplePeriod and SampleCountRecord sharing one layout, a count followed
    // by its rate; change them together.
    dialog->firstDelay = addDigitField(b, ravoText(RavoText::EchoFirstDelay),
                                       reinterpret_cast<SampleCountRecord*>(&record->firstDelay), delays, dialog->rate);
    dialog->nextLevel = addValueField(b, ravoText(RavoText::EchoNextLevel), &record->nextLevel, tapLimits);
    dialog->nextDelay = addDigitField(b, ravoText(RavoText::EchoNextDelay),
                                      reinterpret_cast<SampleCountRecord*>(&record->nextDelay), delays, dialog->rate);
    GButton::create(b, ravoText(RavoText::EchoPresets), 0, EchoPresetsCommand, "<C");

    // Titles, fields and value labels in columns 8 apart, rows 8 apart and 8 below Presets; the
    // sliders take the width left.
    GGridLayout* grid = addGridLayout(3, 3, b, nullptr);
    setLayoutDigits(grid, "080880");
    grid->stretchColumn = 1;
    GLabel::create(b, ravoText(RavoText::EchoRepeats), 0, "<C");
    dialog->repeats = addSpinnerField2(b, "888", "<C", 0, 30, &record->count);
    // The repeats row has no value label. Without this skip the damping title would land in its
    // third cell and shift the rows after it.
    grid->skipCell();
    // The top of 90 matches the strongest damping among the presets, a decay of 0.1.
    dialog->damping = addSlider(b, ravoText(RavoText::EchoDamping), 0, 90, (i32)record->mode, &dialog->dampingLabel);
    dialog->tone = addSlider(b, ravoText(RavoText::EchoTone), 500, 10000, (i32)record->feedback, &dialog->toneLabel);
    b.endContainer();

    const bool help = dialog->helpPage && *dialog->helpPage;
    GButtonRow::create(b, help ? "OCH" : "OC");
    b.endContainer();
    // Both value labels were created with the text "10000 Hz", so they need their real readings
    // before the dialog is shown.
    showDamping(dialog);
    showTone(dialog);
    dialog->fitToContent();
    return true;
}

i32 EchoDialog::commandState(u32 command) {
    return command == EchoPresetsCommand ? CommandEnabled : GDialog::commandState(command);
}

bool EchoDialog::onCommand(u32 command, GStateQuery* query) {
    if (command != EchoPresetsCommand) return GDialog::onCommand(command, query);
    const char* names[echoPresetCount];
    // The preset names must be consecutive RavoText entries in the same order as the preset table,
    // since one index serves both.
    for (u32 k = 0; k < echoPresetCount; ++k) names[k] = ravoText((RavoText)((u32)RavoText::EchoPreset1 + k));
    i32 chosen = -1;
    // The list counts from 0 and the preset rows from 1, so choice 0 takes row 1. Confirming with
    // nothing chosen leaves -1 and applies nothing.
    if (GSelectDialog::run(0, this, ravoText(RavoText::EchoPresetTitle), ravoText(RavoText::EchoPresetPrompt), names,
                           (i32)echoPresetCount, &chosen) &&
        chosen >= 0)
        applyPreset(echoPresetBlock((u32)chosen + 1));
    return true;
}

void EchoDialog::applyPreset(const EchoBlock& block) {
    // The conversion runs on a copy, so the level and delay members are not overwritten here
    // behind their fields. A 200 ms delay at 44100 becomes 8820 frames.
    EchoParams values = *record;
    echoParamsFromBlock(block, rate, &values);
    if (firstDelay) firstDelay->setCount(values.firstDelay.count);
    if (nextDelay) nextDelay->setCount(values.nextDelay.count);
    if (firstLevel) firstLevel->setFactor(block.factor1);
    if (nextLevel) nextLevel->setFactor(block.factor2);
    if (repeats) repeats->show(values.count);
    // These three go into the record directly, and before the labels are refreshed, because
    // showDamping and showTone read them from there.
    record->count = values.count;
    record->mode = values.mode;
    record->feedback = values.feedback;
    if (damping) damping->setValue((i32)values.mode);
    if (tone) tone->setValue((i32)values.feedback);
    showDamping(this);
    showTone(this);
}

bool EchoDialog::onControlNotify(void* n) {
    auto* notification = static_cast<GControlNotification*>(n);
    // Other notification codes, and any that come before a record is set, are left to GDialog.
    if (notification->code != 0 || !record) return GDialog::onControlNotify(n);
    if (damping && notification->source == damping) {
        record->mode = (u32)damping->value;
        showDamping(this);
        return true;
    }
    if (tone && notification->source == tone) {
        record->feedback = (u32)tone->value;
        showTone(this);
        return true;
    }
    return GDialog::onControlNotify(n);
}
