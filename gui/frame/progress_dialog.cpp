/*
 * Runs a job function on a detached thread and shows its progress in a small window with a clock,
 * a bar and a stop button. The dialog and the thread share one ProgressWork through shared
 * pointers, so either may go first. A timer polls the shared state for display, and a stop is only
 * a flag there that the job has to notice. When the work ends, the thread posts an end command;
 * the dialog then reports a failure, calls the job function once more on the interface thread and
 * destroys its window.
 */
#include "gui/frame/progress_dialog.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "core/exceptions.h"
#include "core/processor_fault.h"
#include "core/texts.h"
#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/controls/progress_bar.h"
#include "gui/frame/help.h"
#include "gui/input/system_input.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_placement.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"

namespace {

// The worker thread's routine: whatever the job throws, the dialog hears of its end; what it threw is
// said on the interface thread and the job ends as failed.
void runJob(std::shared_ptr<ProgressWork> work) {
    WatchedThread watch("a progress job's thread");
    work->threadId = GetCurrentThreadId();
    try {
        work->job(1, &work->state, work->argument);
    } catch (...) {
        // Stored before the end command is posted, so the interface thread finds it complete when
        // that command arrives.
        work->failure = std::current_exception();
    }
    work->threadId = 0;
    // Failure is tested first: work that threw ends as failed even when a stop had been requested
    // too.
    const u32 end = work->failure                  ? ProgressJobFailed
                    : work->state.stopRequested() ? ProgressJobStopped
                                                  : ProgressJobDone;
    // The target is null once the window is destroyed, and then nobody is told of the end.
    if (HWND target = work->target) PostMessageA(target, WM_COMMAND, end, 0);
}

}  // namespace

bool ProgressStopReport::report(const char* text, int) {
    showMessageBox(&mbError, owner, text);
    // Never returns to its caller: the exception unwinds the job's step, and runJob records it if
    // the job lets it through.
    throw GException();
}

GProgressDialog::GProgressDialog(GWindow* owner) : GDialog(owner, nullptr), work(std::make_shared<ProgressWork>()) {
    // The object goes with its window, so callers of start must not delete the dialog or use it
    // after its end.
    flags |= WindowDeleteOnFinal;
    work->state.listener = &work->stopReport;
    work->stopReport.owner = this;
}

GProgressDialog::~GProgressDialog() {
    destroyNative();
    removeTimer(&timer);
}

// A column of rows: the title; "Elapsed time: " and the time; the bar and its percentage; "Stop".
bool GProgressDialog::build(const char* title) {
    const u32 style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, exStyle = WS_EX_DLGMODALFRAME;
    if (!createTopLevelWindow(this, style, exStyle, title)) return false;
    GColumnsItem* column = new GColumnsItem(this);
    setLayoutDigits(column, "88888");
    setContent(column);
    GLayoutBuilder builder(this);
    builder.current = column;
    // A label as wide as `count` average characters, its text on the left.
    auto fixedLabel = [&](i32 count, const char* text) {
        GLabel* made = GLabel::createWithLayout(builder, count, LabelOwnerDrawn);
        made->setText(text);
        made->textAlign[0] = '<';
        setAlignmentCode(made, "<-");
        return made;
    };
    titleLabel = fixedLabel(50, coreText(CoreText::ProgressProcessing));
    builder.pushContainer(new GRowItem(this), "08", "|^");
    elapsedLabel = GLabel::create(builder, coreText(CoreText::ProgressElapsed), LabelOwnerDrawn, "<-");
    timeLabel = fixedLabel(26, coreText(CoreText::ProgressTimeZero));
    builder.endContainer();
    builder.pushContainer(new GRowItem(this), "08", "U^");
    progressBar = GProgressBar::create(builder, 100, "U-");
    percentLabel = GLabel::create(builder, "100%", LabelOwnerDrawn, ">->-");
    builder.endContainer();
    stopButton = GButton::create(builder, coreText(CoreText::ProgressStop), 0, ProgressStopButton, "|^");
    fitToContent();
    return true;
}

