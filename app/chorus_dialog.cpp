/*
 * Builds the chorus dialog over the saved editor settings and, on a storing command, turns those
 * settings into engine parameters. The fields and boxes are bound to the settings records, while
 * the voice count is taken from the combo by index. Presets go through the controls, not the
 * records, so the user still has to confirm them. Each option box governs whether its fields are
 * enabled, and updateEnabled is called after building, after a preset and after a box reports a
 * change.
 */
#include "app/chorus_dialog.h"

#include <windows.h>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "app/value_dialog_body.h"
#include "core/bag.h"
#include "engine/chorus_params.h"
#include "engine/echo_reflections.h"
#include "gui/controls/button.h"
#include "gui/controls/button_row.h"
#include "gui/controls/combo.h"
#include "gui/controls/digit_field.h"
#include "gui/controls/label.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/value_field.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"

namespace {
const ChorusPreset presets[chorusPresetCount] = {
    {2, 25, 500, 0.2, 0.1, 0.1, -0.382, 1, 1, 0, 1, 1},   {4, 30, 500, 0.2, 0.1, 0.2, -0.382, 1, 1, 0, 1, 1},
    {32, 40, 500, 0.5, 0.1, 0.2, -0.382, 1, 1, 0, 1, 1},  {128, 200, 500, 0.8, 0.1, 0.3, -0.382, 1, 1, 0, 1, 1},
    {8, 35, 500, 0.2, 0.1, 0.2, -0.382, 1, 1, 1, 1, 1},   {32, 500, 500, 1.0, 0.3, 0.5, -0.382, 1, 1, 1, 1, 1},
    {16, 500, 500, 2.0, 0.8, 0.9, -0.382, 1, 1, 1, 1, 1},
};

const f64 anyMin = -2147483648.0, anyMax = 2147483647.0;
// The sample value, first of the four units, is not offered, so its range stays at the full 32-bit
// span. The fade factor runs from -1 to 0, the other levels from 0 to 1.
const LevelRange fadeLimits = {{0, 1, 1, 1}, anyMin, anyMax, -1.0, 0.0, -30.0, 0.0};
const LevelRange levelLimits = {{0, 1, 1, 1}, anyMin, anyMax, 0.0, 1.0, -30.0, 0.0};
const IntervalRange detuneLimits = {{1, 1, 1, 1, 1}, 0.0, 2.0, 0.0, 12.0};

// Views the same memory as the digit field's record type, with no copy, so the two types must keep
// matching layouts.
SampleCountRecord* counted(SamplePeriod* p) { return reinterpret_cast<SampleCountRecord*>(p); }

// A check box bound to the flag, in the first column of the option grid; its field follows.
GCheckBox* optionBox(GLayoutBuilder& b, RavoText text, u8* flag) {
    return GCheckBoxItem::createAlt(b, ravoText(text), flag, "<C");
}

bool on(GCheckBox* box) { return box && box->state != 0; }
void enable(GLayoutItem* item, bool state) {
    if (item) enableSubtree(item, state);
}
}  // namespace

// Rows count from 1: row 3 gives presets[2]. Row 0 and rows past the last give the first preset.
const ChorusPreset& chorusPreset(u32 row) { return presets[row >= 1 && row <= chorusPresetCount ? row - 1 : 0]; }
// Powers of two from 2 upwards: index 0 gives 2, index 1 gives 4. An index out of range gives 2.
u32 chorusVoiceChoice(u32 index) { return 2u << (index < chorusVoiceChoices ? index : 0); }

