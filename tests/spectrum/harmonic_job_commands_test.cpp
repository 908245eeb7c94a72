// The spectrum window's background commands with their real dialogs and the real progress line:
// RESTORE_OVER, SPECTRUM_OPTIONS, MAKE_FOURIER, REMOVE_SMEARING and TEST.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/format_panels.h"
#include "app/program_texts.h"
#include "engine/fft.h"
#include "gui/controls/edit_line.h"
#include "gui/controls/mark_window.h"
#include "gui/controls/spinner_field.h"
#include "gui/frame/progress_line.h"
#include "mm/sound_format.h"
#include "spectrum/harmonic_job_dialogs.h"
#include "tests/gui/dialogs/modal_script.h"
#include "tests/spectrum/harmonic_commands_fixture.h"

namespace {
// Formats the same text the program shows when too few rows are selected, so the expected message
// follows any change of wording. The number given is the minimum, not the count that was selected.
std::string tooFew(int n) {
    char text[128];
    snprintf(text, sizeof text, ravoText(RavoText::HarmonicsTooFew), n);
    return text;
}

// EnumChildWindows calls this for nested children too. The class name is lowered first so that the
// substring test matches "Edit" as well as longer class names containing it, and TRUE keeps the
// enumeration going to the last child.
BOOL CALLBACK collectEdit(HWND w, LPARAM p) {
    // Zeroed so that a failed GetClassNameA leaves an empty string, which matches nothing.
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    CharLowerA(name);
    if (strstr(name, "edit")) reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

// The edit lines of a dialog in the order they were made.
std::vector<HWND> editsOf(GDialog& d) {
    std::vector<HWND> edits;
    EnumChildWindows(d.hwnd, collectEdit, (LPARAM)&edits);
    return edits;
}

// Types the texts into the dialog's edit lines (null: left alone), then OK.
// The dialog's help page goes to `help` when given.
ModalScript::Step typeAndOk(std::vector<const char*> texts, std::string* help = nullptr) {
    // The vector is copied into the step, but its strings are only pointed to. A caller that
    // formats them into local arrays must keep those arrays alive until the command has run the
    // dialog.
    return [texts, help](GDialog& d) {
        if (help) *help = d.helpPage ? d.helpPage : "";
        std::vector<HWND> edits = editsOf(d);
        // At least as many edit lines as texts, not exactly as many: lines after the last text
        // keep what the dialog put there. A failure leaves the step before OK is posted.
        ASSERT_GE(edits.size(), texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i]) SetWindowTextA(edits[i], texts[i]);
        ModalScript::post(d, IDOK);
    };
}

// The FFT size and threshold typed (null: left alone), then OK.
ModalScript::Step sizeAndOk(const char* size, const char* threshold) {
    // The cast is unchecked, so this step may only be scripted for TypeSpectrumGenParamsDialog.
    // Both fields must exist even when their text is null and they are left alone.
    return [size, threshold](GDialog& d) {
        auto& params = static_cast<SpectrumGenParamsDialog&>(d);
        ASSERT_TRUE(params.sizeField && params.thresholdField);
        if (size) SetWindowTextA(params.sizeField->edit->hwnd, size);
        if (threshold) SetWindowTextA(params.thresholdField->edit->hwnd, threshold);
        ModalScript::post(d, IDOK);
    };
}

// A click on a radio or check box's mark, as the mouse gives it.
void clickMark(GMarkWindow* mark) {
    // SendMessageA returns after the window has handled the press, so the mark's new state can be
    // relied on by the next click. The release carries no MK_LBUTTON because the button is no
    // longer held then.
    SendMessageA(mark->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
    SendMessageA(mark->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
}

bool waitForJob(SpectrumPage& p) {
    // A null job is the only sign of the end, so this is also true at once when no job was ever
    // started. Tests that need a running job assert that before they wait.
    return pumpUntil([&] { return p.page->job == nullptr; });
}

std::vector<u32> selectedRows(SpectrumPage& p) {
    std::vector<u32> rows;
    GSelectionModel* s = p.page->table->selection();
    // A negative row ends the walk, so the index has to be signed although the rows are returned
    // unsigned.
    for (i64 r = s->firstSelected(); r >= 0; r = s->nextSelected(r)) rows.push_back((u32)r);
    return rows;
}

// Counts what TEST asks of the output and keeps what it is given.
struct CountingOutput : HarmonicPlayOutput {
    ~CountingOutput() override {
        for (SynthGenerator* g : given) delete g;
    }
    u32 sampleRate() override { return rate; }
    void fadeOut() override { ++fades; }
    bool running() override { return isRunning; }
    void clearSources() override { ++clears; }
    // Accepting a generator takes ownership of it: it stays in `given`, where the tests can read
    // its samples after the job, until the destructor deletes it. A refused one is not stored and
    // so not deleted here.
    bool addSource(SynthGenerator* g) override {
        if (refuse) return false;
        given.push_back(g);
        return true;
    }
    // Uses are counted up and down, unlike fades and clears, so 1 means playback holds the output
    // once and 0 means it has let go.
    void addUser() override { ++users; }
    void dropUser() override { --users; }

    u32 rate = 44100;
    bool isRunning = false, refuse = false;
    int fades = 0, clears = 0, users = 0;
    std::vector<SynthGenerator*> given;
};

// The magnitudes of the period's bins.
std::vector<f64> binsOf(SynthGenerator* g) {
    auto* synth = dynamic_cast<HarmonicSynth*>(g);
    // Only a HarmonicSynth whose tone is a PeriodLoop has a stored period to analyse. Anything
    // else gives an empty result, which the check of the bin count then catches.
    auto* loop = synth ? dynamic_cast<PeriodLoop*>(synth->tone) : nullptr;
    if (!loop) return {};
    std::vector<Complex> c(loop->samples.size());
    for (size_t i = 0; i < c.size(); ++i) c[i] = Complex{(f64)loop->samples[i], 0.0};
    fft(c.data(), (i32)c.size(), false);
    // The samples are real, so the upper half of the transform mirrors the lower half and is
    // dropped: a period of 16384 samples gives 8192 bins.
    std::vector<f64> m(c.size() / 2);
    for (size_t i = 0; i < m.size(); ++i) m[i] = std::hypot(c[i].re, c[i].im);
    return m;
}
}  // namespace

TEST_F(HarmonicCommandTest, RestoreOvertonesFindsTheStrongerBase) {
    struct Case {
        const char* name;
        std::vector<HarmonicRecord> records;
        f64 tolerance;
        i32 depth, maxOvertone;
        std::vector<i32> overtones;
        std::vector<f64> bases;
    };
    HarmonicRecord strong200 = harmonic(200, 1000);
    // Overtone n of a base b lies at b * (n + 1). With 200 Hz at 1000 and 400 Hz at 500, the
    // second is 2 x 200 and becomes overtone 1 of 200. At depth 1 half of 200 may be the base: 300
    // = 100 * 3 gives overtone 2 and 200 = 100 * 2 gives overtone 1. A base must be strictly
    // stronger, so equal amplitudes leave both alone, and at tolerance 0 even the exact ratio of 2
    // is not taken.
    const Case cases[] = {
        {"overtone of a stronger one", {harmonic(200, 1000), harmonic(400, 500)}, 0.1, 0, 10, {0, 1}, {200, 200}},
        {"the weaker one below", {harmonic(200, 500), harmonic(400, 1000)}, 0.1, 0, 10, {0, 0}, {200, 400}},
        {"equal amplitudes", {harmonic(200, 1000), harmonic(400, 1000)}, 0.1, 0, 10, {0, 0}, {200, 400}},
        {"subharmonic depth 1", {harmonic(300, 500), strong200}, 0.1, 1, 10, {2, 1}, {100, 100}},
        {"highest overtone 0", {harmonic(200, 1000), harmonic(400, 500)}, 0.1, 0, 0, {0, 0}, {200, 400}},
        {"tolerance 0", {harmonic(200, 1000), harmonic(400, 500)}, 0.0, 0, 10, {0, 0}, {200, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumPage p;
        std::vector<HarmonicRecord> records = c.records;
        records.push_back(harmonic(5000, 3));
        records.back().reserved16 = 4;  // an unselected record's old mark
        p.set(records);
        // Setting up the list must not count as a step, so that the single Undo below can only
        // take back the command itself.
        p.page->history.reset();
        const std::vector<HarmonicRecord> before = p.records();
        p.page->table->clearSelection();
        for (u32 r = 0; r < c.records.size(); ++r) p.page->table->setRowSelected(r, true);
        char tolerance[32], depth[8], maxOvertone[16];
        snprintf(tolerance, sizeof tolerance, "%g", c.tolerance);
        snprintf(depth, sizeof depth, "%d", c.depth);
        snprintf(maxOvertone, sizeof maxOvertone, "%d", c.maxOvertone);
        // The texts go by the order in which the edit lines were made: tolerance, depth, a third
        // value kept at 0, and the highest overtone.
        ModalScript script(TypeSpectrumRestoreOverDialog, {typeAndOk({tolerance, depth, "0", maxOvertone})});
        p.command(SpectrumRestoreOvertones);
        ASSERT_EQ(script.runs, 1);
        // The command returns with the job still pending. The click and the state of Delete below
        // are only meaningful while it is.
        ASSERT_NE(p.page->job, nullptr);
        // A click while the job runs changes nothing of its rows.
        p.page->table->clickRow(records.size() - 1, records.size() - 1);
        EXPECT_EQ(p.page->commandState(SpectrumDelete), CommandDisabled);
        ASSERT_TRUE(waitForJob(p));
        const ProgressState::Amounts a = p.page->progressLine->amounts();
        // Only selected rows count: two of them give a total of 4, and the third, unselected
        // record adds nothing. Processed has to reach the total by the end.
        EXPECT_EQ(a.total, c.records.size() + 2);
        EXPECT_EQ(a.processed, c.records.size() + 2);
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(p.page->list[(u32)i].overtone, c.overtones[i]) << i;
            EXPECT_NEAR(p.page->list[(u32)i].baseFrequency, c.bases[i], 1e-9) << i;
            EXPECT_EQ(p.page->list[(u32)i].reserved16, 2) << i;
        }
        // The job clears the old mark of a row it does not work on, from 4 to 0, while the
        // selected rows get 2. The byte comparison after Undo therefore also proves that the 4
        // comes back.
        EXPECT_EQ(p.page->list[(u32)c.records.size()].reserved16, 0);
        EXPECT_EQ(p.page->list[(u32)c.records.size()].overtone, 0);
        EXPECT_TRUE(p.page->isModified());
        p.command(SpectrumUndo);
        EXPECT_TRUE(sameBytes(p.records(), before));
    }
    // The fifth case stores a highest overtone of 0 and the sixth stores 10 with tolerance 0, so
    // this pair of values can only come from the last dialog.
    EXPECT_EQ(appSettings.Spectrum.overtoneMax, 10u) << "the last accepted values are kept";
    EXPECT_EQ(appSettings.Spectrum.overtoneDeviation, 0.0);
}

TEST_F(HarmonicCommandTest, SpectrumOptionsChangeRateAndSizeOnly) {
    SpectrumPage p;
    p.set({harmonic(1000), harmonic(2000)}, 44100, 16384);
    p.page->history.reset();
    const std::vector<HarmonicRecord> before = p.records();
    // A reference to the program's own settings, so the checks below read what the dialog wrote
    // there and not a copy.
    SoundFormatSettings& format = appSettings.Common.SoundFormat;
    format = SoundFormatSettings();
    format.tag = 1;
    format.channels = 2;
    // The Editor's format panel: 22050 clicked, the own kind with 32-bit float samples and one track.
    std::string help;
    bool shown[3] = {};
    ModalScript script(TypeSpectrumGenParamsDialog, {[&](GDialog& d) {
                           help = d.helpPage ? d.helpPage : "";
                           NewSoundFormatPanel* panel = static_cast<SpectrumGenParamsDialog&>(d).format;
                           ASSERT_NE(panel, nullptr);
                           shown[0] = panel->ratePanel->boxes[3]->isChecked();  // 44100
                           shown[1] = panel->riff->isChecked() && panel->twoTracks->isChecked();
                           shown[2] = !IsWindowEnabled(panel->encodings[2]->hwnd);
                           clickMark(panel->ratePanel->boxes[2]);
                           // This click has to come before the next one: the third encoding is
                           // disabled while the riff kind is chosen, as shown[2] has just
                           // recorded.
                           clickMark(panel->own);
                           clickMark(panel->encodings[2]);
                           clickMark(panel->oneTrack);
                           // Runs the shared step on the same dialog. It comes last because it
                           // posts OK, and the clicks have to be in place by then.
                           sizeAndOk("4096", "12.5")(d);
                       }});
    p.command(SpectrumOptions);
    ASSERT_EQ(script.runs, 1);
    EXPECT_EQ(help, "spectrum_options.htm");
    EXPECT_TRUE(shown[0]) << "the spectrum's rate";
    EXPECT_TRUE(shown[1]) << "the program's format";
    EXPECT_TRUE(shown[2]) << "float samples are the own kind's";
    EXPECT_EQ(p.page->head.sampleRate, 22050u);
    EXPECT_EQ(p.page->head.fftSize, 4096u);
    EXPECT_EQ(generationThreshold, 12.5);
    EXPECT_EQ(format.tag, ownFormatTag);
    EXPECT_EQ(format.encoding, 4u);
    EXPECT_EQ(format.channels, 1u);
    EXPECT_TRUE(sameBytes(p.records(), before));
    // Rate and size belong to one step: a single Undo brings back both 44100 and 16384.
    p.command(SpectrumUndo);
    EXPECT_EQ(p.page->head.sampleRate, 44100u);
    EXPECT_EQ(p.page->head.fftSize, 16384u);
    p.command(SpectrumRedo);
    EXPECT_EQ(p.page->head.fftSize, 4096u);

    // Another rate typed; a rate above what a sound can have keeps the dialog open.
    bool openAfterRefusal = false;
    // Two steps for one dialog: the first OK is refused, so the second step finds the same window
    // still open and corrects the rate. The size and threshold are not typed and stay as offered.
    ModalScript other(TypeSpectrumGenParamsDialog, {[&](GDialog& d) {
                                                        SampleRatePanel* rates =
                                                            static_cast<SpectrumGenParamsDialog&>(d).format->ratePanel;
                                                        clickMark(rates->other);
                                                        SetWindowTextA(rates->edit->hwnd, "999999999");
                                                        PostMessageA(d.hwnd, WM_COMMAND, IDOK, 0);
                                                    },
                                                    [&](GDialog& d) {
                                                        // A result still at -1 together with a living window
                                                        // shows that the refused OK did not end the dialog.
                                                        openAfterRefusal = d.result == -1 && IsWindow(d.hwnd);
                                                        SampleRatePanel* rates =
                                                            static_cast<SpectrumGenParamsDialog&>(d).format->ratePanel;
                                                        SetWindowTextA(rates->edit->hwnd, "12345");
                                                        ModalScript::post(d, IDOK);
                                                    }});
    p.command(SpectrumOptions);
    EXPECT_TRUE(openAfterRefusal);
    char refusal[256];
    snprintf(refusal, sizeof refusal, ravoText(RavoText::RateTooHigh), maxSampleRate);
    ASSERT_FALSE(shownBoxes().empty());
    EXPECT_EQ(shownBoxes().back(), refusal);
    EXPECT_EQ(p.page->head.sampleRate, 12345u);

    // Cancel: no step and the format as it was. The threshold is offered to the next command.
    f64 offered = -1;
    ModalScript cancel(TypeSpectrumGenParamsDialog, {[&](GDialog& d) {
                           auto& params = static_cast<SpectrumGenParamsDialog&>(d);
                           offered = params.thresholdField->read();
                           // Changes the format before Cancel, so that the unchanged tag below
                           // shows the click was discarded and not just that nothing was clicked.
                           clickMark(params.format->riff);
                           ModalScript::post(d, IDCANCEL);
                       }});
    p.page->history.reset();
    p.command(SpectrumOptions);
    EXPECT_EQ(offered, 12.5);
    EXPECT_FALSE(p.page->history.canUndo());
    EXPECT_EQ(format.tag, ownFormatTag);
    EXPECT_EQ(p.page->head.sampleRate, 12345u);
}

TEST_F(HarmonicCommandTest, PrepareSpectrumReplacesTheSelectedRows) {
    SpectrumPage p;
    // One harmonic on bin 100 exactly, one to be left out below the threshold, one unselected.
    const f64 onBin = 100.0 * 44100 / 16384;
    p.set({harmonic(onBin, 5000), harmonic(3000, 5), harmonic(8000, 700)}, 44100, 8192);
    p.page->history.reset();
    const std::vector<HarmonicRecord> before = p.records();
    p.select({0, 1}, 0);
    ModalScript script(TypeSpectrumGenParamsDialog, {sizeAndOk("16384", "10")});
    p.command(SpectrumMakeFourier);
    ASSERT_TRUE(waitForJob(p));
    EXPECT_EQ(p.page->head.fftSize, 16384u);
    // Two selected rows go and one result comes. The unselected 8000 Hz row moves up to index 0,
    // and the new row follows it and is the only one selected. The harmonic of amplitude 5 falls
    // to the threshold of 10.
    ASSERT_EQ(p.page->list.count, 2u);
    EXPECT_EQ(p.page->list[0].frequency, 8000.0);
    EXPECT_NEAR(p.page->list[1].frequency, onBin, 1e-6);
    EXPECT_NEAR(p.page->list[1].amplitude, 5000.0, 1e-6);
    EXPECT_EQ(selectedRows(p), std::vector<u32>{1});
    // One Undo restores the rows, the FFT size and the selection together.
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), before));
    EXPECT_EQ(p.page->head.fftSize, 8192u);
    EXPECT_EQ(selectedRows(p), (std::vector<u32>{0, 1}));

