/*
 * Links placers into one global list, builds their title texts and runs one job at a time for a
 * placer. A foreground job passes through its prepare, perform and after steps inside a single
 * call. A background job prepares on the calling thread, performs on a worker, then queues a
 * completion that joins the worker and runs the end steps on the interface thread. The job pointer
 * keeps a second job out, while the busy flag covers only the time up to the after step. An early
 * end waits for the worker and disarms the queued completion.
 */
#include "gui/frame/placer.h"

#include "core/paths.h"
#include "core/progress.h"
#include "core/task_queue.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/menus/action_table.h"
#include "gui/paint/image_list_cache.h"

namespace {
GPlacer* placerHead = nullptr;
GPlacer* placerTail = nullptr;
// Grows by one at each activation, so the first activated placer gets 1, above the -1 of one never
// activated.
i32 activationCounter = 0;
}  // namespace

// Queued to the interface thread when the perform step has ended; a null placer: the job was
// ended before it ran.
class PlacerCompletion : public QueuedTask {
public:
    explicit PlacerCompletion(GPlacer* placer) : placer(placer) {}
    void run() override {
        if (placer) placer->completeBackgroundJob();
    }

    GPlacer* placer;
};

// The worker of a background job: the perform step and its failure.
class PlacerWorker : public ThreadObject {
public:
    explicit PlacerWorker(GPlacer* placer) : placer(placer) {}
    void run() override;

    GPlacer* placer;
    ExceptionCarrier performFailure;
    PlacerCompletion* completion = nullptr;  // queued at the end of run
};

void PlacerWorker::run() {
    PlacerJob* job = placer->job;
    // A throw is kept in performFailure and the step counts as false; completeBackgroundJob takes
    // the failure out after the join.
    bool ok = callGuarded(&performFailure, false, [&] { return placer->performJob(job); });
    job->result = ok ? 1 : 0;
    // Stored before it is queued, so that joinWorker can find it and clear its placer pointer.
    completion = new PlacerCompletion(placer);
    TaskQueue::enqueue(placer->pendingTasks, completion);
}

const char* defaultHelpPage = "index.htm";

GPlacer* firstPlacer() { return placerHead; }

// Serials decide, not list order: with 3, 7 and 5 the second placer wins. Among placers never
// activated the strict comparison keeps the first in the list.
GPlacer* findRecentPlacer(u32 kind) {
    GPlacer* best = nullptr;
    for (GPlacer* p = placerHead; p; p = p->nextPlacer)
        if (p->windowKind() == kind && !p->busy() && (!best || p->serial > best->serial)) best = p;
    return best;
}

GPlacer::GPlacer(GWindow* window, i32 widthPercent, i32 heightPercent)
    : GSizedBox(window, widthPercent, heightPercent), window(window) {
    previousPlacer = placerTail;
    if (placerTail) placerTail->nextPlacer = this;
    else placerHead = this;
    placerTail = this;
}

GPlacer::~GPlacer() {
    // The worker uses the placer and the job: it ends first, and its completion never runs.
    dropJob();
    if (previousPlacer) previousPlacer->nextPlacer = nextPlacer;
    else placerHead = nextPlacer;
    if (nextPlacer) nextPlacer->previousPlacer = previousPlacer;
    else placerTail = previousPlacer;
    delete contentObject;
}

void GPlacer::markActivated() { serial = ++activationCounter; }

// Product "P", first text "a.txt", second text "Work" and a modified page give "P - Work: a.txt*".
// Empty texts count as missing, so no separator is left hanging.
GString GPlacer::caption() {
    GString text = productName();
    const char* first = firstCaption();
    const char* second = secondCaption();
    if (first && !*first) first = nullptr;
    if (second && !*second) second = nullptr;
    if (first || second) {
        stringAppend(text, " - ");
        if (second) stringAppend(text, second);
        if (first && second) stringAppend(text, ": ");
        if (first) stringAppend(text, first);
    }
    if (isModified()) stringAppend(text, "*");
    return text;
}

GString GPlacer::fullText() {
    GString text;
    const char* first = firstCaption();
    const char* second = secondCaption();
    if (second && *second) stringAppend(text, second);
    if (first && *first) {
        if (!text.empty()) stringAppend(text, ": ");
        stringAppend(text, first);
    }
    return text;
}

HICON GPlacer::icon() {
    return kindRecord && kindRecord->iconId ? getImageIcon(kindRecord->iconId, TabIconSide) : nullptr;
}

GString GPlacer::shortText() {
    const char* first = firstCaption();
    if (!first || !*first) first = secondCaption();
    GString text;
    if (first) stringAppend(text, first);
    return text;
}

