/*
 * Hands tasks from many threads to a consumer thread, optionally waiting for the outcome, and runs
 * worker objects on threads of their own. A task is linked twice, into its owner's ring and into a
 * doubly linked queue; takeHead removes it from both before it is run or dropped. Off the consumer
 * thread, callAndWait wraps a request in a CrossThreadTask and sleeps on an event that the task
 * signals from its run or its destructor. ThreadObject works apart from the queues, with its own
 * mutex and done event.
 */
#include "core/task_queue.h"

#include <windows.h>

#include <process.h>

#include "core/processor_fault.h"

namespace {
struct GlobalTaskLock {
    CRITICAL_SECTION section;
    GlobalTaskLock() { InitializeCriticalSection(&section); }
    ~GlobalTaskLock() { DeleteCriticalSection(&section); }
};

// Built on first use, so a static initialiser elsewhere can already take the lock. The holding
// thread may enter it again, so a notify() called under the lock can still call uiTaskQueue().
CRITICAL_SECTION& taskSection() {
    static GlobalTaskLock lock;
    return lock.section;
}

// Holds the global lock unless the ring is local.
struct RingLock {
    bool held;
    explicit RingLock(bool take) : held(take) {
        if (held) lockTaskQueues();
    }
    ~RingLock() {
        if (held) unlockTaskQueues();
    }
};

TaskQueue* g_uiQueue = nullptr;
TaskRing g_callRing;

// last->ringNext is the first task, so both ends are reached without a search. A new task goes
// between last and first either way; whether last moves onto it decides its place. With A, B in
// the ring, inserting C links B to C to A: that reads C, A, B while last stays B, and A, B, C once
// last is C.
void ringInsert(TaskRing& ring, QueuedTask* task, bool atFront) {
    task->ring = &ring;
    if (!ring.last) {
        task->ringNext = task;
        ring.last = task;
        return;
    }
    task->ringNext = ring.last->ringNext;
    ring.last->ringNext = task;
    if (!atFront) ring.last = task;
}

void ringRemove(TaskRing& ring, QueuedTask* task) {
    QueuedTask* previous = ring.last;
    if (!previous) return;
    // The links run one way, so the predecessor is searched for from last onwards. A sole task is
    // its own predecessor, which empties the ring.
    while (previous->ringNext != task) {
        previous = previous->ringNext;
        if (previous == ring.last) return;  // not in this ring
    }
    if (previous == task) {
        ring.last = nullptr;
    } else {
        previous->ringNext = task->ringNext;
        if (ring.last == task) ring.last = previous;
    }
    task->ringNext = nullptr;
    task->ring = nullptr;
}

// Leaves task->queue set, so that cancelAll can link the task again. For a task that is not queued
// this does nothing.
void queueUnlink(QueuedTask* task) {
    if (!task->queued) return;
    TaskQueue& queue = *task->queue;
    if (task->queuePrevious)
        task->queuePrevious->queueNext = task->queueNext;
    else
        queue.head = task->queueNext;
    if (task->queueNext)
        task->queueNext->queuePrevious = task->queuePrevious;
    else
        queue.tail = task->queuePrevious;
    task->queuePrevious = task->queueNext = nullptr;
    task->queued = false;
}

void queueLink(QueuedTask* task, bool atFront) {
    TaskQueue* queue = task->queue;
    if (!queue) return;
    bool wasEmpty = queue->head == nullptr;
    if (atFront) {
        task->queuePrevious = nullptr;
        task->queueNext = queue->head;
        if (queue->head) queue->head->queuePrevious = task;
        queue->head = task;
        if (!queue->tail) queue->tail = task;
    } else {
        task->queueNext = nullptr;
        task->queuePrevious = queue->tail;
        if (queue->tail) queue->tail->queueNext = task;
        queue->tail = task;
        if (!queue->head) queue->head = task;
    }
    task->queued = true;
    // Notifies on the step from empty to filled, not for further tasks, since runPending keeps
    // taking tasks until none is left.
    if (wasEmpty) queue->notify();
}

// Calls f for every task of the ring, first to last; f may not change the ring.
template <class F>
void forEachInRing(TaskRing& ring, F f) {
    if (!ring.last) return;
    QueuedTask* task = ring.last->ringNext;
    for (;;) {
        QueuedTask* following = task->ringNext;
        bool wasLast = task == ring.last;
        f(task);
        if (wasLast) break;
        task = following;
    }
}
}  // namespace

