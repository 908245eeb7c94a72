// The spectrum page's background commands: RESTORE_OVER, SPECTRUM_OPTIONS, MAKE_FOURIER,
// REMOVE_SMEARING and TEST (its tone, countdown and release), with the job steps' dispatch.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "gui/frame/progress_line.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/modal_run.h"
#include "gui/kernel/window_placement.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_job_dialogs.h"
#include "spectrum/harmonic_jobs.h"
#include "spectrum/harmonic_window.h"

// Shared by the three commands that go through runGenParams: a threshold accepted in one is the
// next one's starting value. It is no part of SpectrumHeaderEdit, so undo leaves it as it is.
f64 generationThreshold = 0.0;
// The one restoration value kept here; the other three live in appSettings.Spectrum.
i32 subharmonicDepth = 0;

// ---- the output TEST plays through ----

u32 HarmonicPlayOutput::sampleRate() { return (u32)SynthOutput::instance().rate; }
void HarmonicPlayOutput::fadeOut() { SynthOutput::instance().fadeOutSources(); }
// An output that is still draining counts as not running, so startPlayback clears its old sources
// before adding a new one.
bool HarmonicPlayOutput::running() {
    return (SynthOutput::instance().stateBits() & (playerRunning | playerDraining)) == playerRunning;
}
void HarmonicPlayOutput::clearSources() { SynthOutput::instance().clearSources(true); }
bool HarmonicPlayOutput::addSource(SynthGenerator* generator) {
    SynthOutput::instance().addSource(generator, true);
    return true;
}
void HarmonicPlayOutput::addUser() { ++SynthOutput::instance().users; }
// Must pair with one addUser: the output is shared, and the call that brings the count to 0 stops
// it and waits.
void HarmonicPlayOutput::dropUser() {
    SynthOutput& out = SynthOutput::instance();
    if (--out.users <= 0) out.stopAndWait(true);
}

// When set, it takes the place of the synth output in playOutput; nothing here deletes it.
HarmonicPlayOutput* harmonicPlayOutput = nullptr;

HarmonicPlayOutput& playOutput() {
    static HarmonicPlayOutput synthOutput;
    return harmonicPlayOutput ? *harmonicPlayOutput : synthOutput;
}

// ---- jobs ----

SpectrumJob* SpectrumWindow::newJob(u32 action, const std::vector<u32>& rows, u64 total) {
    // The job gets copies of the records, so the calculation never reads the page's list. For all
    // actions but restoration these are the chosen rows only, in the order of `rows`; restoration
    // needs the whole list, which its command copies itself.
    SpectrumJob* job = new SpectrumJob(action, progressLine, total);
    job->rows = rows;
    if (action != SpectrumRestoreOvertones)
        for (u32 r : rows) job->records.push_back(list[r]);
    return job;
}

// Calculates on the job's own data and leaves the list alone; the list changes in jobSucceeded.
// False means stopped, out of memory, or a job of another type. An action without a calculation
// counts as done.
bool SpectrumWindow::performJob(PlacerJob* placerJob) {
    SpectrumJob* job = dynamic_cast<SpectrumJob*>(placerJob);
    if (!job) return false;
    switch (job->action) {
    case SpectrumTest: return preparePlayback(*job);
    case SpectrumRestoreOvertones: return restoreOvertones(*job);
    case SpectrumMakeFourier: return buildSpectrumFromHarmonics(*job);
    case SpectrumRemoveSmearing: return extractPeaks(*job);
    default: return true;
    }
}

// The counterpart of performJob: here the finished data reaches the list or the output.
void SpectrumWindow::jobSucceeded(PlacerJob* placerJob) {
    SpectrumJob* job = dynamic_cast<SpectrumJob*>(placerJob);
    if (!job) return;
    switch (job->action) {
    case SpectrumTest: startPlayback(job); break;
    case SpectrumRestoreOvertones: finishRestoreOvertones(job); break;
    case SpectrumMakeFourier: finishPrepareSpectrum(job); break;
    case SpectrumRemoveSmearing: finishRemoveSmearing(job); break;
    default: break;
    }
}

