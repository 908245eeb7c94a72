// The chorus dialog run for real: the limits of its duration fields at the sound's rate, OK refused
// while no listed voice count is chosen, a preset chosen in the real selection dialog, the enabled
// state following the check boxes, and the parameter block that OK fills.
#include "app/chorus_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "engine/chorus_params.h"
#include "gui/controls/combo.h"
#include "gui/controls/digit_field.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/sample_count.h"
#include "gui/controls/spinner_field.h"
#include "gui/controls/value_field.h"
#include "gui/dialogs/select_dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "tests/app/nested_answer.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/error_boxes.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"

namespace {
// A reference to the list that ErrorBoxes fills, not a copy, so clearing it here clears what the
// boxes record.
std::vector<std::string>& errors = ErrorBoxes::texts();

// Building and running the dialog changes the global settings, so a copy is taken at the start and
// put back at the end. The destructor body runs before the members are destroyed, so the restore
// happens while the application object still exists.
struct ChorusFixture {
    TestApplication app;
    ErrorBoxes boxes;
    AppSettings saved = appSettings;
    ChorusParams params;
    ~ChorusFixture() { appSettings = saved; }
};

// Finds the duration field bound to a given setting by walking the dialog's list of bindings. The
// cast skips bindings of other kinds, and the match is by address, not by value, so the caller
// must pass the very settings member that the body was built on. Returns null when no binding
// matches.
SampleCountParts* partsOf(GDialog& d, SamplePeriod* record) {
    for (GFieldBinding* f = d.fields.head; f; f = f->next)
        if (auto* parts = dynamic_cast<SampleCountParts*>(f))
            if (parts->record == reinterpret_cast<SampleCountRecord*>(record)) return parts;
    return nullptr;
}

// A null pointer or a control without a window counts as disabled, so the expectations that ask
// for true also prove that the control exists.
bool enabled(GWindow* w) { return w && w->hwnd && IsWindowEnabled(w->hwnd); }
}  // namespace