void lockTaskQueues() { EnterCriticalSection(&taskSection()); }
void unlockTaskQueues() { LeaveCriticalSection(&taskSection()); }

void setUiTaskQueue(TaskQueue* queue) {
    TaskQueueLock hold;
    g_uiQueue = queue;
}

TaskQueue* uiTaskQueue() {
    TaskQueueLock hold;
    return g_uiQueue;
}

TaskQueue::TaskQueue() : consumerThread(GetCurrentThreadId()) {}

void TaskQueue::enqueue(TaskRing& ring, QueuedTask* task, bool atFront) {
    if (!task->queue) task->queue = uiTaskQueue();
    RingLock hold(ring.locked());
    ringInsert(ring, task, atFront);
    if (!ring.local) queueLink(task, atFront);
}

namespace {
// Takes the first task out of the queue and its ring; null when the queue is empty.
QueuedTask* takeHead(TaskQueue& queue) {
    TaskQueueLock hold;
    QueuedTask* task = queue.head;
    if (!task) return nullptr;
    queueUnlink(task);
    // Taken out of its ring as well, so that an owner calling clear() during the run cannot delete
    // the running task.
    if (task->ring) ringRemove(*task->ring, task);
    return task;
}
}  // namespace

void TaskQueue::runPending(TaskQueue& queue) {
    queue.consumerThread = GetCurrentThreadId();
    while (QueuedTask* task = takeHead(queue)) {
        // Destroys the task after its run, also when the run throws, unless it queued itself again.
        struct Finish {
            QueuedTask* task;
            ~Finish() {
                bool relinked;
                {
                    TaskQueueLock hold;
                    // Either link counts: a task put back into a local ring has a ring but is not
                    // queued, and deleting it would leave a dangling pointer in that ring.
                    relinked = task->queued || task->ring;
                }
                if (!relinked) delete task;
            }
        } finish{task};
        task->run();
    }
}

void TaskQueue::dropPending(TaskQueue& queue) {
    while (QueuedTask* task = takeHead(queue)) delete task;
}

void TaskQueue::unlinkAll(TaskRing& ring) {
    RingLock hold(ring.locked());
    forEachInRing(ring, queueUnlink);
}

void TaskQueue::clear(TaskRing& ring) {
    QueuedTask* last;
    {
        // The chain is cut off under the lock and destroyed after its release, because a task's
        // destructor is foreign code that may signal a waiter or queue further tasks.
        RingLock hold(ring.locked());
        forEachInRing(ring, queueUnlink);
        last = ring.last;
        ring.last = nullptr;
    }
    if (!last) return;
    QueuedTask* task = last->ringNext;
    for (;;) {
        QueuedTask* following = task->ringNext;
        bool wasLast = task == last;
        task->ring = nullptr;
        task->ringNext = nullptr;
        delete task;
        if (wasLast) break;
        task = following;
    }
}

void TaskQueue::cancelAll(TaskRing& ring) {
    TaskQueueLock hold;
    // Unlinking first moves a task that is already queued instead of linking it twice. With queue
    // X, A, Y, B and ring A, B, the queue becomes X, Y, B, A and then X, Y, A, B.
    forEachInRing(ring, [](QueuedTask* task) {
        queueUnlink(task);
        queueLink(task, false);
    });
}

// ---- cross-thread calls ----

CrossThreadObserver crossThreadObserver = nullptr;

void CrossThreadRequest::execute() {
    if (crossThreadObserver) crossThreadObserver(this, 0);
    try {
        run();
    } catch (...) {
        if (crossThreadObserver) crossThreadObserver(this, 1);
        throw;
    }
    if (crossThreadObserver) crossThreadObserver(this, 1);
}

CrossThreadTask::~CrossThreadTask() {
    // A set event means run() has not released the waiter. The member `keep` outlives this body,
    // so event and result still exist even when the waiter has left.
    if (event) {
        *result = 0;
        SetEvent(static_cast<HANDLE>(event));
        event = nullptr;
    }
    delete request;
}