    // A threshold above every amplitude: the rows go, nothing comes.
    p.select({0, 1}, 0);
    ModalScript high(TypeSpectrumGenParamsDialog, {sizeAndOk(nullptr, "99999")});
    p.command(SpectrumMakeFourier);
    ASSERT_TRUE(waitForJob(p));
    ASSERT_EQ(p.page->list.count, 1u);
    EXPECT_EQ(p.page->list[0].frequency, 8000.0);
}

TEST_F(HarmonicCommandTest, RemoveSmearingCollapsesNeighbours) {
    SpectrumPage p;
    p.set({harmonic(1000, 1000), harmonic(1001, 1000), harmonic(1002, 1000), harmonic(5000, 800)}, 44100, 8192);
    p.page->history.reset();
    const std::vector<HarmonicRecord> before = p.records();
    // Two rows are one short of the minimum, so the command ends with the message and opens no
    // dialog. No step may be left behind.
    p.select({0, 1}, 0);
    p.command(SpectrumRemoveSmearing);
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{tooFew(3)});
    EXPECT_FALSE(p.page->history.canUndo());

    // The three rows span 2 Hz, less than the 2.69 Hz between bins at 16384 and 44100, so they
    // merge into one or two rows. The 3 Hz allowed around 1001 below is just over one bin.
    p.select({0, 1, 2}, 0);
    std::string help;
    ModalScript script(TypeSpectrumGenParamsDialog, {[&](GDialog& d) {
                           help = d.helpPage ? d.helpPage : "";
                           sizeAndOk("16384", "1")(d);
                       }});
    p.command(SpectrumRemoveSmearing);
    ASSERT_EQ(script.runs, 1);
    EXPECT_EQ(help, "remove_smearing.htm");
    ASSERT_TRUE(waitForJob(p));
    EXPECT_EQ(p.page->head.fftSize, 16384u);
    ASSERT_GE(p.page->list.count, 1u);
    EXPECT_LT(p.page->list.count, 3u);
    // The result replaces the whole list: a surviving 5000 Hz row would fail the range check.
    // PrepareSpectrum differs here, as it keeps unselected rows.
    for (u32 i = 0; i < p.page->list.count; ++i) {
        EXPECT_NEAR(p.page->list[i].frequency, 1001.0, 3.0) << "the unselected row is dropped";
        EXPECT_EQ(p.page->list[i].baseFrequency, p.page->list[i].frequency);
    }
    p.command(SpectrumUndo);
    EXPECT_TRUE(sameBytes(p.records(), before));
    EXPECT_EQ(p.page->head.fftSize, 8192u);
    EXPECT_EQ(selectedRows(p), (std::vector<u32>{0, 1, 2}));

    // Positions far outside the bins place nothing; an FFT size of 3 has one bin.
    p.set({harmonic(1e300, 1000), harmonic(NAN, 1000), harmonic(-50, 1000)});
    p.select({0, 1, 2}, 0);
    ModalScript odd(TypeSpectrumGenParamsDialog, {sizeAndOk("3", "0.5")});
    p.command(SpectrumRemoveSmearing);
    ASSERT_TRUE(waitForJob(p));
    EXPECT_EQ(p.page->list.count, 0u);
}