// Null has two meanings: the window could not be made and the job never runs, or ProgressDetached
// was given and the job is running.
GProgressDialog* GProgressDialog::start(const char* title, GWindow* owner, ProgressJobFunction job, void* argument,
                                        u32 options) {
    GProgressDialog* dialog = new GProgressDialog(owner);
    if (!dialog->build(title)) {
        delete dialog;
        return nullptr;
    }
    std::shared_ptr<ProgressWork> work = dialog->work;
    // The default total; percentages count against 100 unless the job sets its own range.
    work->state.setRange(100);
    work->job = job;
    work->argument = argument;
    placeOnMonitor(dialog, PlaceCentreOnOwnMonitor, PlaceCentreOnOwnMonitor);
    dialog->startTime = systemInput.tickCount();
    addTimer(&dialog->timer, 500, dialog, nullptr);
    if (options & ProgressCannotStop) {
        dialog->cannotStop = true;
        EnableWindow(dialog->stopButton->hwnd, FALSE);
    }
    // Must precede the thread: a job that ended at once would find no target, post nothing and
    // leave the dialog open for good.
    work->target = dialog->hwnd;
    try {
        std::thread(runJob, work).detach();
    } catch (...) {
        // Posted rather than called, so that start returns before the dialog ends. The work phase
        // has not run in this case, but the finishing phase still does.
        PostMessageA(dialog->hwnd, WM_COMMAND, ProgressJobStopped, 0);  // no worker: end as stopped
    }
    // The dialog is left hidden here and with ProgressShowAtUpdate; onTimer shows it at its first
    // refresh if the job is still active.
    if (options & ProgressDetached) return nullptr;
    if (!(options & ProgressShowAtUpdate)) dialog->show(SW_SHOWNORMAL);
    return dialog;
}

void GProgressDialog::setLabel(GLabel* label, const char* text) {
    // Paints the new text at once instead of waiting for the queue to run dry.
    if (label->setText(text) && label->hwnd) UpdateWindow(label->hwnd);
}

void GProgressDialog::onTimer(TimerRecord*) {
    ProgressState& s = work->state;
    if (s.active()) {
        bool stop = s.stopRequested();
        // During a pause the clock stands at pauseStart. A requested stop also sets paused, but
        // there the time runs on so that the refreshes below continue.
        u32 now = paused && !stop ? pauseStart : systemInput.tickCount();
        u32 elapsed = now - startTime;
        // The signed difference also covers a time that went back: 2900 after 3000 gives -100 and
        // waits, where an unsigned value would be huge and pass.
        if ((i32)(elapsed - lastElapsed) < 1000) return;
        if (elapsed > 500 && !IsWindowVisible(hwnd)) {
            show(SW_SHOWNORMAL);
            if (owner && owner->hwnd) InvalidateRect(owner->hwnd, nullptr, TRUE);
        }
        lastElapsed = elapsed;
        u32 seconds = elapsed / 1000;
        // Total and processed are read together: the worker may be writing them.
        ProgressState::Amounts a = s.amounts();
        // The answer is in the unit of the elapsed time passed in, here seconds.
        u64 rest = a.remaining(seconds);
        if (stop) {
            // True only at the first refresh after the stop request; from then on the time label
            // is excluded and the change of layout is not repeated.
            if (!(timeLabel->cellFlags & CellExcluded)) {
                setLabel(elapsedLabel, coreText(CoreText::ProgressStopping));
                timeLabel->notify(LayoutExclude);
                applyLayoutChange(timeLabel->container, timeLabel->container->rect);
            }
        } else {
            char text[128];
            if (rest > 0)
                snprintf(text, sizeof text, coreText(CoreText::ProgressTimeRest), seconds / 60, seconds % 60,
                         (u32)(rest / 60), (u32)(rest % 60));
            else
                snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
            setLabel(timeLabel, text);
        }
    }
    // Inactive, percent and text still refresh (without the one-second gate above).
    u32 percent = 0;
    char* text = nullptr;
    // The text comes back as a heap copy, or null; this method owns it and frees it below.
    s.read(&percent, &text);
    progressBar->setPosition((i32)percent);
    char percentText[16];
    snprintf(percentText, sizeof percentText, "%u%%", percent);
    setLabel(percentLabel, percentText);
    if (text) setLabel(titleLabel, text);
    delete[] text;
}