// MAKE_FOURIER and REMOVE_SMEARING set the new rate and FFT size before their job ran, so the
// views need a refresh even though no new records came. Only the base class's action is read,
// hence no cast.
void SpectrumWindow::jobFailed(PlacerJob* placerJob) {
    const u32 action = placerJob->action;
    if (action == SpectrumRestoreOvertones) table->invalidate();
    if (action == SpectrumMakeFourier || action == SpectrumRemoveSmearing) refreshViews();
}

// ---- RESTORE_OVER ----

void SpectrumWindow::restoreOvertonesCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 1)) return;
    SpectrumSettings& s = appSettings.Spectrum;
    // The dialog is bound to these locals, so that Cancel leaves the settings untouched; they are
    // copied back only after OK.
    f64 tolerance = s.overtoneDeviation, minFrequency = s.overtoneLowLimit;
    // The cap equals the field's upper bound and keeps the stored u32 within i32.
    i32 depth = subharmonicDepth, maxOvertone = (i32)std::min<u32>(s.overtoneMax, 100000);
    {
        SpectrumRestoreOverDialog dialog(window);
        const JobDialogValue values[4] = {
            {ravoText(RavoText::RestoreToleranceHeading), ravoText(RavoText::RestoreToleranceLabel), false, &tolerance, 0.0, 0.5},
            {ravoText(RavoText::RestoreDepthHeading), ravoText(RavoText::RestoreDepthLabel), true, &depth, 0, 2},
            {ravoText(RavoText::RestoreMinFrequencyHeading), ravoText(RavoText::RestoreMinFrequencyLabel), false, &minFrequency, 0.0, 100000.0},
            {ravoText(RavoText::RestoreMaxOvertoneHeading), ravoText(RavoText::RestoreMaxOvertoneLabel), true, &maxOvertone, 0, 100000},
        };
        if (!buildRestoreOverDialog(&dialog, values, dialog.fields) || placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return;
    }
    s.overtoneDeviation = tolerance;
    s.overtoneLowLimit = minFrequency;
    s.overtoneMax = (u32)maxOvertone;
    subharmonicDepth = depth;
    // Two steps for marking and sorting, then one for each chosen row: 3 rows give a total of 5,
    // the last value restoreOvertones reports.
    SpectrumJob* job = newJob(SpectrumRestoreOvertones, rows, rows.size() + 2);
    // Bases are sought among all records, not just the chosen ones, and finishRestoreOvertones
    // matches the results to the list by index.
    job->records.assign(list.data, list.data + list.count);
    job->tolerance = tolerance;
    job->depth = depth;
    job->minFrequency = minFrequency;
    job->maxOvertone = maxOvertone;
    markModified();
    runJobInBackground(job);
}

void SpectrumWindow::finishRestoreOvertones(SpectrumJob* job) {
    // Every record whose bytes change is copied before it changes.
    HarmonicModifyEdit* edit = new HarmonicModifyEdit(ravoText(RavoText::RestoreOver), this);
    history.execute(edit);
    // The shorter length rules, so a list whose size differs from the job's copy is not indexed
    // past its end.
    const u32 n = std::min<u32>(list.count, (u32)job->records.size());
    for (u32 i = 0; i < n; ++i) {
        // The comparison covers every byte, reserved16 too. The job leaves bit 2 set there on
        // chosen rows, so a chosen row can be recorded and rewritten though its overtone and base
        // stayed the same.
        if (!memcmp(&list[i], &job->records[i], sizeof(HarmonicRecord))) continue;
        edit->add(list[i], i);
        list[i] = job->records[i];
    }
    table->invalidate();
    syncPane();
}

// ---- rate, FFT size and threshold ----