TEST_F(HarmonicCommandTest, TestPlaysTheSelectedHarmonicsForFiveTicks) {
    CountingOutput out;
    // The output must outlive the page that uses it. The inner block destroys the page first, and
    // the global pointer is cleared before `out` goes.
    harmonicPlayOutput = &out;
    {
        SpectrumPage p;
        p.set({harmonic(1000, 10000), harmonic(30000, 10000)}, 44100, 16384);
        p.select({0}, 0);
        p.command(SpectrumTest);
        // The fade is asked for by the command itself, before the job has been waited for.
        EXPECT_EQ(out.fades, 1);
        ASSERT_TRUE(waitForJob(p));
        ASSERT_EQ(out.given.size(), 1u);
        std::vector<f64> bins = binsOf(out.given[0]);
        ASSERT_EQ(bins.size(), 8192u);
        // 1000 Hz falls at 1000 * 16384 / 44100 = 371.5, which rounds to bin 372. The tone repeats
        // exactly within the period, so every other bin must stay below a thousandth of this one.
        const f64 top = bins[372];
        EXPECT_GT(top, 1e6);
        for (size_t k = 0; k < bins.size(); ++k)
            if (k != 372) { ASSERT_LT(bins[k], top * 1e-3) << k; }
        EXPECT_EQ(out.users, 1);
        EXPECT_EQ(out.clears, 1);
        EXPECT_NE(p.page->playTimer.id, 0u);

        // Ticks 1 .. 4 keep it; a second TEST restarts the count without a second timer or use.
        for (int i = 0; i < 3; ++i) p.page->onTimer(&p.page->playTimer);
        // Sources are cleared only when the output is not running. With it marked as running, the
        // second TEST still fades but leaves `clears` at 1.
        out.isRunning = true;
        p.command(SpectrumTest);
        ASSERT_TRUE(waitForJob(p));
        EXPECT_EQ(out.fades, 2);
        EXPECT_EQ(out.users, 1);
        EXPECT_EQ(out.clears, 1);
        EXPECT_EQ(p.page->playCountdown, 5);
        // After three ticks only two of the five were left, so without the restart the output
        // would be released within this loop. It has to be held for four more ticks and dropped on
        // the fifth.
        for (int i = 0; i < 4; ++i) p.page->onTimer(&p.page->playTimer);
        EXPECT_EQ(out.users, 1);
        p.page->onTimer(&p.page->playTimer);
        EXPECT_EQ(out.users, 0);
        EXPECT_EQ(p.page->playTimer.id, 0u);

        // Above half the rate: nothing is heard.
        p.select({1}, 1);
        p.command(SpectrumTest);
        ASSERT_TRUE(waitForJob(p));
        ASSERT_EQ(out.given.size(), 3u);
        for (f64 m : binsOf(out.given[2])) ASSERT_EQ(m, 0.0);

        // Switching away stops at once.
        EXPECT_EQ(out.users, 1);
        p.page->deactivatePage();
        EXPECT_EQ(out.users, 0);
        EXPECT_EQ(p.page->playTimer.id, 0u);

        // No bins to place in: nothing plays and the list stays.
        p.set({harmonic(1000, 10000)}, 44100, 1);
        p.select({0}, 0);
        p.command(SpectrumTest);
        EXPECT_EQ(p.page->job, nullptr);
        out.rate = 0;
        p.set({harmonic(1000, 10000)}, 44100, 16384);
        p.select({0}, 0);
        p.command(SpectrumTest);
        EXPECT_EQ(p.page->job, nullptr);
        EXPECT_EQ(out.given.size(), 3u);
        EXPECT_EQ(p.page->list.count, 1u);
    }
    harmonicPlayOutput = nullptr;
}