void GPlacer::updateTitle() {
    // Inside a container only a visible placer writes the title, so a hidden page does not replace
    // the shown page's caption. The notification goes up either way.
    if (window && window->hwnd && (!container || visible())) window->setText(caption().c_str());
    GControlNotification n;
    n.source = this;
    n.code = 7;
    notifyUp(this, &n);
}

void GPlacer::saveState(GBag& bag) {
    GBag blocks[3];
    saveStateBlocks(blocks);
    for (GBag& block : blocks) bagWriteBlock(bag, block);
}

void GPlacer::relayoutWindow() {
    if (window) markOwnerDirty(window);
}

// The caller keeps the job object, unlike with runJobInBackground. An exception of the prepare or
// perform step is rethrown once the busy flag and the job pointer are reset.
bool GPlacer::runJobNow(PlacerJob* current) {
    if (job) return false;
    job = current;
    current->placer = this;
    current->result = 0;
    if (current->sink) current->sink->start(current->a, current->b);
    placerFlags |= PlacerBusy;
    bool result = false;
    try {
        prepareJob(current);
        result = performJob(current);
    } catch (...) {
        placerFlags &= ~PlacerBusy;
        job = nullptr;
        // The sink ends on this path too (a progress line would stay up).
        if (current->sink) {
            try {
                current->sink->end();
            } catch (...) {
            }
        }
        throw;
    }
    current->result = result ? 1 : 0;
    // busy() turns false before the after step, but job stays set, so a job started from that step
    // is refused.
    placerFlags &= ~PlacerBusy;
    afterJob(current);
    job = nullptr;
    return result;
}

bool GPlacer::runJobInBackground(PlacerJob* current) {
    if (job) {
        delete current;
        return false;
    }
    job = current;
    current->placer = this;
    current->result = 0;
    if (current->sink) current->sink->start(current->a, current->b);
    relayoutWindow();
    placerFlags |= PlacerBusy;
    try {
        prepareJob(current);
    } catch (...) {
        // No worker was started: the job ends here as failed, says why, and the program goes on.
        const std::exception_ptr failure = std::current_exception();
        placerFlags &= ~PlacerBusy;
        jobFinished();
        reportFailure(window, failure);
        return false;
    }
    worker = new PlacerWorker(this);
    if (worker->start()) return true;
    // No thread: the job ends as failed.
    delete worker;
    worker = nullptr;
    // With worker null the completion skips the join and goes on to the end steps; result is still
    // 0, so jobFailed is the one called.
    TaskQueue::enqueue(pendingTasks, new PlacerCompletion(this));
    return false;
}

void GPlacer::requestJobStop() {
    // Only a request: the perform step has to notice the flag or the cancelled progress and return
    // by itself.
    if (!job) return;
    job->stopRequested = true;
    if (job->stopProgress) job->stopProgress->cancel();
}

void GPlacer::completeBackgroundJob() {
    std::exception_ptr failure;
    if (worker) {
        // The completion is queued from inside run, so the thread may still be leaving it; the
        // worker can be deleted only after this wait.
        worker->waitDone();
        failure = worker->performFailure.take();
        if (!failure) failure = worker->failure.take();
        delete worker;
        worker = nullptr;
    }
    placerFlags &= ~PlacerBusy;
    try {
        afterJob(job);
    } catch (...) {
        // An end step that threw fails the run as well.
        job->result = 0;
        if (!failure) failure = std::current_exception();
    }
    jobFinished();
    // A step that threw has failed (and gone back) like any failed run; the program goes on.
    if (failure) reportFailure(window, failure);
}

void GPlacer::joinWorker() {
    requestJobStop();
    worker->waitDone();
    // Read after the wait, because the worker thread sets it.
    if (worker->completion) worker->completion->placer = nullptr;
    delete worker;
    worker = nullptr;
    placerFlags &= ~PlacerBusy;
}

void GPlacer::abandonJob() {
    if (!job || !worker) return;
    joinWorker();
    // Set before the after step, so that the step and jobFinished both see a failed job even if
    // the perform step answered true.
    job->result = 0;
    try {
        afterJob(job);
    } catch (...) {
    }
    jobFinished();
}

void GPlacer::dropJob() {
    if (!worker) return;
    joinWorker();
    delete job;
    job = nullptr;
}

void GPlacer::jobFinished() {
    // The job stays current while the sink and the result step run, so neither can start another.
    // Their exceptions are dropped so that the delete and the reset are reached.
    PlacerJob* done = job;
    try {
        if (done->sink) done->sink->end();
        if (done->result) jobSucceeded(done);
        else jobFailed(done);
    } catch (...) {
    }
    delete done;
    job = nullptr;
    relayoutWindow();
}