bool buildChorusBody(ChorusDialog* d, const char* title, ChorusParams* params, u32 rate) {
    EditorSettings& e = appSettings.Editor;
    d->params = params;
    // A zero rate is replaced before the ranges below are derived from it. At 44100 the delay may
    // reach 22050 frames, half a second, and the pulse period 441000 frames, ten seconds.
    d->rate = rate ? rate : 44100;
    // The controls are bound to the saved settings, so edits outlast Cancel; params changes only
    // in onCommand, after the dialog has ended with a storing command.
    d->keepOnCancel = true;
    GLayoutBuilder b(d);
    if (!beginDialogBody(d, b, title, "88488")) return false;

    GBag choices;
    // Stays -1 when the saved count is none of the choices; the combo then starts without a
    // selection, and onCommand asks for one before it stores.
    i32 chosen = -1;
    for (u32 k = 0; k < chorusVoiceChoices; ++k) {
        char text[16];
        snprintf(text, sizeof text, "%u", chorusVoiceChoice(k));
        bagWriteString(choices, text);
        if (chorusVoiceChoice(k) == e.chorusCount) chosen = (i32)k;
    }
    // The zero byte closes the list. Writing left the position at the end, so it goes back to 0
    // for the combo to read from the start.
    bagWriteU8(choices, 0);
    choices.pos = 0;
    GRowItem::create(b, "08080");
    GLabel::create(b, ravoText(RavoText::ChorusVoices), 0, "<C");
    d->voices = GCombo::create(b, &choices, chosen, 8, "<C");
    if (d->voices) d->voices->visibleRows = 5;
    b.endContainer();
    d->phaser = GCheckBoxItem::createAlt(b, ravoText(RavoText::ChorusPhaser), &e.chorusUsePhaser, "<C");

    // The options in a grid: their boxes in one column, their fields as wide as the widest in the next.
    setLayoutDigits(addGridLayout(2, 6, b, "U^"), "080040");
    d->useDelay = optionBox(b, RavoText::ChorusUseDelay, &e.chorusUseDelay);
    d->maxDelay = addDigitField(b, "", counted(&e.chorusMaxDelay), SampleCountRange{0, 0, d->rate / 2, -1}, d->rate,
                                nullptr, "UC");
    d->useFade = optionBox(b, RavoText::ChorusUseFade, &e.chorusUseFade);
    d->fade = addValueField(b, "", &e.chorusFadeCoeff, fadeLimits, nullptr, "UC");
    d->useAmpPulse = optionBox(b, RavoText::ChorusUseAmpPulse, &e.chorusUseAmpPulse);
    d->pulseAmp = addValueField(b, "", &e.chorusAmpPulseAmp, levelLimits, nullptr, "UC");
    d->useDetuning = optionBox(b, RavoText::ChorusUseDetuning, &e.chorusUseDetuning);
    d->detuning = addFrequencyField(b, "", &e.chorusDetuning, detuneLimits, "UC");
    d->useAmpDiff = optionBox(b, RavoText::ChorusUseAmpDiff, &e.chorusUseAmpDiff);
    d->ampDiff = addValueField(b, "", &e.chorusMaxAmpDiff, levelLimits, nullptr, "UC");
    // Fills the box column of the sixth row. The grid takes items in the order they are made, so
    // without this label the pulse period would land under the boxes.
    GLabel::create(b, "", 0, "<C");
    d->pulsePeriod = addDigitField(b, ravoText(RavoText::ChorusPulsePeriod), counted(&e.chorusAmpPulsePeriod),
                                   SampleCountRange{0, 1, d->rate * 10, -1}, d->rate, nullptr, "UC");
    b.endContainer();

    GRowItem::create(b, "08080");
    GButton::create(b, ravoText(RavoText::ChorusPresets), 0, ChorusPresetsCommand, "<C");
    GButtonRow::create(b, d->helpPage && *d->helpPage ? "OCH" : "OC");
    b.endContainer();
    b.endContainer();
    d->updateEnabled();
    d->fitToContent();
    return true;
}

// The pulse box governs two fields, its level and its period. Controls that were not made are
// null, which on and enable both accept.
void ChorusDialog::updateEnabled() {
    enable(maxDelay, on(useDelay));
    enable(detuning, on(useDetuning));
    enable(fade, on(useFade));
    enable(ampDiff, on(useAmpDiff));
    enable(pulseAmp, on(useAmpPulse));
    enable(pulsePeriod, on(useAmpPulse));
}