TEST_F(HarmonicCommandTest, DetachForgetsThePageAndStopsPlayback) {
    CountingOutput out;
    harmonicPlayOutput = &out;
    // Static so that the lambda can reach it without a capture. It then outlives the test run,
    // hence the clear before use.
    static std::vector<GPlacer*> forgotten;
    forgotten.clear();
    forgetSpectrumPage = [](GPlacer* page) { forgotten.push_back(page); };
    {
        SpectrumPage p;
        p.set({harmonic(1000, 10000)});
        p.select({0}, 0);
        p.command(SpectrumTest);
        ASSERT_TRUE(waitForJob(p));
        EXPECT_EQ(out.users, 1);
        p.page->detach();
        // Checked while the page still exists, so the call comes from detach and not from the
        // destructor. It has to come once, with this page.
        EXPECT_EQ(forgotten, std::vector<GPlacer*>{p.page});
        EXPECT_EQ(out.users, 0);
    }
    forgetSpectrumPage = nullptr;
    harmonicPlayOutput = nullptr;
}

// A new result (the Editor's FFT into its last page) starts afresh: the old list's steps are gone,
// so Undo mixes none of its rows in, and a RESTORE_OVER still running on the old list ends without
// touching the new one. The page then runs jobs again.
TEST_F(HarmonicCommandTest, ANewResultDropsTheOldStepsAndTheRunningJob) {
    const std::vector<HarmonicRecord> fresh = {harmonic(5000), harmonic(6000)};
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "a running job" : "undo steps");
        SpectrumPage p;
        p.set({harmonic(100, 500), harmonic(200), harmonic(300)});
        if (running) {
            p.select({0, 1, 2}, 0);
            ModalScript script(TypeSpectrumRestoreOverDialog, {typeAndOk({"0.1", "0", "0", "10"})});
            p.command(SpectrumRestoreOvertones);
            ASSERT_EQ(script.runs, 1);
            ASSERT_NE(p.page->job, nullptr);
        } else {
            p.select({1, 2}, 1);
            // Leaves a real step on the history: were it to survive the new list, Undo would bring
            // the deleted rows in among the fresh ones.
            p.command(SpectrumDelete);
            ASSERT_EQ(p.page->list.count, 1u);
            ASSERT_EQ(p.page->commandState(SpectrumUndo), CommandEnabled);
        }
        p.set(fresh);
        // Checked before any message is pumped: replacing the list drops the job at once instead
        // of letting it run out.
        EXPECT_EQ(p.page->job, nullptr);
        ASSERT_TRUE(waitForJob(p));
        // The condition is never true, so messages are pumped until the limit of 100 is reached.
        // Anything the dropped job had still posted arrives here and would show in the rows
        // compared next.
        pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(sameBytes(p.records(), fresh));
        EXPECT_EQ(p.page->commandState(SpectrumUndo), CommandDisabled);
        // Sent although the command is disabled, to show that the empty history is not touched by
        // the command either.
        p.command(SpectrumUndo);
        EXPECT_TRUE(sameBytes(p.records(), fresh));

        p.select({0, 1}, 0);
        ModalScript again(TypeSpectrumRestoreOverDialog, {typeAndOk({"0.1", "0", "0", "10"})});
        p.command(SpectrumRestoreOvertones);
        ASSERT_TRUE(waitForJob(p));
        EXPECT_EQ(p.page->commandState(SpectrumUndo), CommandEnabled);
    }
}

// A detach while RESTORE_OVER runs ends the job first: nothing of it is left to come, and the
// list is as it was.
TEST_F(HarmonicCommandTest, DetachEndsTheRunningJobFirst) {
    SpectrumPage p;
    std::vector<HarmonicRecord> records;
    // The small offset keeps the ratios from being exact: the 8th record is 400.1 Hz with
    // amplitude 1008. So many rows, with depth 2 and overtones up to 100000, give the job enough
    // work to be still running at the detach.
    for (int i = 1; i <= 4000; ++i) records.push_back(harmonic(50.0 * i + 0.1 * (i % 7), 1000 + i % 500));
    p.set(records);
    p.page->table->selectAll();
    const std::vector<HarmonicRecord> before = p.records();
    ModalScript script(TypeSpectrumRestoreOverDialog, {typeAndOk({"0.1", "2", "0", "100000"})});
    p.command(SpectrumRestoreOvertones);
    ASSERT_NE(p.page->job, nullptr);
    p.page->detach();
    EXPECT_EQ(p.page->job, nullptr);
    // Both the job pointer and the busy state have to be clear as soon as detach returns, before
    // any message is handled.
    EXPECT_FALSE(p.page->busy());
    pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(sameBytes(p.records(), before));
}
