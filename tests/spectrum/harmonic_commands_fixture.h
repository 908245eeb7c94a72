/*
 * Lets spectrum commands run without a visible box or pitch dialog. SetUp points the message box
 * sink and the pitch dialog seam at static functions, which have no fixture object and therefore
 * record into two function-local statics. A test changes valueScript() after SetUp, runs a
 * command, then reads the boxes and the script; TearDown removes the sink and restores the seam
 * and the settings.
 */
#pragma once
// The spectrum command tests' fixture: a spectrum window, boxes recorded instead of shown, the pitch
// dialog scripted through its seam, and the settings the commands read at their starting values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_settings.h"
#include "gui/kernel/message_box.h"
#include "tests/gui/gui_fixture.h"
#include "tests/spectrum/harmonic_fixture.h"
#include "tests/spectrum/harmonic_window_fixture.h"

struct ValueDialogScript {
    bool ok = true;
    f64 value = 1.0;  // the ratio the user enters
    std::vector<std::string> helpPages;
    IntervalRange intervalRange{};
};

inline std::vector<std::string>& shownBoxes() {
    static std::vector<std::string> boxes;
    return boxes;
}
inline ValueDialogScript& valueScript() {
    static ValueDialogScript script;
    return script;
}

struct HarmonicCommandTest : ::testing::Test {
    TestApplication app;
    SpectrumCalls::RunPitchDialog savedPitch = SpectrumCalls::runPitchDialog;
    AppSettings savedSettings = appSettings;

    static i32 recordBox(const MessageBoxDescription*, GWindow*, const char* text) {
        shownBoxes().push_back(text);
        return 1;
    }
    static bool pitch(GWindow*, const char* help, const char*, const char*, const char*, IntervalValue* value,
                      const IntervalRange& range) {
        ValueDialogScript& s = valueScript();
        // The help page and range are recorded before the cancel check, so a test can read them
        // for a cancelled dialog too.
        s.helpPages.push_back(help);
        s.intervalRange = range;
        if (!s.ok) return false;
        semitoneRatio(value, semitonesOfRatio(s.value), IntervalUnit::Ratio);
        // The way through semitones can round the ratio, so the exact number from the script is
        // written over it.
        value->ratio = s.value;
        return true;
    }
    void SetUp() override {
        shownBoxes().clear();
        valueScript() = ValueDialogScript();
        setMessageBoxSink(recordBox);
        SpectrumCalls::runPitchDialog = pitch;
        appSettings.Spectrum = SpectrumSettings();
        generationThreshold = 0.0;
        subharmonicDepth = 0;
    }
    void TearDown() override {
        setMessageBoxSink(nullptr);
        SpectrumCalls::runPitchDialog = savedPitch;
        appSettings = savedSettings;
    }
};

inline HarmonicRecord overtoneOf(f64 frequency, i32 overtone, f64 amplitude = 1000.0) {
    HarmonicRecord r = harmonic(frequency, amplitude);
    r.overtone = overtone;
    // harmonic() has set the base equal to the frequency, which does not suit an overtone, so it
    // is derived again.
    r.baseFrequency = baseOfOvertone(frequency, overtone);
    return r;
}
