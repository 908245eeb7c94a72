// The spectrum page's background jobs through a real page: MAKE_FOURIER and REMOVE_SMEARING of 2000
// harmonics at 2^20 points, and TEST at 2^22 points until the tone reaches the output.
#include <string>

#include "app/pane_color_groups.h"
#include "bench/bench.h"
#include "gui/frame/progress_line.h"
#include "gui/kernel/application.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/window_listener.h"
#include "gui/kernel/window_procedure.h"
#include "spectrum/harmonic_jobs.h"
#include "spectrum/harmonic_window.h"

namespace {
// Ends the loop's turn once the page's job has ended; counts the progress readings seen between
// the start and the end of the job.
class JobWatch : public GItemBase {
public:
    // Neither pointer is owned, so the page and the flag must outlive the watch. The limit of 60
    // seconds runs from construction and ends the wait even if the job doesn't finish.
    JobWatch(SpectrumWindow* page, bool* done) : page(page), done(done), end(benchSeconds() + 60) {}
    bool onIdle() override {
        if (page->job) {
            ProgressState::Amounts a = page->progressLine->amounts();
            // Only readings strictly between the start and the total count, and a repeated one is
            // skipped: 0, 10, 10, 40, 100 of 100 adds two.
            if (a.processed > 0 && a.processed < a.total && a.processed != last) {
                ++live;
                last = a.processed;
            }
        }
        if (!page->job || benchSeconds() > end) *done = true;
        return false;
    }
    SpectrumWindow* page;
    bool* done;
    double end;
    u64 last = 0;
    int live = 0;
};

// Runs the job on the page and the loop until it ended; the seconds taken and the live readings.
double runJob(SpectrumWindow* page, SpectrumJob* job, int* live) {
    const double start = benchSeconds();
    // A job the page refuses to start gives -1 and leaves the live count as it was.
    if (!page->runJobInBackground(job)) return -1;
    bool done = false;
    JobWatch watch(page, &done);
    ListenerChain::append(application()->pendingWorkList, watch.lifeRecord());
    // A timer with no window posts its messages to this thread's queue, so the loop keeps waking
    // without user input and the watch can look at the job again.
    UINT_PTR wake = SetTimer(nullptr, 0, 1, nullptr);
    messageLoop(&done);
    KillTimer(nullptr, wake);
    *live = watch.live;
    // A job still on the page means the time limit ended the loop, which is reported as -1 rather
    // than as a time.
    return page->job ? -1 : benchSeconds() - start;
}

// Takes the tone and drops it.
class TakingOutput : public HarmonicPlayOutput {
public:
    u32 sampleRate() override { return 44100; }
    void fadeOut() override {}
    bool running() override { return true; }
    void clearSources() override {}
    // The output takes ownership of the generator and frees it at once. The moment is stamped
    // afterwards, and returning true reports the source as accepted.
    bool addSource(SynthGenerator* g) override {
        delete g;
        taken = benchSeconds();
        return true;
    }
    void addUser() override {}
    void dropUser() override {}
    double taken = 0;
};
}  // namespace

RAVO_BENCH(harmonic_jobs) {
    GApplication app;
    setApplication(&app);
    GDialog* owner = new GDialog(nullptr, "spectrum.htm");
    if (!createTopLevelWindow(owner, WS_POPUP | WS_CLIPCHILDREN, 0, "")) {
        // The window was not created, so the dialog is deleted by hand. The application object is
        // a local and must be unregistered before the return.
        delete owner;
        benchResult("spectrum jobs (no display)", -1, "ms");
        setApplication(nullptr);
        return;
    }
    SetWindowPos(owner->hwnd, nullptr, 0, 0, 1000, 700, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    spectrumPaneColors.restoreDefaults();
    SpectrumWindow* page = new SpectrumWindow(owner);
    owner->setContent(page);
    page->setRect(RECT{0, 0, 1000, 700});

    const u32 count = 2000, n = 1u << 20;
    // Puts the same 2000 harmonics into the page before each run, so that no run starts from the
    // table its predecessor left. Frequencies go from 40 Hz to 20769.63 Hz, below half of the
    // 44100 rate.
    auto document = [&] {
        SpectrumHeader head;
        initSpectrumHeader(&head);
        head.fftSize = n;
        HarmonicArray list;
        HarmonicRecord* r = list.append(count);
        for (u32 i = 0; i < count; ++i) {
            r[i] = HarmonicRecord{};
            r[i].frequency = r[i].baseFrequency = 40 + 10.37 * i;
            // The product wraps at 32 bits and scatters the amplitudes over 1000 to 20999 the same
            // way in each run; harmonic 1 gets 1000 + 15761 = 16761.
            r[i].amplitude = 1000.0 + (i * 2654435761u) % 20000;
            r[i].phase = 0.1 * (i % 60);
        }
        page->setHarmonics(list, head);
    };
    // Copies the records out of the page's table, so the document must be set first; the row
    // numbers pair each record with its place in that table.
    auto jobOf = [&](u32 action) {
        SpectrumJob* job = new SpectrumJob(action, page->progressLine, count);
        for (u32 i = 0; i < count; ++i) {
            job->rows.push_back(i);
            job->records.push_back(page->list[i]);
        }
        job->rate = 44100;
        job->fftSize = n;
        job->threshold = 1.0;
        return job;
    };
    const struct {
        u32 action;
        const char* name;
    } jobs[] = {{SpectrumMakeFourier, "MAKE_FOURIER of 2000 harmonics, 2^20 points, to the table"},
                {SpectrumRemoveSmearing, "REMOVE_SMEARING of 2000 harmonics, 2^20 points, to the table"}};
    for (const auto& j : jobs) {
        std::vector<double> runs;
        int live = 0;
        for (int i = 0; i < 3; ++i) {
            document();
            runs.push_back(runJob(page, jobOf(j.action), &live));
        }
        // The median of three runs is converted from seconds to milliseconds to match the goal.
        // The progress count printed below comes from the last run that started.
        benchGoal(j.name, benchMedian(runs) * 1000, "ms", 2000);
        printf("  %u rows after; %d progress readings while it ran\n", page->list.count, live);
    }

    TakingOutput out;
    // The global points at a local object here, so it is cleared once the runs are over.
    harmonicPlayOutput = &out;
    std::vector<double> runs;
    int live = 0;
    for (int i = 0; i < 3; ++i) {
        document();
        const u32 big = 1u << 22;
        SpectrumJob* job = new SpectrumJob(SpectrumTest, page->progressLine, fftOrder((i32)big));
        for (u32 k = 0; k < count; ++k) job->records.push_back(page->list[k]);
        job->loop = new PeriodLoop(big, 44100);
        job->synth = new HarmonicSynth(job->loop, playEnvelope, 44100, true);
        const double start = benchSeconds();
        runJob(page, job, &live);
        // The stamp survives from one run to the next, so only one later than this run's start
        // counts; otherwise the run is recorded as -1. The time measured ends when the tone
        // arrives, not when the job does.
        runs.push_back(out.taken > start ? out.taken - start : -1);
        // Playback is stopped before the next round replaces the harmonics and starts another job.
        page->stopPlayback();
    }
    harmonicPlayOutput = nullptr;
    benchGoal("TEST of 2000 harmonics, 2^22 points, until the output has the tone", benchMedian(runs) * 1000, "ms",
              1000);
    printf("  %d progress readings while it ran\n", live);
    SetWindowLongA(owner->hwnd, GWL_STYLE, GetWindowLongA(owner->hwnd, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(owner->hwnd);
    setApplication(nullptr);
    fflush(stdout);
}