TEST(ChorusDialog, FieldLimits) {
    ChorusFixture f;
    EditorSettings& e = appSettings.Editor;
    // Two rates show that the limits are times rather than fixed counts: the delay may reach half
    // a second (22050 or 4000 frames) and the pulse period ten seconds (441000 or 80000).
    for (u32 rate : {44100u, 8000u}) {
        SCOPED_TRACE(rate);
        ChorusDialog d(nullptr);
        ASSERT_TRUE(buildChorusBody(&d, "Chorus", &f.params, rate));
        SampleCountParts* delay = partsOf(d, &e.chorusMaxDelay);
        SampleCountParts* period = partsOf(d, &e.chorusAmpPulsePeriod);
        ASSERT_NE(delay, nullptr);
        ASSERT_NE(period, nullptr);
        EXPECT_EQ(delay->minimum, 0u);
        EXPECT_EQ(delay->maximum, rate / 2);
        EXPECT_EQ(period->minimum, 1u);
        EXPECT_EQ(period->maximum, rate * 10);
        DestroyWindow(d.hwnd);
    }
    // Typed at 44100: 22050 and 441000 pass, one more does not.
    ChorusDialog d(nullptr);
    ASSERT_TRUE(buildChorusBody(&d, "Chorus", &f.params, 44100));
    // Each upper limit is tried exactly and one above. The period is also tried at 0, since its
    // minimum is 1 while the delay may be 0.
    const struct {
        DigitField* field;
        const char* typed;
        bool accepted;
    } cases[] = {{d.maxDelay, "22050", true}, {d.maxDelay, "22051", false},
                 {d.pulsePeriod, "441000", true}, {d.pulsePeriod, "441001", false}, {d.pulsePeriod, "0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        c.field->samples->edit->setText(c.typed);
        EXPECT_EQ(d.validate(&d.fields), c.accepted);
        // A refusal must come with an error box and an acceptance without one, so both are
        // compared with the same flag.
        EXPECT_EQ(errors.empty(), c.accepted);
        // Validation covers the whole dialog, so a refused text left in place would fail the next
        // case too. 10 lies within both fields' limits.
        c.field->samples->edit->setText("10");
    }
    // The level and interval fields' limits in their units.
    auto* fade = d.fade->editOf(LevelUnit::Factor);
    auto* pulse = d.pulseAmp->editOf(LevelUnit::Factor);
    auto* spread = d.ampDiff->editOf(LevelUnit::Factor);
    auto* detune = d.detuning->editOf(IntervalUnit::Cents);  // the unit shown
    ASSERT_TRUE(fade && pulse && spread && detune);
    EXPECT_EQ(d.fade->editOf(LevelUnit::SampleValue), nullptr);  // no sample values offered
    // The pairs show which sign each field takes: the fade accepts -1 but not 0.1, and the spread
    // accepts 0 but not -0.1. The detuning accepts 1200 cents, which is one octave, and refuses
    // 1250.
    const struct {
        GEditLine* edit;
        const char* typed;
        bool accepted;
    } levels[] = {{fade, "-1", true},   {fade, "0.1", false},  {pulse, "1", true},    {pulse, "1.1", false},
                  {spread, "0", true},  {spread, "-0.1", false}, {detune, "1200", true}, {detune, "1250", false}};
    for (const auto& c : levels) {
        SCOPED_TRACE(c.typed);
        errors.clear();
        const std::string kept = c.edit->text();
        // Selecting everything, pressing Backspace and sending single characters takes the path of
        // real typing, unlike setText, which is used only to put the old text back.
        SendMessageA(c.edit->hwnd, EM_SETSEL, 0, -1);
        SendMessageA(c.edit->hwnd, WM_CHAR, VK_BACK, 0);
        for (char ch : std::string(c.typed)) SendMessageA(c.edit->hwnd, WM_CHAR, (u8)ch, 0);
        EXPECT_EQ(d.validate(&d.fields), c.accepted);
        // Restores the valid text, so that the next case is judged on its own field alone.
        c.edit->setText(kept.c_str());
    }
    DestroyWindow(d.hwnd);
}

// The default count 5 is not a listed choice: OK says so and the dialog stays; after preset 1 it
// ends and fills the block from the settings.
TEST(ChorusDialog, PresetOneThenOkFillsTheBlock) {
    ChorusFixture f;
    InputSeam seam;
    EditorSettings& e = appSettings.Editor;
    ASSERT_EQ(e.chorusCount, 5u);
    // Set to 1 beforehand so that the check after the preset can tell a phaser left alone from one
    // switched off.
    e.chorusUsePhaser = 1;
    ChorusDialog d(nullptr);
    ASSERT_TRUE(buildChorusBody(&d, "Chorus", &f.params, 44100));
    EXPECT_EQ(d.voices->selection, -1);
    EXPECT_TRUE(enabled(d.pulsePeriod->samples->edit));
    // Each flag starts at the opposite of what is expected later, so a script step that never runs
    // fails the test instead of passing unnoticed.
    bool refusedOpen = false, periodEnabled = true, delayEnabled = false;
    std::string delayText;
    // Answers the nested selection dialog with 1 and does not move its selection, so the entry
    // selected on opening is the one taken.
    NestedAnswer select(TypeSelectDialog, [](GDialog& s) { ModalScript::post(s, 1); });
    ModalScript script(TypeChorusDialog, {
        [&](GDialog& dialog) { ModalScript::click(dialog, IDOK); },
        [&](GDialog& dialog) {
            // A result of -1 means the dialog is still open. Exactly one box, with the text about
            // the voices, shows that nothing else was refused.
            refusedOpen = dialog.result == -1 && errors.size() == 1 &&
                          errors[0] == ravoText(RavoText::ChorusNoVoices);
            // The preset list is answered inside the click; the rest follows in this step.
            ModalScript::click(dialog, ChorusPresetsCommand);
            auto& c = static_cast<ChorusDialog&>(dialog);
            periodEnabled = enabled(c.pulsePeriod->samples->edit);
            delayEnabled = enabled(c.maxDelay->samples->edit);
            delayText = c.maxDelay->samples->edit->text();
            saveWindowShot(dialog.hwnd, "chorus_dialog.bmp");
            ModalScript::click(dialog, IDOK);
        },
    });
    // Runs the dialog modally and returns the code that ended it, so the script must already be in
    // place. The 1 comes from the second OK.
    EXPECT_EQ(placeWindowAuto(&d, PlaceCentreOnOwner), 1);
    EXPECT_TRUE(refusedOpen);
    EXPECT_EQ(select.runs, 1);
    EXPECT_FALSE(periodEnabled);  // pulse off in preset 1
    EXPECT_TRUE(delayEnabled);
    // 25 ms at 44100 is 1102.5 frames, and the half frame is dropped.
    EXPECT_EQ(delayText, "1102");  // 25 ms at 44100
    EXPECT_EQ(e.chorusCount, 2u);
    EXPECT_EQ(e.chorusUseAmpPulse, 0);
    EXPECT_EQ(e.chorusUsePhaser, 1);  // a preset leaves the phaser
    EXPECT_EQ(f.params.voices, 2);
    EXPECT_EQ(f.params.maxDelay, 1102);  // 25 ms back in frames
    // Half a second at 44100. The period is filled in even though the pulse is off; useLfo,
    // checked below, is what carries the off state.
    EXPECT_EQ(f.params.lfoPeriod, 22050);
    // The detuning of 0.2 semitones, or 20 cents, becomes a frequency ratio: 2 to the power
    // 0.2/12, about 1.0116.
    EXPECT_NEAR(f.params.driftRatio, std::pow(2.0, 0.2 / 12.0), 1e-9);
    EXPECT_DOUBLE_EQ(f.params.lfoDepth, 0.1);
    EXPECT_DOUBLE_EQ(f.params.levelSpread, 0.1);
    EXPECT_DOUBLE_EQ(f.params.gain, -0.382);
    EXPECT_EQ(f.params.useDelay, 1);
    EXPECT_EQ(f.params.driftDelay, 1);
    EXPECT_EQ(f.params.useLfo, 0);
    EXPECT_EQ(f.params.useLevelSpread, 1);
    EXPECT_EQ(f.params.useGain, 1);
    EXPECT_EQ(f.params.usePhaseFilters, 1);
}

// A check box clicked turns its fields off and on; Cancel keeps the settings and fills nothing.
TEST(ChorusDialog, CheckBoxesDriveTheFieldsAndCancelFillsNothing) {
    ChorusFixture f;
    InputSeam seam;
    EditorSettings& e = appSettings.Editor;
    e.chorusCount = 16;
    // A value no listed choice would give, so finding it again after Cancel proves that the block
    // was not written.
    f.params.voices = -7;
    ChorusDialog d(nullptr);
    ASSERT_TRUE(buildChorusBody(&d, "Chorus", &f.params, 44100));
    EXPECT_EQ(d.voices->selection, 3);
    // The seam is told the pointer position as well as the messages, so code that asks for the
    // cursor sees the same point. The click lands 5 pixels from the left edge at half the height.
    auto clickBox = [&](GCheckBox* box) {
        RECT r;
        GetClientRect(box->hwnd, &r);
        seam.pointAt(box->hwnd, 5, r.bottom / 2);
        SendMessageA(box->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, r.bottom / 2));
        SendMessageA(box->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, r.bottom / 2));
    };
    const struct {
        GCheckBox* box;
        std::vector<GWindow*> fields;
    } cases[] = {
        {d.useDelay, {d.maxDelay->samples->edit}},
        {d.useDetuning, {d.detuning->combo}},
        {d.useFade, {d.fade->combo}},
        {d.useAmpDiff, {d.ampDiff->combo}},
        {d.useAmpPulse, {d.pulseAmp->combo, d.pulsePeriod->samples->edit}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->text.c_str());
        clickBox(c.box);
        // The condition never holds, so this pumps messages up to its limit and gives the enabled
        // state time to follow the click.
        pumpUntil([] { return false; }, 30);
        for (GWindow* w : c.fields) EXPECT_FALSE(enabled(w));
        clickBox(c.box);
        pumpUntil([] { return false; }, 30);
        for (GWindow* w : c.fields) EXPECT_TRUE(enabled(w));
    }
    // The loop left every box as it was, so this single click leaves the fade off before Cancel.
    clickBox(d.useFade);
    ModalScript script(TypeChorusDialog, {[](GDialog& dialog) { ModalScript::click(dialog, IDCANCEL); }});
    EXPECT_EQ(placeWindowAuto(&d, PlaceCentreOnOwner), 2);
    // The click's change to the setting outlives Cancel; what Cancel holds back is the parameter
    // block.
    EXPECT_EQ(e.chorusUseFade, 0);
    EXPECT_EQ(f.params.voices, -7);
}