bool SpectrumWindow::runGenParams(u32 action, const char* help, u32* rate, u32* fftSize) {
    *rate = head.sampleRate;
    // Brings a stored size into the bounds of the field below, so the dialog starts from a value
    // it accepts.
    i32 size = (i32)std::min<u32>(std::max<u32>(head.fftSize, 3), 67108864);
    f64 threshold = generationThreshold;
    RavoText title = RavoText::SpectrumOptions, explanation = RavoText::SpectrumOptionsExplanation;
    if (action == SpectrumMakeFourier) title = RavoText::MakeFourier, explanation = RavoText::PrepareSpectrumExplanation;
    if (action == SpectrumRemoveSmearing) title = RavoText::RemoveSmearing, explanation = RavoText::RemoveSmearingExplanation;
    SpectrumGenParamsDialog dialog(window, help);
    const JobDialogValue values[2] = {
        {ravoText(RavoText::FftSizeHeading), ravoText(RavoText::FftSizeLabel), true, &size, 3, 67108864},
        {ravoText(RavoText::ThresholdHeading), ravoText(RavoText::ThresholdLabel), false, &threshold, 0.0, 100000.0},
    };
    GSpinnerField* fields[2] = {};
    // False here, as after Cancel below, leaves generationThreshold unchanged and tells the
    // command to do nothing.
    if (!buildFormatValuesDialog(&dialog, ravoText(title), ravoText(explanation), rate, values, fields, &dialog.format))
        return false;
    dialog.sizeField = fields[0];
    dialog.thresholdField = fields[1];
    if (placeWindowAuto(&dialog, PlaceCentreOnOwner) != 1) return false;
    *fftSize = (u32)size;
    generationThreshold = threshold;
    return true;
}

void SpectrumWindow::spectrumOptionsCommand() {
    u32 rate, size;
    if (!runGenParams(SpectrumOptions, "spectrum_options.htm", &rate, &size)) return;
    // Must come before the two assignments: executing the record saves the head's current rate and
    // size, which undo later exchanges with the new ones.
    history.execute(new SpectrumHeaderEdit(ravoText(RavoText::SpectrumOptions), this, SpectrumOptions));
    head.sampleRate = rate;
    head.fftSize = size;
    refreshViews();
    markModified();
}

// Makes the whole command one undo step, before its job starts. The snapshot is taken while the
// list is still the old one; the finishers then change the list without a record of their own.
void SpectrumWindow::beginSnapshotStep(u32 action, u32 rate, u32 fftSize) {
    const char* name = ravoText(action == SpectrumMakeFourier ? RavoText::MakeFourier : RavoText::RemoveSmearing);
    HarmonicGroupEdit* group = new HarmonicGroupEdit(action, name);
    group->add(new SpectrumHeaderEdit(name, this, action));
    group->add(new HarmonicSnapshotEdit(name, this));
    // Saves the old rate, size and list, so it has to precede the assignments below.
    history.execute(group);
    head.sampleRate = rate;
    head.fftSize = fftSize;
    refreshViews();
    markModified();
}

void SpectrumWindow::prepareSpectrumCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 1)) return;
    u32 rate, size;
    if (!runGenParams(SpectrumMakeFourier, "prepare_spectrum.htm", &rate, &size)) return;
    beginSnapshotStep(SpectrumMakeFourier, rate, size);
    SpectrumJob* job = newJob(SpectrumMakeFourier, rows, rows.size());
    job->rate = rate;
    job->fftSize = size;
    job->threshold = generationThreshold;
    runJobInBackground(job);
}

void SpectrumWindow::finishPrepareSpectrum(SpectrumJob* job) {
    // The rows the job was made for go, from the highest up.
    std::vector<u32> rows = job->rows;
    // Removing from the highest row keeps the remaining indices valid: with rows 1 and 4, taking 1
    // first would move the other to 3. The job's rows need not be sorted, hence the sort.
    std::sort(rows.begin(), rows.end());
    for (size_t i = rows.size(); i-- > 0;)
        if (rows[i] < list.count) list.remove(rows[i]);
    // The new harmonics are appended from this index on, which lets them be picked out below.
    const u32 m = list.count;
    harmonicsFromFft(job->spectrum.data(), (i32)job->fftSize, list, (i32)job->rate, true, job->threshold);
    {
        HarmonicSyncScope guard;
        table->reload((u64)-1);
    }
    syncPane();
    // With 10 rows left and 3 added this passes rows 10 and 12. With none added the range would
    // end before it starts, so the call is skipped.
    if (list.count > m) table->clickRow(m, list.count - 1);
    refreshViews();
}

