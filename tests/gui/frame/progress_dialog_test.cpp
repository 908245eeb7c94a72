/*
 * Drives the progress dialog with a job whose worker is held at a gate, a clock that moves only
 * when a test moves it, and a sink that records message boxes instead of showing them. A test
 * starts the dialog, changes the ticks and calls onTimer by hand, then opens the gate with release
 * and pumps with ended until the window is gone. The gate must open before ended is called, as the
 * dialog outlives its worker.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/controls/progress_bar.h"
#include "gui/frame/progress_dialog.h"
#include "gui/input/input_routing.h"
#include "gui/input/system_input.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/ui_thread.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/thrown_failures.h"

namespace {

std::atomic<DWORD> fakeTicks{0};
DWORD readFakeTicks() { return fakeTicks; }

// Lets recordBox be called from the worker as well as from the interface thread. The tests read
// the two vectors without the lock, so they do it only after the job has ended.
std::mutex boxLock;
std::vector<std::string> boxTexts;
std::vector<GWindow*> boxOwners;
i32 recordBox(const MessageBoxDescription*, GWindow* owner, const char* text) {
    std::lock_guard<std::mutex> hold(boxLock);
    boxTexts.push_back(text);
    boxOwners.push_back(owner);
    return 0;
}

// A job that waits at a gate, then reports `reports` times; it logs its phases.
struct Job {
    // Guards open. The fields a test sets before release, such as reports and throwOut, also reach
    // the worker through this lock, because it reads them only after passing the gate.
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    int reports = 0;
    bool throwOut = false;  // lets GException leave the job
    void (*thrower)() = nullptr;  // what the work throws after its reports, if anything
    std::atomic<int> caught{0};
    std::atomic<bool> workDone{false};
    // This and the next fields are plain, as the finishing phase writes them on the interface
    // thread, where the tests read them after the end.
    bool finishedOnUiThread = false;
    bool stopSeenAtFinish = false;
    bool failedAtFinish = false;
    bool visibleAtFinish = false;
    HWND dialog = nullptr;

    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        opened.notify_all();
    }
    // Called once for the work with a positive phase and once more to finish: 0 after work that
    // returned, a negative phase after work that threw. Only the work phase waits at the gate.
    static void run(i32 phase, ProgressState* state, void* argument) {
        Job* job = static_cast<Job*>(argument);
        if (phase <= 0) {
            job->failedAtFinish = phase < 0;
            job->finishedOnUiThread = isUiThread();
            job->stopSeenAtFinish = state->stopRequested();
            job->visibleAtFinish = IsWindowVisible(job->dialog);
            return;
        }
        {
            std::unique_lock<std::mutex> hold(job->lock);
            // The predicate covers a gate opened before the worker gets here, and wakeups without
            // a notification.
            job->opened.wait(hold, [job] { return job->open; });
        }
        for (int i = 1; i <= job->reports; i++) {
            // With throwOut the first cancelled report leaves the whole function, so workDone
            // stays false. Otherwise each cancelled report is caught and counted, and the loop
            // goes on to the next.
            if (job->throwOut) {
                state->advance(i);
                continue;
            }
            try {
                state->advance(i);
            } catch (const GException&) {
                job->caught++;
            }
        }
        if (job->thrower) job->thrower();
        job->workDone = true;
    }
};

// Swaps in the fake clock and the box recorder for each test and puts the real ones back. The job
// is a member, so its worker must have ended before the fixture goes.
class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = systemInput;
        systemInput.tickCount = readFakeTicks;
        fakeTicks = 100000;
        boxTexts.clear();
        boxOwners.clear();
        setMessageBoxSink(recordBox);
    }
    void TearDown() override {
        // Opens the gate even if a failed assertion left the test early. The window must then be
        // gone before the sink and the clock are restored, because the worker and the dialog may
        // use them until the end.
        job.release();
        if (hwnd) pumpUntil([&] { return !IsWindow(hwnd); });
        setMessageBoxSink(nullptr);
        systemInput = saved;
    }
    GProgressDialog* start(u32 options) {
        GProgressDialog* dialog = GProgressDialog::start("Working", nullptr, Job::run, &job, options);
        // The worker may already be running when job.dialog is set, but only the finishing phase
        // reads it, and that runs on this thread. A detached start returns null and leaves both
        // handles to the test.
        if (dialog) hwnd = job.dialog = dialog->hwnd;
        return dialog;
    }
    static std::string text(GLabel* label) { return label->text.c_str(); }
    bool ended() { return pumpUntil([&] { return !IsWindow(hwnd); }); }

    TestApplication test;
    SystemInput saved;
    Job job;
    HWND hwnd = nullptr;
};

TEST_F(ProgressDialogTest, AShortJobShowsNothingAndFinishesOnTheUiThread) {
    GProgressDialog* dialog = start(ProgressShowAtUpdate);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isKindOf(57) && dialog->isKindOf(7) && dialog->isKindOf(2) && dialog->isKindOf(1));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // 900 ms is short of the 1000 ms at which the first update would show the window.
    fakeTicks += 900;
    dialog->onTimer(nullptr);  // not a second yet
    EXPECT_FALSE(IsWindowVisible(hwnd));
    job.release();
    ASSERT_TRUE(ended());
    EXPECT_TRUE(job.finishedOnUiThread);
    EXPECT_FALSE(job.visibleAtFinish);
    EXPECT_FALSE(job.stopSeenAtFinish);
    EXPECT_FALSE(job.failedAtFinish);
}

// Whatever the work throws, the job ends as failed, not as done: a box of the dialog says why (a
// GException was said by the handler that threw it) and the finishing step hears of the failure on
// the interface thread.
TEST_F(ProgressDialogTest, AJobThatThrowsEndsAsFailedWithItsMessage) {
    for (const ThrownFailure& c : thrownFailures()) {
        SCOPED_TRACE(c.name);
        // The same job object serves each round, so its gate must be closed again, or the next
        // worker would run through before the test is ready.
        job.open = false;
        job.failedAtFinish = job.finishedOnUiThread = false;
        job.thrower = c.thrower;
        boxTexts.clear();
        boxOwners.clear();
        GProgressDialog* dialog = start(0);
        ASSERT_NE(dialog, nullptr);
        job.release();
        ASSERT_TRUE(ended());
        EXPECT_TRUE(job.failedAtFinish);
        EXPECT_TRUE(job.finishedOnUiThread);
        EXPECT_FALSE(job.stopSeenAtFinish);
        EXPECT_EQ(boxTexts, c.boxes);
        // Expects one owner for each expected box. The dialog is gone by now, so its pointer is
        // only compared, not followed.
        EXPECT_EQ(boxOwners, std::vector<GWindow*>(c.boxes.size(), dialog));
    }
}

TEST_F(ProgressDialogTest, TimesAndPercentRefreshAtMostOnceASecond) {
    GProgressDialog* dialog = start(ProgressShowAtUpdate);
    // The worker stays at the gate for the whole test, so the reports come from the test itself
    // and the numbers are exact.
    ProgressState& state = dialog->state();
    fakeTicks += 500;
    dialog->onTimer(nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // The label starts out as "100%", so this text proves that no refresh has taken place.
    EXPECT_EQ(text(dialog->percentLabel), "100%");  // nothing refreshed yet

    fakeTicks += 500;
    dialog->onTimer(nullptr);  // the first update shows it
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(text(dialog->timeLabel), "0:01");  // no rest before the first report
    EXPECT_EQ(text(dialog->percentLabel), "0%");
    EXPECT_EQ(text(dialog->titleLabel), "Processing...");

    state.advance(25, "Reading");
    fakeTicks += 600;
    dialog->onTimer(nullptr);
    // Only 600 ms have passed since the last refresh, so the report of 25 is not shown yet. The
    // next 400 ms complete the second.
    EXPECT_EQ(text(dialog->percentLabel), "0%");  // within the second
    fakeTicks += 400;
    dialog->onTimer(nullptr);
    // 2 seconds for 25 percent leave 75 percent, and 2 * 75 / 25 = 6 seconds.
    EXPECT_EQ(text(dialog->timeLabel), "0:02, 0:06 rest.");
    EXPECT_EQ(text(dialog->percentLabel), "25%");
    EXPECT_EQ(text(dialog->titleLabel), "Reading");
    EXPECT_EQ(dialog->progressBar->position, 25);
    {
        // The picture is copied from the screen, so the window and its children must paint before
        // that.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (getenv("RAVO_GUI_SHOT")) pumpUntil([] { return false; }, 300);  // the button paints late
        RECT frame;
        GetWindowRect(hwnd, &frame);
        DibCanvas shot(frame.right - frame.left, frame.bottom - frame.top);
        HDC screen = GetDC(nullptr);
        BitBlt(shot.dc(), 0, 0, shot.width, shot.height, screen, frame.left, frame.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        saveShot(shot, "progress_dialog.bmp");
    }

    // A pause is left out of the elapsed time.
    dialog->pauseClock();
    // This minute falls between pauseClock and resumeClock. Only the second after it counts: 2 + 1
    // = 3 seconds elapsed, and at 50 percent the rest is 3 seconds too.
    fakeTicks += 60000;
    dialog->onTimer(nullptr);
    EXPECT_EQ(text(dialog->timeLabel), "0:02, 0:06 rest.");
    dialog->resumeClock();
    fakeTicks += 1000;
    state.advance(50);
    dialog->onTimer(nullptr);
    EXPECT_EQ(text(dialog->timeLabel), "0:03, 0:03 rest.");

    // Done beyond the total: no rest time.
    state.advance(150);
    fakeTicks += 1000;
    dialog->onTimer(nullptr);
    EXPECT_EQ(text(dialog->timeLabel), "0:04");
    // The percent is not cut off at 100.
    EXPECT_EQ(text(dialog->percentLabel), "150%");
    job.release();
    EXPECT_TRUE(ended());
}

TEST_F(ProgressDialogTest, StopMakesEveryReportTellTheCancel) {
    GProgressDialog* dialog = start(0);
    EXPECT_TRUE(IsWindowVisible(hwnd));  // shown at once
    EXPECT_TRUE(IsWindowEnabled(dialog->stopButton->hwnd));
    // The same notification a real click on the button sends to its parent, so no mouse input is
    // needed.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ProgressStopButton, BN_CLICKED), (LPARAM)dialog->stopButton->hwnd);
    EXPECT_FALSE(IsWindowEnabled(dialog->stopButton->hwnd));
    fakeTicks += 1000;
    dialog->onTimer(nullptr);
    EXPECT_EQ(text(dialog->elapsedLabel), "Stopping...");
    EXPECT_FALSE(IsWindowVisible(dialog->timeLabel->hwnd));

    job.reports = 3;
    job.release();
    ASSERT_TRUE(ended());
    // The stop stays in force: all three reports throw, and each has put up its own box.
    EXPECT_EQ(job.caught, 3);
    EXPECT_EQ(boxTexts, std::vector<std::string>(3, "Operation was canceled"));
    EXPECT_EQ(boxOwners, std::vector<GWindow*>(3, dialog));  // the dialog's own box
    EXPECT_TRUE(job.stopSeenAtFinish);
}

TEST_F(ProgressDialogTest, ClosingEarlyStopsAndWaitsForTheWorker) {
    GProgressDialog* dialog = start(ProgressShowAtUpdate);
    // Closing only asks for the stop. The window stays until the worker has returned.
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));  // the worker still uses the state
    EXPECT_TRUE(dialog->state().stopRequested());

    // A job that lets the cancel out still ends the dialog, as failed (the cancel's box said why).
    job.reports = 1;
    job.throwOut = true;
    job.release();
    ASSERT_TRUE(ended());
    EXPECT_FALSE(job.workDone);
    EXPECT_TRUE(job.stopSeenAtFinish);
    EXPECT_TRUE(job.failedAtFinish);
    // Just the box of the cancelled report: ending as failed adds no second one.
    EXPECT_EQ(boxTexts.size(), 1u);
}

// A job that cannot be stopped ignores Esc, the close box and IDCANCEL until the application quits.
TEST_F(ProgressDialogTest, AJobThatCannotBeStoppedStopsOnlyForTheQuit) {
    GProgressDialog* dialog = start(ProgressShowAtUpdate | ProgressCannotStop);
    EXPECT_FALSE(IsWindowEnabled(dialog->stopButton->hwnd));
    // The key message is built by hand and routed directly, so the test does not depend on which
    // window has the focus.
    MSG escape = {hwnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    routeKeyMessage(dialog, &escape);
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(dialog->state().stopRequested());
    test.app.quitting = true;
    EXPECT_EQ(dialog->queryClose(), 2);  // the quit waits for the job
    test.app.quitting = false;
    // The quit has requested the stop although the dialog was started with ProgressCannotStop, and
    // the request stays after quitting is reset.
    EXPECT_TRUE(dialog->state().stopRequested());
    job.release();
    ASSERT_TRUE(ended());
    EXPECT_TRUE(job.stopSeenAtFinish);
}

// An inactive state still shows its percent and text on every tick, without the one-second gate.
TEST_F(ProgressDialogTest, AnInactiveStateStillRefreshesPercentAndText) {
    GProgressDialog* dialog = start(ProgressShowAtUpdate);
    ProgressState& state = dialog->state();
    state.setPosition(40, "Copying");
    state.deactivate();
    fakeTicks += 100;
    dialog->onTimer(nullptr);
    EXPECT_EQ(text(dialog->percentLabel), "40%");
    EXPECT_EQ(text(dialog->titleLabel), "Copying");
    EXPECT_EQ(dialog->progressBar->position, 40);
    GDialog* plain = dialog;
    plain->pauseClock();  // reached through the dialog interface
    // pauseStart also marks the pause: it is nonzero while the clock is held and 0 again after
    // resumeClock.
    EXPECT_NE(dialog->pauseStart, 0u);
    plain->resumeClock();
    EXPECT_EQ(dialog->pauseStart, 0u);
    job.release();
    EXPECT_TRUE(ended());
}

TEST_F(ProgressDialogTest, DetachedRunsWithoutAnswer) {
    EXPECT_EQ(start(ProgressDetached), nullptr);
    // A detached start returns no dialog, so the window is found by the title that the fixture
    // passes to start.
    HWND found = FindWindowA(nullptr, "Working");
    ASSERT_NE(found, nullptr);
    // Set by hand so that ended and TearDown have a window to wait for, and the finishing phase
    // one to query.
    hwnd = job.dialog = found;
    EXPECT_FALSE(IsWindowVisible(found));
    job.release();
    EXPECT_TRUE(ended());
}

}  // namespace
