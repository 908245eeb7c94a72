/*
 * Checks how tasks travel from a ring into a queue and out through runPending, and how callAndWait
 * blocks a thread until its request has run, been dropped or been aborted. The task classes record
 * what happened in shared places: the log keeps the run order, g_destroyed counts destructions and
 * wrongThread counts runs off the consumer. The thread that runs a test is the consumer, so a
 * worker blocked in callAndWait depends on it to pump the queue, clear the ring or set the abort
 * event. The last test follows a ThreadObject from its start to its end.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/task_queue.h"
#include "tests/support/wait_limit.h"

namespace {

// A queue whose wake-up counts and signals an event the consumer waits on.
class TestQueue : public TaskQueue {
public:
    TestQueue() : wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    ~TestQueue() override { CloseHandle(wake); }
    void notify() override {
        ++notified;
        SetEvent(wake);
    }
    // Walks the links under TaskQueueLock, as other threads may be enqueuing during the count; the
    // number can be out of date once the lock is released.
    u32 pending() {
        TaskQueueLock hold;
        u32 n = 0;
        for (QueuedTask* t = head; t; t = t->queueNext) ++n;
        return n;
    }
    std::atomic<int> notified{0};
    HANDLE wake;
};

// Counts the destructions of LogTask and CountRequest, but not of ThrowingRequest. It is atomic so
// that the count holds whichever thread drops a request.
std::atomic<int> g_destroyed{0};

class LogTask : public QueuedTask {
public:
    LogTask(TaskQueue& target, std::vector<int>& log, int id) : log(log), id(id) { queue = &target; }
    ~LogTask() override { ++g_destroyed; }
    void run() override {
        log.push_back(id);
        if (then) then(*this);
    }
    std::vector<int>& log;
    int id;
    // A plain function pointer, so the lambdas given to it cannot capture; what they need, such as
    // the ring and the repeat count, travels in the task's own fields.
    void (*then)(LogTask&) = nullptr;
    TaskRing* ringToUse = nullptr;
    int repeats = 0;
};

class CountRequest : public CrossThreadRequest {
public:
    CountRequest(int& counter, u32 consumer, std::atomic<int>& wrongThread)
        : counter(counter), consumer(consumer), wrongThread(wrongThread) {}
    ~CountRequest() override { ++g_destroyed; }
    void run() override {
        if (GetCurrentThreadId() != consumer) ++wrongThread;
        ++counter;  // only the consumer touches it
    }
    int& counter;
    u32 consumer;
    std::atomic<int>& wrongThread;
};

// Its exception has to reach the caller as a false from callAndWait, not escape runPending the way
// a LogTask's does.
class ThrowingRequest : public CrossThreadRequest {
public:
    void run() override { throw std::runtime_error("request failed"); }
};

// Runs the queue until `done` holds, waking on notify.
template <class Done>
void consume(TestQueue& queue, Done done) {
    // The signed difference keeps the deadline right when the tick count wraps: with end at 0x10
    // and now at 0xFFFFFFF0 the subtraction gives 32, so 32 ms are left. The limit ends the loop
    // if done never holds.
    for (const DWORD end = GetTickCount() + stuckWaitMs(); !done() && (i32)(end - GetTickCount()) > 0;) {
        // The short timeout matters because done can turn true without a notify, as when a worker
        // raises finished after its last call returned.
        WaitForSingleObject(queue.wake, 5);
        TaskQueue::runPending(queue);
    }
    TaskQueue::runPending(queue);
}

// A queue, a ring and the log of the tasks that ran.
class TaskQueueTest : public testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
    TestQueue queue;
    TaskRing ring;
    std::vector<int> log;
    int counter = 0;  // counted by requests on the consumer thread
    std::atomic<int> wrongThread{0};
};

}  // namespace

TEST_F(TaskQueueTest, RunsInOrderAndNotifiesOnceWhenTurningNonEmpty) {
    TaskQueue::enqueue(ring, new LogTask(queue, log, 1));
    TaskQueue::enqueue(ring, new LogTask(queue, log, 2));
    EXPECT_EQ(queue.notified, 1);
    TaskQueue::enqueue(ring, new LogTask(queue, log, 0), true);  // to the front
    EXPECT_EQ(queue.notified, 1);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(ring.last, nullptr);

    TaskQueue::enqueue(ring, new LogTask(queue, log, 3));
    EXPECT_EQ(queue.notified, 2);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log.back(), 3);
}

TEST_F(TaskQueueTest, TasksQueuedWhileRunningRunInTheSameCall) {
    // One task queues a new one; another queues itself again twice before it is done.
    LogTask* spawner = new LogTask(queue, log, 1);
    spawner->ringToUse = &ring;
    spawner->then = [](LogTask& t) {
        TaskQueue::enqueue(*t.ringToUse, new LogTask(*t.queue, t.log, 10));
    };
    LogTask* repeater = new LogTask(queue, log, 2);
    repeater->ringToUse = &ring;
    // Queuing the running task itself must keep runPending from destroying it. repeats goes 1, 2,
    // 3, and the third run does not queue it again, so only then is it destroyed.
    repeater->then = [](LogTask& t) {
        if (++t.repeats < 3) TaskQueue::enqueue(*t.ringToUse, &t);
    };
    TaskQueue::enqueue(ring, spawner);
    TaskQueue::enqueue(ring, repeater);
    TaskQueue::runPending(queue);
    // The queue goes from [1, 2] to [2, 10] after the spawner, [10, 2] after the repeater's first
    // run, [2] after 10, and [2] once more before the repeater stops.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 10, 2, 2}));
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(ring.last, nullptr);
}

TEST_F(TaskQueueTest, ClearUnlinkAndRequeue) {
    TaskRing& mine = ring;
    TaskRing other;
    TaskQueue::enqueue(mine, new LogTask(queue, log, 1));
    TaskQueue::enqueue(other, new LogTask(queue, log, 2));
    TaskQueue::enqueue(mine, new LogTask(queue, log, 3));

    // Unlinked tasks stay in their ring; requeued ones go to the tail in ring order.
    TaskQueue::unlinkAll(mine);
    EXPECT_EQ(queue.pending(), 1u);
    // Puts 1 and 3 back behind 2 instead of destroying them: pending rises from 1 to 3 and the run
    // order becomes 2, 1, 3.
    TaskQueue::cancelAll(mine);
    EXPECT_EQ(queue.pending(), 3u);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));

    log.clear();
    TaskQueue::enqueue(mine, new LogTask(queue, log, 4));
    TaskQueue::enqueue(other, new LogTask(queue, log, 5));
    TaskQueue::enqueue(mine, new LogTask(queue, log, 6));
    // Drops the destructions of the three tasks that ran above, so the 2 expected below are 4 and
    // 6 alone. Task 5 belongs to the other ring and stays queued.
    g_destroyed = 0;
    TaskQueue::clear(mine);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(mine.last, nullptr);
    EXPECT_EQ(queue.pending(), 1u);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log, (std::vector<int>{5}));

    // A local ring only collects its tasks, without the lock or the queue, until they are requeued.
    TaskRing local;
    local.local = 1;
    int notifiedBefore = queue.notified;
    TaskQueue::enqueue(local, new LogTask(queue, log, 7));
    TaskQueue::enqueue(local, new LogTask(queue, log, 8));
    TaskQueue::enqueue(local, new LogTask(queue, log, 6), true);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.notified, notifiedBefore);
    // The queue is empty at this point, so moving three tasks in is one change to non-empty and
    // gives one notification.
    TaskQueue::requeueAll(local);
    EXPECT_EQ(queue.notified, notifiedBefore + 1);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(local.last, nullptr);

    // A single-thread ring skips the lock but its tasks are queued and run like any other.
    log.clear();
    TaskRing single;
    single.singleThread = 1;
    notifiedBefore = queue.notified;
    TaskQueue::enqueue(single, new LogTask(queue, log, 9));
    TaskQueue::enqueue(single, new LogTask(queue, log, 8), true);
    EXPECT_EQ(queue.pending(), 2u);
    EXPECT_EQ(queue.notified, notifiedBefore + 1);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log, (std::vector<int>{8, 9}));
    EXPECT_EQ(single.last, nullptr);
}

TEST_F(TaskQueueTest, AThrowingTaskIsDestroyedAndTheRestWaits) {
    LogTask* failing = new LogTask(queue, log, 1);
    failing->then = [](LogTask&) { throw std::runtime_error("task failed"); };
    TaskQueue::enqueue(ring, failing);
    TaskQueue::enqueue(ring, new LogTask(queue, log, 2));
    // The exception leaves runPending, yet the failing task is destroyed on the way out and task 2
    // stays queued. Id 1 is logged all the same, because run appends it before calling then.
    EXPECT_THROW(TaskQueue::runPending(queue), std::runtime_error);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(queue.pending(), 1u);
    TaskQueue::runPending(queue);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

TEST_F(TaskQueueTest, ManyWorkersWaitForTheConsumer) {
    std::atomic<int> failed{0}, finished{0};
    const int workers = 6, calls = 50;
    u32 consumer = GetCurrentThreadId();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < calls; ++i)
                if (!callAndWait(new CountRequest(counter, consumer, wrongThread), ring, &queue)) ++failed;
            ++finished;
        });
    // Waits for finished, not for the counter: the counter reaches 300 inside the last run, before
    // that request's caller has returned.
    consume(queue, [&] { return finished == workers; });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, workers * calls);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(g_destroyed, workers * calls);
    EXPECT_EQ(ring.last, nullptr);
}

TEST_F(TaskQueueTest, WaitersAreReleasedWhenTasksNeverRun) {
    std::atomic<int> released{0}, answeredTrue{0};
    const int workers = 4;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            if (callAndWait(new CountRequest(counter, 0, wrongThread), ring, &queue)) ++answeredTrue;
            ++released;
        });
    // All four requests must be queued before the ring is cleared; one that arrived later would
    // have nobody to run or drop it, and its join would hang.
    pollUntil([&] { return queue.pending() >= (u32)workers; });
    ASSERT_EQ(queue.pending(), (u32)workers);
    EXPECT_EQ(released, 0);
    TaskQueue::clear(ring);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(released, workers);
    EXPECT_EQ(answeredTrue, 0);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(g_destroyed, workers);  // the requests too
    EXPECT_TRUE(queue.empty());
}

// A set abort event ends a caller's wait at once with false; the request it left behind runs later
// or is dropped with the ring. An abort event that stays clear changes nothing.
TEST_F(TaskQueueTest, AnAbortEndsTheWaitAndLeavesTheRequestBehind) {
    HANDLE abort = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const u32 consumer = GetCurrentThreadId();
    for (bool runLater : {true, false}) {
        SCOPED_TRACE(runLater ? "run later" : "dropped");
        ResetEvent(abort);
        g_destroyed = 0;
        counter = 0;
        std::atomic<int> answer{-1};
        std::thread caller([&] {
            answer = callAndWait(new CountRequest(counter, consumer, wrongThread), ring, &queue, abort) ? 1 : 0;
        });
        pollUntil([&] { return queue.pending() != 0; });
        ASSERT_EQ(1u, queue.pending());
        EXPECT_EQ(-1, answer.load());
        SetEvent(abort);
        // The join comes before the queue is touched, which shows that the abort alone ended the
        // wait. The request still refers to counter and wrongThread, which are fixture members and
        // so outlast the caller thread.
        caller.join();
        EXPECT_EQ(0, answer.load());
        if (runLater)
            TaskQueue::runPending(queue);
        else
            TaskQueue::clear(ring);
        EXPECT_EQ(runLater ? 1 : 0, counter);
        EXPECT_EQ(1, g_destroyed.load());
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(nullptr, ring.last);
    }
    ResetEvent(abort);
    std::atomic<int> answer{-1};
    std::thread caller([&] {
        answer = callAndWait(new CountRequest(counter, consumer, wrongThread), ring, &queue, abort) ? 1 : 0;
    });
    consume(queue, [&] { return answer != -1; });
    caller.join();
    EXPECT_EQ(1, answer.load());
    EXPECT_EQ(1, counter);
    EXPECT_EQ(0, wrongThread.load());
    CloseHandle(abort);
}

TEST_F(TaskQueueTest, FailingCallsAndSpecialCallers) {
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = callAndWait(new ThrowingRequest, ring, &queue) ? 1 : 0; });
    consume(queue, [&] { return answer != -1; });
    worker.join();
    EXPECT_EQ(answer, 0);  // released, with a failure

    // On the consumer's own thread the request runs at once; without a queue nothing runs.
    g_destroyed = 0;
    EXPECT_TRUE(callAndWait(new CountRequest(counter, GetCurrentThreadId(), wrongThread), ring, &queue));
    EXPECT_FALSE(callAndWait(new ThrowingRequest, ring, &queue));
    EXPECT_FALSE(callAndWait(new CountRequest(counter, 0, wrongThread), ring, nullptr));
    EXPECT_EQ(counter, 1);
    // These are the two CountRequests: one ran, the other was dropped for want of a queue.
    // ThrowingRequest does not add to the count.
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_TRUE(queue.empty());

    // The observer hears of every executed request before and after its run.
    static std::vector<u32> flags;
    flags.clear();
    crossThreadObserver = [](CrossThreadRequest*, u32 flag) { flags.push_back(flag); };
    EXPECT_TRUE(callAndWait(new CountRequest(counter, GetCurrentThreadId(), wrongThread), ring, &queue));
    EXPECT_FALSE(callAndWait(new ThrowingRequest, ring, &queue));
    crossThreadObserver = nullptr;
    EXPECT_EQ(flags, (std::vector<u32>{0, 1, 0, 1}));
}

namespace {
class TestThread : public ThreadObject {
public:
    explicit TestThread(bool fail, HANDLE destroyed = nullptr) : fail(fail), destroyed(destroyed) {}
    ~TestThread() override {
        if (destroyed) SetEvent(destroyed);
    }
    void run() override {
        ranOn = GetCurrentThreadId();
        if (fail) throw std::runtime_error("worker failed");
    }
    bool fail;
    HANDLE destroyed;
    std::atomic<u32> ranOn{0};
};
}  // namespace

TEST(ThreadObject, RunsClearsFlagsAndSignalsDone) {
    for (bool fail : {false, true}) {
        TestThread job(fail);
        ASSERT_TRUE(job.start());
        // The job lives on the stack, so its thread must be done before it goes out of scope at
        // the end of the pass.
        ASSERT_TRUE(job.waitDone(stuckWaitMs())) << fail;
        EXPECT_NE(job.ranOn.load(), 0u);
        EXPECT_NE(job.ranOn.load(), (u32)GetCurrentThreadId());
        EXPECT_FALSE(job.isRunning());
        EXPECT_FALSE(job.stopRequested());
        EXPECT_EQ(job.failure.holds(), fail);
    }

    // A self-deleting object is gone after its run, even when the run threw.
    HANDLE destroyed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    TestThread* job = new TestThread(true, destroyed);
    // Set before start, because the thread may finish at once. After start the object can vanish
    // at any time, so from there on only the event, signalled from its destructor, is used.
    job->deleteOnExit = true;
    ASSERT_TRUE(job->start());
    EXPECT_EQ(WaitForSingleObject(destroyed, stuckWaitMs()), WAIT_OBJECT_0);
    CloseHandle(destroyed);
}