void SpectrumWindow::removeSmearingCommand() {
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 3)) return;
    u32 rate, size;
    if (!runGenParams(SpectrumRemoveSmearing, "remove_smearing.htm", &rate, &size)) return;
    beginSnapshotStep(SpectrumRemoveSmearing, rate, size);
    SpectrumJob* job = newJob(SpectrumRemoveSmearing, rows, rows.size());
    job->rate = rate;
    job->fftSize = size;
    job->threshold = generationThreshold;
    runJobInBackground(job);
}

void SpectrumWindow::finishRemoveSmearing(SpectrumJob* job) {
    // The result replaces the whole list, though the job was given the chosen rows only: rows that
    // were not chosen go as well, and come back through the snapshot made by beginSnapshotStep.
    arrayFree(list);
    list.data = job->result.data;
    list.capacity = job->result.capacity;
    list.count = job->result.count;
    // The list now owns the storage; without this the job's destructor would free it too.
    job->result.data = nullptr;
    job->result.capacity = job->result.count = 0;
    {
        HarmonicSyncScope guard;
        table->reload((u64)-1);
    }
    syncPane();
    refreshViews();
}

// ---- TEST ----

void SpectrumWindow::playSpectrum() {
    HarmonicPlayOutput& out = playOutput();
    // Comes before the selection is checked, so the previous tone fades even when nothing new can
    // be played.
    out.fadeOut();
    std::vector<u32> rows;
    if (!takeAtLeast(rows, 1)) return;
    const u32 n = head.fftSize, rate = out.sampleRate();
    // Nothing to place bins in: nothing plays.
    if (n < 2 || !rate || n > 67108864) return;
    SpectrumJob* job = newJob(SpectrumTest, rows, fftOrder((i32)n));
    try {
        // The local pointer holds the loop until the synth exists, so a failed allocation of the
        // synth frees it; only then does the job receive it.
        std::unique_ptr<PeriodLoop> loop(new PeriodLoop(n, rate));
        job->synth = new HarmonicSynth(loop.get(), playEnvelope, rate, true);
        job->loop = loop.release();
    } catch (const std::bad_alloc&) {
        // The job was not yet handed to runJobInBackground, so it is deleted here.
        delete job;
        return;
    }
    runJobInBackground(job);
}

void SpectrumWindow::startPlayback(SpectrumJob* job) {
    HarmonicPlayOutput& out = playOutput();
    // Five ticks of 1000 ms. A further TEST within that time only sets the count back to 5; timer
    // and output user are taken once.
    playCountdown = 5;
    if (!playTimer.id) {
        addTimer(&playTimer, 1000, this, nullptr);
        out.addUser();
        if (!out.running()) out.clearSources();
    }
    // An accepted synth belongs to the output, so the job lets go of it; a refused one stays with
    // the job and dies with it.
    if (out.addSource(job->synth)) job->synth = nullptr;
}

void SpectrumWindow::onTimer(TimerRecord* record) {
    if (record != &playTimer) return GFilePlacer::onTimer(record);
    // Ticks one to four leave 4, 3, 2 and 1; the fifth reaches 0 and releases the output.
    if (--playCountdown > 0) return;
    removeTimer(&playTimer);
    playOutput().dropUser();
}

void SpectrumWindow::stopPlayback() {
    // A running timer is the sign that this page counts as a user of the output, so the user is
    // dropped only if startPlayback added it.
    if (!playTimer.id) return;
    removeTimer(&playTimer);
    playCountdown = 0;
    playOutput().dropUser();
}

// The page gives up the output at once when it is left, without waiting for the countdown.
void SpectrumWindow::deactivatePage() {
    stopPlayback();
    GFilePlacer::deactivatePage();
}
