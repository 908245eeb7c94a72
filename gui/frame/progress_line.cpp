/*
 * Shows a job's progress as a row inside a page, hidden until the job has run for over 100 ms.
 * begin and end may be called from any thread: they change the shared state at once and, off the
 * interface thread, post a command to the line that does the window part there. A 100 ms timer
 * drives the display from that state. Cancelling may first ask in a box, whose handle a thread
 * hook records so that the end of the job can close it.
 */
#include "gui/frame/progress_line.h"

#include <commctrl.h>

#include "core/gstring.h"
#include "core/processor_fault.h"
#include "core/texts.h"
#include "gui/controls/button.h"
#include "gui/controls/label.h"
#include "gui/controls/progress_bar.h"
#include "gui/controls/status_line.h"
#include "gui/input/system_input.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/tracked_object.h"
#include "gui/kernel/ui_thread.h"
#include "gui/layout/layout_builder.h"

namespace {

// Where the handle of the box being opened on this thread goes; null when none is awaited.
HWND* g_awaitedBox = nullptr;

// Catches the creation of the box's top-level window; only C calls, nothing can throw.
LRESULT CALLBACK watchBoxCreation(int code, WPARAM wParam, LPARAM lParam) {
    // The test for an empty handle keeps the first window only; the box's own controls are left
    // out by their WS_CHILD style below.
    if (code == HCBT_CREATEWND && g_awaitedBox && !*g_awaitedBox) {
        const CBT_CREATEWNDA* create = reinterpret_cast<const CBT_CREATEWNDA*>(lParam);
        if (create && create->lpcs && !(create->lpcs->style & WS_CHILD)) *g_awaitedBox = (HWND)wParam;
    }
    // Passing the call on matters: a nonzero answer to HCBT_CREATEWND would prevent the window
    // from being created.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// For its scope, keeps the handle of the first dialog window made on this thread.
class BoxWatch {
public:
    BoxWatch()
        : outer(g_awaitedBox),
          hook(SetWindowsHookExA(WH_CBT, guardedCallback<watchBoxCreation>, nullptr, GetCurrentThreadId())) {
        g_awaitedBox = &handle;
    }
    ~BoxWatch() {
        if (hook) UnhookWindowsHookEx(hook);
        g_awaitedBox = outer;
    }
    // g_awaitedBox points into this object, so a copy would leave it aimed at the wrong handle.
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    HWND handle = nullptr;

private:
    HWND* outer;
    HHOOK hook;
};

const i32 kLabelCharacters = 21;

}  // namespace

GProgressLinePlacer::GProgressLinePlacer(GWindow* owner) : GRowItem(owner) {
    setLayoutDigits(this, "08");
    GLayoutBuilder builder(owner);
    builder.current = this;
    label = GLabel::createWithLayout(builder, kLabelCharacters, LabelOwnerDrawn);
    setAlignmentCode(label, "<-");
    progressBar = GProgressBar::create(builder, 100, "<C");
    cancelButton = GButton::create(builder, coreText(CoreText::ProgressCancel), ButtonCompact, ProgressLineCancel, "<-");
    statusLine = GStatusLine::create(builder);
    // Excluded cells take no part in the layout, so the line stays hidden until update includes
    // them.
    for (GLayoutCell* cell : children) cell->notify(LayoutExclude);
}

GProgressLinePlacer::~GProgressLinePlacer() { removeTimer(&timer); }

void GProgressLinePlacer::include(GLayoutCell* cell, bool on) {
    if (included(cell) != on) cell->notify(on ? LayoutInclude : LayoutExclude);
}

void GProgressLinePlacer::rearrangePage() {
    // The whole tree is laid out again, because a change in the line's size moves its neighbours
    // too.
    GLayoutCell* root = this;
    while (root->container) root = root->container;
    applyLayoutChange(root, root->rect);
}

// A command to the line through the top-level window's queue: it comes back on the interface
// thread as the status line's command, which reaches its container, the line.
void GProgressLinePlacer::postToSelf(u32 command) {
    GWindow* top = topLevelWindow();
    if (top && statusLine) PostMessageA(top->hwnd, WM_COMMAND, MAKEWPARAM(command, 0), (LPARAM)statusLine->hwnd);
}

void GProgressLinePlacer::begin(u64 newTotal) {
    setRange(newTotal);  // the amounts under the lock, from any thread
    {
        std::lock_guard<std::mutex> hold(textLock);
        // Drops the caption of the previous job; the lock is needed because reports may come from
        // another thread.
        assignHeapText(&text, nullptr);
    }
    // A plain assignment, which also clears other flags left by the previous job. It precedes the
    // post, since the begin command does nothing unless the line is running.
    jobFlags = JobRunning;
    if (!isUiThread()) {
        postToSelf(ProgressLineBegin);
        return;
    }
    startOnUiThread();
}

void GProgressLinePlacer::startOnUiThread() {
    // The value ~0u means that no worker has reported yet.
    workerThread = ~0u;
    startTicks = systemInput.tickCount();
    lastShown = 0;
    paused = false;
    // A second begin without an end between them keeps the timer already running.
    if (!timerRunning) timerRunning = addTimer(&timer, 100, this, nullptr);
}

void GProgressLinePlacer::end() {
    // Cleared before the post, so timer updates and cancel commands stop having an effect even
    // before the end command arrives.
    jobFlags &= ~JobRunning;
    if (!isUiThread()) {
        postToSelf(ProgressLineEnd);
        return;
    }
    finishOnUiThread();
}

void GProgressLinePlacer::finishOnUiThread() {
    removeTimer(&timer);
    timerRunning = false;
    // Closing the box makes the cancel handler's showMessageBox return; it then finds the job no
    // longer running and requests no stop.
    if (boxOpen && openBox && *openBox && IsWindow(*openBox)) PostMessageA(*openBox, WM_CLOSE, 0, 0);
    include(label, false);
    include(progressBar, false);
    include(cancelButton, false);
    include(statusLine, false);
    statusLine->clearTexts();
    rearrangePage();
}

bool GProgressLinePlacer::report(u64 done, const char* newText) {
    u32 none = ~0u;
    // Only the first reporting thread is stored: the exchange succeeds just while workerThread is
    // still ~0u.
    if (!isUiThread()) workerThread.compare_exchange_strong(none, GetCurrentThreadId());
    return ProgressState::report(done, newText);
}

bool GProgressLinePlacer::onControlCommand(void* event) {
    GControlNotification* command = static_cast<GControlNotification*>(event);
    return onCommand((u32)command->value, nullptr);
}

bool GProgressLinePlacer::onCommand(u32 command, GStateQuery*) {
    switch (command) {
    case ProgressLineBegin:
        // Posted commands can arrive late. A begin whose job has already ended is ignored, and so
        // is an end below when a new job has started since.
        if (running()) startOnUiThread();
        return true;
    case ProgressLineEnd:
        if (!running()) finishOnUiThread();
        return true;
    case ProgressLineCancel:
        if (!running() || boxOpen) return true;
        if (askBeforeCancel) {
            boxOpen = true;
            // The box runs a message loop in which the line itself may be deleted; the guard tells
            // whether its members may still be touched.
            LifeGuard guard(GRowItem::lifeRecord());
            // The box is known by its handle, so that the job's end closes this one.
            BoxWatch watch;
            openBox = &watch.handle;
            i32 answer = 0;
            try {
                answer = showMessageBox(&mbWarning, topLevelWindow(), coreText(CoreText::ProgressCancelQuestion));
            } catch (...) {
                if (guard.alive()) {
                    boxOpen = false;
                    openBox = nullptr;
                }
                throw;
            }
            if (!guard.alive()) return true;
            boxOpen = false;
            openBox = nullptr;
            // The job may have ended while the question was open, so an OK counts only if it is
            // still running.
            if (answer != IDOK || !running()) return true;
        }
        include(cancelButton, false);
        rearrangePage();
        requestStop();
        return true;
    default:
        return false;
    }
}

void GProgressLinePlacer::onTimer(TimerRecord*) { update(false); }

void GProgressLinePlacer::update(bool force) {
    if (!running()) return;
    u32 now = systemInput.tickCount();
    // In milliseconds, with pauses left out: started at 1000 and paused at 6000, it stays at 5000
    // until resume.
    u32 runningTime = (paused ? pauseStart : now) - startTicks;
    if (runningTime > 100 && !included(progressBar)) {
        include(progressBar, true);
        include(cancelButton, !paused);
        include(statusLine, true);
        // The page makes room for the line.
        GControlNotification grown{this, 14, 0};
        // A true answer means the notification was handled further up; otherwise the line lays out
        // the page itself.
        if (!notifyUp(this, &grown)) rearrangePage();
    } else if (!included(progressBar) || (!force && now - lastShown < 1000)) {
        // The timer ticks ten times a second but the fields change at most once a second. force
        // lifts that limit, yet a line still hidden stays untouched.
        return;
    }
    Amounts a = amounts();
    progressBar->setPosition((i32)a.percent);
    statusLine->clearTexts();
    statusLine->setFieldTextF(0, "%u%%", a.percent);
    lastShown = now;
    u32 seconds = runningTime / 1000;
    statusLine->setFieldTextF(1, "%u:%02u", seconds / 60, seconds % 60);
    // Passing milliseconds gives the rest in milliseconds, hence the division; a rest under one
    // second leaves the field empty.
    u64 remaining = a.remaining(runningTime) / 1000;
    if (remaining > 0)
        statusLine->setFieldTextF(2, coreText(CoreText::ProgressRemaining), (u32)(remaining / 60), (u32)(remaining % 60));
    else
        statusLine->setFieldText(2, nullptr);
    u32 ignored = 0;
    char* caption = nullptr;
    // The caption is a heap copy owned here, and it is freed even when it is empty and not shown.
    if (getProgress(&ignored, &caption) && caption && *caption) statusLine->setFieldText(3, caption);
    delete[] caption;
}

void GProgressLinePlacer::pause() {
    pauseStart = systemInput.tickCount();
    paused = true;
    label->setText(coreText(CoreText::ProgressPaused));
    include(label, true);
    include(cancelButton, false);
    rearrangePage();
    update(true);
}

void GProgressLinePlacer::resume() {
    if (!paused) return;
    // Moves the start by the length of the pause: 2000 with a pause from 5000 to 8000 becomes
    // 5000, so the running time is 3000 before and after.
    startTicks += systemInput.tickCount() - pauseStart;
    paused = false;
    include(label, false);
    // The button returns only if the line was already showing; otherwise update brings both in
    // together.
    include(cancelButton, included(progressBar));
    rearrangePage();
    update(true);
}

void GProgressLinePlacer::onJobNote(i32 code) {
    // Codes other than 0 and 1 are ignored.
    if (code == 0)
        pause();
    else if (code == 1)
        resume();
}