void GProgressDialog::requestStop() {
    EnableWindow(stopButton->hwnd, FALSE);
    work->state.requestStop();
    pauseStart = systemInput.tickCount();
    paused = true;
}

void GProgressDialog::closeRequest() {
    GApplication* app = application();
    // While the application quits, even a job started with ProgressCannotStop is asked to stop.
    if (cannotStop && !(app && app->quitting)) return;
    requestStop();
}

void GProgressDialog::pauseClock() {
    pauseStart = systemInput.tickCount();
    paused = true;
    onTimer(nullptr);
}

void GProgressDialog::resumeClock() {
    // Moves the start by the length of the pause: started at 1000, paused at 5000 and resumed at
    // 9000 gives 5000, so the elapsed time is still 4000. It needs a pauseStart set before.
    startTime += systemInput.tickCount() - pauseStart;
    pauseStart = 0;
    paused = false;
    onTimer(nullptr);
}

bool GProgressDialog::command(u32 id) {
    if (id == ProgressJobDone || id == ProgressJobStopped || id == ProgressJobFailed) {
        removeTimer(&timer);
        // The owner is activated while the dialog still exists; otherwise Windows picks the next
        // active window itself and may choose another program's.
        if (owner && owner->hwnd && GetActiveWindow() == hwnd) SetActiveWindow(owner->hwnd);
        onTimer(nullptr);
        // The window ends even when the finishing step throws; that deletes the dialog.
        struct DestroyAtEnd {
            HWND window;
            ~DestroyAtEnd() { DestroyWindow(window); }
        } end{hwnd};
        // A reference of its own keeps the shared state alive if the dialog is deleted while the
        // failure box or the finishing step runs.
        const std::shared_ptr<ProgressWork> shared = work;
        // A job that threw has failed: a box says why before its finishing step hears of it.
        if (shared->failure) reportFailure(this, shared->failure);
        shared->job(shared->failure ? -1 : 0, &shared->state, shared->argument);
        return true;
    }
    if (id == ProgressStopButton) {
        requestStop();
        return true;
    }
    // Tested before the range below, which contains 9 and would turn help into a stop request.
    if (id == 9 || id == 101) {
        if (helpPage) openHelp(helpPage, this);
        return true;
    }
    // Ending the dialog before the worker's notification would free what the worker uses.
    if (id >= 1 && id <= 99) {
        closeRequest();
        return true;
    }
    return false;
}

i32 GProgressDialog::commandState(u32 id) {
    if (id == ProgressStopButton) return cannotStop ? CommandDisabled : CommandEnabled;
    return GDialog::commandState(id);
}

bool GProgressDialog::onCommand(u32 id, GStateQuery* query) {
    // Esc and Ctrl+F4 arrive here as command 2: never a plain end of the dialog.
    return command(id) || GDialog::onCommand(id, query);
}

bool GProgressDialog::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    // LOWORD strips the notification code, so a button's click and the worker's posted command are
    // handled alike.
    if (message == WM_COMMAND && command(LOWORD(wParam))) {
        *result = 0;
        return true;
    }
    return GDialog::handleMessage(message, wParam, lParam, result);
}

i32 GProgressDialog::queryClose() {
    closeRequest();
    GApplication* app = application();
    return app && app->quitting ? 2 : 1;
}

void GProgressDialog::onDestroy() {
    // Destroyed from outside (its owner went): the worker keeps the shared state and stops soon.
    work->target = nullptr;
    // A report shown from now on has no owner window. The finishing phase is not called on this
    // path, since the end command has no target.
    work->stopReport.owner = nullptr;
    work->state.requestStop();
    // The timer record is a member of the dialog and must be out of the timer list before the
    // object goes.
    removeTimer(&timer);
    GDialog::onDestroy();
}