void CrossThreadTask::run() {
    // A failing body still releases the waiter, with a failure result.
    u8 done = callGuarded(nullptr, (u8)0, [&]() -> u8 {
        request->execute();
        return 1;
    });
    if (!event) return;
    *result = done;
    // Clearing the field tells the destructor, which runs later, that the waiter is released;
    // otherwise it would replace result 1 with 0, possibly before the waiter reads it.
    HANDLE waiter = static_cast<HANDLE>(event);
    event = nullptr;
    SetEvent(waiter);
}

namespace {
// The waiter's event and result, kept by the task too: a waiter that stops waiting leaves them
// to the task.
struct CallWaiter {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    u8 result = 0;
    CallWaiter() = default;
    CallWaiter(const CallWaiter&) = delete;
    CallWaiter& operator=(const CallWaiter&) = delete;
    ~CallWaiter() {
        if (event) CloseHandle(event);
    }
};
}  // namespace

bool callAndWait(CrossThreadRequest* request, TaskRing& ring, TaskQueue* queue, void* abort) {
    if (!queue) {
        delete request;
        return false;
    }
    if (GetCurrentThreadId() == queue->consumerThread) {
        // Waiting here would wait for ourselves: run it now.
        bool done = callGuarded(nullptr, false, [&] {
            request->execute();
            return true;
        });
        delete request;
        return done;
    }
    std::shared_ptr<CallWaiter> waiter = std::make_shared<CallWaiter>();
    if (!waiter->event) {
        delete request;
        return false;
    }
    CrossThreadTask* task = new CrossThreadTask(request, waiter->event, &waiter->result);
    // After an abort this function returns while the task may still be queued; the shared waiter
    // keeps the event and result alive for the task to write to.
    task->keep = waiter;
    task->queue = queue;
    TaskQueue::enqueue(ring, task);
    // Both set: the first one, the call's own, counts.
    HANDLE events[2] = {waiter->event, static_cast<HANDLE>(abort)};
    if (WaitForMultipleObjects(abort ? 2 : 1, events, FALSE, INFINITE) != WAIT_OBJECT_0) return false;
    return waiter->result != 0;
}

bool callAndWait(CrossThreadRequest* request) { return callAndWait(request, g_callRing, uiTaskQueue()); }

// ---- worker thread objects ----

ThreadObject::ThreadObject() : doneEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

ThreadObject::~ThreadObject() {
    if (doneEvent) CloseHandle(static_cast<HANDLE>(doneEvent));
}

bool ThreadObject::start() {
    {
        // Flags and event are reset before the thread exists. Done later, the reset could wipe out
        // the signal of a job that finishes at once, and waitDone would hang.
        std::lock_guard<std::mutex> hold(lock);
        running = true;
        stop = false;
    }
    ResetEvent(static_cast<HANDLE>(doneEvent));
    uintptr_t thread = _beginthreadex(nullptr, 0, threadObjectMain, this, 0, nullptr);
    if (thread) {
        CloseHandle((HANDLE)thread);
        return true;
    }
    // Signals the event too, so that waitDone returns instead of waiting for a thread that was not
    // created.
    std::lock_guard<std::mutex> hold(lock);
    running = false;
    SetEvent(static_cast<HANDLE>(doneEvent));
    return false;
}

bool ThreadObject::waitDone(u32 milliseconds) {
    return WaitForSingleObject(static_cast<HANDLE>(doneEvent), milliseconds) == WAIT_OBJECT_0;
}

void ThreadObject::requestStop() {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
}

bool ThreadObject::stopRequested() {
    std::lock_guard<std::mutex> hold(lock);
    return stop;
}

bool ThreadObject::isRunning() {
    std::lock_guard<std::mutex> hold(lock);
    return running;
}

unsigned __stdcall threadObjectMain(void* object) {
    WatchedThread watch("a background worker");
    ThreadObject* job = static_cast<ThreadObject*>(object);
    callGuarded(&job->failure, [&] { job->run(); });
    callGuarded(nullptr, [&] {
        bool destroy;
        {
            // deleteOnExit is copied here because an owner woken by SetEvent may destroy the
            // object. The lock is released before the delete, since the mutex is part of the
            // object.
            std::lock_guard<std::mutex> hold(job->lock);
            job->running = false;
            job->stop = false;
            destroy = job->deleteOnExit;
        }
        SetEvent(static_cast<HANDLE>(job->doneEvent));
        if (destroy) delete job;
    });
    return 0;
}