// Leaves the phaser box as it is. A voice count that matches no choice leaves the combo unchanged.
void ChorusDialog::applyPreset(const ChorusPreset& row) {
    if (voices)
        for (u32 k = 0; k < chorusVoiceChoices; ++k)
            if (chorusVoiceChoice(k) == row.voices) voices->setCurrentIndex((i32)k);
    if (fade) fade->setFactor(row.fadeFactor);
    if (ampDiff) ampDiff->setFactor(row.ampDiffFactor);
    if (pulseAmp) pulseAmp->setFactor(row.pulseFactor);
    // Presets hold milliseconds, so the same row suits any rate: 500 ms is 22050 frames at 44100
    // and 24000 at 48000.
    if (maxDelay) maxDelay->setCount(framesOfMilliseconds(row.maxDelayMs, rate));
    if (pulsePeriod) pulsePeriod->setCount(framesOfMilliseconds(row.pulsePeriodMs, rate));
    // From the semitones: a ratio's round trip would show "20.0000000000001" cents.
    if (detuning) detuning->setSemitones(row.detuneSemitones);
    const struct {
        GCheckBox* box;
        u8 state;
    } boxes[] = {{useDelay, row.useDelay},
                 {useDetuning, row.useDetuning},
                 {useAmpPulse, row.useAmpPulse},
                 {useAmpDiff, row.useAmpDiff},
                 {useFade, row.useFade}};
    for (const auto& b : boxes)
        if (b.box) b.box->setChecked(b.state);
    updateEnabled();
}

i32 ChorusDialog::commandState(u32 command) {
    return command == ChorusPresetsCommand ? CommandEnabled : GDialog::commandState(command);
}

bool ChorusDialog::onCommand(u32 command, GStateQuery* query) {
    if (command == ChorusPresetsCommand) {
        const char* names[chorusPresetCount];
        // Relies on the preset texts having consecutive ids from ChorusPreset1, in the order of
        // the presets table. The index chosen from 0 becomes a row from 1 for chorusPreset.
        for (u32 k = 0; k < chorusPresetCount; ++k)
            names[k] = ravoText((RavoText)((u32)RavoText::ChorusPreset1 + k));
        i32 chosen = -1;
        if (GSelectDialog::run(0, this, ravoText(RavoText::ChorusPresetTitle), ravoText(RavoText::ChorusPresetPrompt),
                               names, (i32)chorusPresetCount, &chosen) &&
            chosen >= 0)
            applyPreset(chorusPreset((u32)chosen + 1));
        return true;
    }
    const bool storing = command == 1 || command == 4 || command == 5;
    if (!storing) return GDialog::onCommand(command, query);
    // Checked before endDialog, so a missing choice shows the message and leaves the dialog open
    // with nothing stored.
    const i32 index = voices ? voices->selection : -1;
    if (index < 0 || index >= (i32)chorusVoiceChoices) {
        showMessageBox(&mbError, this, ravoText(RavoText::ChorusNoVoices));
        return true;
    }
    // When the dialog refuses to end, the command counts as handled and neither the voice count
    // nor params is touched. The values below are copied only after it has ended, from the records
    // the controls are bound to.
    if (!endDialog((i32)command)) return true;
    EditorSettings& e = appSettings.Editor;
    e.chorusCount = chorusVoiceChoice((u32)index);
    // Without params the dialog just edits the saved settings.
    if (!params) return true;
    params->voices = (i32)e.chorusCount;
    params->maxDelay = (i32)e.chorusMaxDelay.countAt(rate);
    params->lfoPeriod = (i32)e.chorusAmpPulsePeriod.countAt(rate);
    params->driftRatio = e.chorusDetuning.ratio;
    params->lfoDepth = e.chorusAmpPulseAmp.factor;
    params->levelSpread = e.chorusMaxAmpDiff.factor;
    params->gain = e.chorusFadeCoeff.factor;
    params->useDelay = e.chorusUseDelay;
    params->driftDelay = e.chorusUseDetuning;
    params->useLfo = e.chorusUseAmpPulse;
    params->useLevelSpread = e.chorusUseAmpDiff;
    params->useGain = e.chorusUseFade;
    params->usePhaseFilters = e.chorusUsePhaser;
    return true;
}

bool ChorusDialog::onControlNotify(void* n) {
    auto* notification = static_cast<GControlNotification*>(n);
    GItemBase* source = notification->source;
    // The phaser box is absent because no field depends on it. The base class gets every
    // notification, including those handled here.
    if (source && (source == useDelay || source == useFade || source == useAmpPulse || source == useDetuning ||
                   source == useAmpDiff))
        updateEnabled();
    return GDialog::onControlNotify(n);
}
