/*
 * Runs jobs on a test placer, at once or on a worker thread, and checks which steps run, on which
 * thread and who deletes the job. TestPlacer's overrides log the steps and can block, throw or
 * wait for a stop, while CountedJob sets a flag outside itself when it is destroyed. Background
 * tests wait for that flag by pumping messages, since the end steps run on the interface thread
 * and a blocked test thread would hold them back. A few short tests cover the lookup by kind, the
 * caption and the saved state.
 */
#include "gui/frame/placer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/exceptions.h"
#include "core/paths.h"
#include "core/progress.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/error_boxes.h"
#include "tests/gui/thrown_failures.h"
#include "tests/support/wait_limit.h"

namespace {

enum : u32 { EditorKind = 1, AnalyzerKind = 2 };

// Scriptable placer: each test sets the fields before it starts a job. The perform step may run on
// a worker, so it leaves the plain string steps alone and reports only through the atomics
// performThread and performEnded.
class TestPlacer : public GPlacer {
public:
    explicit TestPlacer(u32 kind) : GPlacer(nullptr), kind(kind) {}
    // This body runs before the GPlacer destructor, so a worker parked on the event in performJob
    // is let go before the base class waits for it. A test that closes the event itself must set
    // release to null first, or a closed handle would be signalled here.
    ~TestPlacer() override {
        if (release) SetEvent(release);
    }

    const char* firstCaption() override { return first; }
    const char* secondCaption() override { return second; }
    u32 windowKind() override { return kind; }
    bool isModified() override { return modified; }
    // Block 1 is left unwritten on purpose for the state test, which expects an empty block to
    // keep its place between the two others.
    void saveStateBlocks(GBag* blocks) override {
        bagWriteU8(blocks[0], 7);
        bagWriteU32(blocks[2], 0x01020304);
    }

    void prepareJob(PlacerJob*) override {
        steps += "prepare;";
        prepareThread = GetCurrentThreadId();
        if (prepareThrows) prepareThrower();
    }
    // The thread id is stored first, so a test can spin on performThread to learn that the step
    // has begun. performEnded is set before the throw, so it also becomes true for a step that
    // fails by throwing.
    bool performJob(PlacerJob* job) override {
        performThread = GetCurrentThreadId();
        // The wait has a limit, so an event that is never set delays the test instead of hanging
        // it.
        if (release) WaitForSingleObject(release, stuckWaitMs());
        if (untilStopped) pollUntil([&] { return job->stopRequested.load(); });
        performEnded = true;
        if (throws) thrower();
        return answer;
    }
    // The step is logged before the throw, so a failing end step still leaves "after;" in the log.
    void afterJob(PlacerJob*) override {
        steps += "after;";
        if (afterThrower) afterThrower();
    }
    void jobFailed(PlacerJob*) override { steps += "failed;"; }
    void jobSucceeded(PlacerJob*) override { steps += "succeeded;"; }

    u32 kind;
    const char* first = nullptr;
    const char* second = nullptr;
    bool modified = false;
    bool answer = true;
    bool throws = false;
    void (*thrower)() = [] { throw GException(); };  // what the perform step throws
    bool prepareThrows = false;
    void (*prepareThrower)() = [] { throw GException(); };
    void (*afterThrower)() = nullptr;  // what the end step throws, if anything
    HANDLE release = nullptr;  // the perform step waits for it
    bool untilStopped = false;  // the perform step runs until the job is asked to stop
    std::atomic<bool> performEnded{false};
    std::string steps;
    DWORD prepareThread = 0;
    std::atomic<DWORD> performThread{0};
};

// A job that is its own sink. Its destructor writes through deleted, so that flag must outlive the
// job. start packs its arguments into one number: 3 and 4 give 3 * 10 + 4 = 34, while swapped
// arguments would give 43.
struct CountedJob : PlacerJob, PlacerJobSink {
    explicit CountedJob(bool* deleted) : deleted(deleted) {
        sink = this;
        a = 3;
        b = 4;
    }
    ~CountedJob() override { *deleted = true; }
    void start(i32 first, i32 second) override { started = first * 10 + second; }
    void end() override { ended = true; }

    bool* deleted;
    i32 started = 0;
    bool ended = false;
};

}  // namespace

TEST(Placer, TheLastActivatedIdlePlacerOfAKindIsFound) {
    TestApplication app;
    TestPlacer editorA(EditorKind), editorB(EditorKind), analyzer(AnalyzerKind);
    editorA.markActivated();
    editorB.markActivated();
    analyzer.markActivated();
    // The analyzer was activated last of the three, yet the search for an editor must pass over it
    // and return editorB.
    EXPECT_EQ(&editorB, findRecentPlacer(EditorKind));
    EXPECT_EQ(&analyzer, findRecentPlacer(AnalyzerKind));
    EXPECT_EQ(nullptr, findRecentPlacer(99));

    // While the last one runs a background job, the other one is found.
    editorB.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool deleted = false;
    CountedJob* job = new CountedJob(&deleted);
    ASSERT_TRUE(editorB.runJobInBackground(job));
    EXPECT_TRUE(editorB.busy());
    EXPECT_EQ(&editorA, findRecentPlacer(EditorKind));
    SetEvent(editorB.release);
    // The job's deletion is the sign that its end steps are over. They are queued to this thread,
    // so a plain wait without pumping would never see it.
    ASSERT_TRUE(pumpUntil([&] { return deleted; }));
    EXPECT_FALSE(editorB.busy());
    EXPECT_EQ(&editorB, findRecentPlacer(EditorKind));
    CloseHandle(editorB.release);
    // Keeps the destructor of editorB from signalling the handle just closed.
    editorB.release = nullptr;
}

// The second text goes before the first, joined by a colon, and the star comes last. With no texts
// at all a modified placer still gets the star, directly after the product name.
TEST(Placer, CaptionFromProductNameTextsAndModifiedMark) {
    GString product = productName();
    struct Case {
        const char* first;
        const char* second;
        bool modified;
        std::string tail;
    } cases[] = {
        {nullptr, nullptr, false, ""},
        {"song.wav", nullptr, false, " - song.wav"},
        {nullptr, "Editor", false, " - Editor"},
        {"song.wav", "Editor", false, " - Editor: song.wav"},
        {"song.wav", "Editor", true, " - Editor: song.wav*"},
        {nullptr, nullptr, true, "*"},
    };
    for (const Case& c : cases) {
        TestPlacer placer(EditorKind);
        placer.first = c.first;
        placer.second = c.second;
        placer.modified = c.modified;
        EXPECT_EQ(std::string(product.c_str()) + c.tail, placer.caption().c_str());
    }
}

TEST(Placer, SaveStateWritesThreeLengthPrefixedBlocks) {
    TestPlacer placer(EditorKind);
    GBag bag;
    placer.saveState(bag);
    // Each block is a 4-byte little-endian length and then its bytes: length 1 and the 7, length
    // 0, then length 4 and 0x01020304 with its low byte first. That makes 5 + 4 + 8 = 17 bytes.
    const u8 expected[] = {1, 0, 0, 0, 7, 0, 0, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1};
    ASSERT_EQ(sizeof expected, bag.size);
    EXPECT_EQ(0, memcmp(expected, bag.data, bag.size));
}

TEST(Placer, AJobRunNowRunsItsStepsInOrderOnThisThread) {
    TestPlacer placer(EditorKind);
    bool deleted = false;
    CountedJob job(&deleted);
    EXPECT_TRUE(placer.runJobNow(&job));
    // Neither "succeeded;" nor "failed;" is logged here: a job run at once tells its outcome
    // through the return value and job.result, and those two steps belong to background jobs.
    EXPECT_EQ("prepare;after;", placer.steps);
    EXPECT_EQ(&placer, job.placer);
    EXPECT_EQ(1, job.result);
    EXPECT_EQ(34, job.started);
    EXPECT_EQ(GetCurrentThreadId(), placer.performThread);
    EXPECT_FALSE(placer.busy());
    EXPECT_EQ(nullptr, placer.job);
    // The job lives on the stack, so runJobNow must leave it to the caller. A background job is
    // allocated with new and deleted for the caller.
    EXPECT_FALSE(deleted);
}

TEST(Placer, AJobRunNowThatThrowsEndsItsSink) {
    // One round throws in the prepare step, the other in the perform step. In both the exception
    // reaches the caller, but only after the sink's end has been called and the placer has let go
    // of the job.
    for (bool inPrepare : {true, false}) {
        TestPlacer placer(EditorKind);
        placer.prepareThrows = inPrepare;
        placer.throws = !inPrepare;
        bool deleted = false;
        CountedJob job(&deleted);
        EXPECT_THROW(placer.runJobNow(&job), GException);
        EXPECT_TRUE(job.ended) << inPrepare;
        EXPECT_FALSE(placer.busy());
        EXPECT_EQ(nullptr, placer.job);
    }
}

// A background job prepares on the interface thread, performs on a worker and ends on the
// interface thread. Whatever its prepare, perform or end step throws, the job ends as failed (no
// success step), the call and the loop go on, and a box says why.
TEST(Placer, ABackgroundJobPerformsOnAWorkerAndAThrowingStepFailsIt) {
    TestApplication app;
    enum Where { Nowhere, Prepare, Perform, End };
    struct Case {
        std::string name;
        Where where;
        bool answer;
        void (*thrower)();
        std::string steps;
        std::vector<std::string> boxes;
    };
    std::vector<Case> cases = {{"succeeds", Nowhere, true, nullptr, "prepare;after;succeeded;", {}},
                               {"fails", Nowhere, false, nullptr, "prepare;after;failed;", {}}};
    // Crosses the three throwing places with each kind of failure. A throwing prepare step leaves
    // out "after;" because nothing was performed, while a throwing end step reads like a failed
    // perform step, since it logs itself before it throws.
    for (const auto& [where, name, steps] : {std::make_tuple(Prepare, "prepare", "prepare;failed;"),
                                             std::make_tuple(Perform, "perform", "prepare;after;failed;"),
                                             std::make_tuple(End, "end", "prepare;after;failed;")})
        for (const ThrownFailure& f : thrownFailures())
            cases.push_back({std::string(name) + " throws " + f.name, where, true, f.thrower, steps, f.boxes});
    ErrorBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder serves all cases, so texts of the case before must not count for this one.
        boxes.texts().clear();
        TestPlacer placer(EditorKind);
        placer.answer = c.answer;
        if (c.where == Prepare) {
            placer.prepareThrows = true;
            placer.prepareThrower = c.thrower;
        } else if (c.where == Perform) {
            placer.throws = true;
            placer.thrower = c.thrower;
        } else if (c.where == End) {
            placer.afterThrower = c.thrower;
        }
        bool deleted = false;
        CountedJob* job = new CountedJob(&deleted);
        bool started = false;
        EXPECT_NO_THROW(started = placer.runJobInBackground(job));
        EXPECT_EQ(c.where != Prepare, started);
        // When the prepare step throws, the job is already deleted on return, so it may be read
        // only if it started. A started job lives at least until this thread pumps its end.
        if (started) { EXPECT_EQ(34, job->started); }
        EXPECT_NO_THROW(EXPECT_TRUE(pumpUntil([&] { return deleted; })));
        EXPECT_EQ(c.steps, placer.steps);
        EXPECT_EQ(c.boxes, boxes.texts());
        EXPECT_FALSE(placer.busy());
        EXPECT_EQ(nullptr, placer.job);
        EXPECT_EQ(GetCurrentThreadId(), placer.prepareThread);
        // Without a perform step performThread stays 0, which differs from every thread id, so the
        // check would prove nothing for a job that did not start.
        if (started) { EXPECT_NE(GetCurrentThreadId(), placer.performThread.load()); }
    }
}

TEST(Placer, DestroyingAPlacerWhileItsJobRunsWaitsForTheWorker) {
    TestApplication app;
    bool deleted = false;
    std::string steps;
    {
        TestPlacer placer(EditorKind);
        placer.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The flag is declared outside the inner block because the job's destructor writes it
        // while the placer is being destroyed, and it is read after that.
        ASSERT_TRUE(placer.runJobInBackground(new CountedJob(&deleted)));
        while (!placer.performThread) Sleep(0);
        // The destructor releases the worker, which still uses the placer until it ends.
    }
    EXPECT_TRUE(deleted);
    // Nothing of the destroyed placer runs later.
    pumpUntil([] { return false; }, 50);
}

// A job ended before its page goes, abandoned or dropped: the stop reaches its flag and its
// progress, the worker has ended on return, and the end steps run here as failed or not at all.
TEST(Placer, AnEndedJobIsStoppedThroughItsProgressToo) {
    TestApplication app;
    for (bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "abandoned");
        TestPlacer placer(EditorKind);
        placer.untilStopped = true;
        JobProgress progress;
        bool deleted = false;
        CountedJob* job = new CountedJob(&deleted);
        // The job only borrows this pointer, so progress is declared before the job starts and
        // outlives it.
        job->stopProgress = &progress;
        ASSERT_TRUE(placer.runJobInBackground(job));
        if (dropped)
            placer.dropJob();
        else
            placer.abandonJob();
        // Nothing has been pumped since the call, so a true flag here shows that dropJob or
        // abandonJob itself waited for the worker.
        EXPECT_TRUE(placer.performEnded);
        EXPECT_TRUE(progress.isCancelled());
        EXPECT_TRUE(deleted);
        EXPECT_EQ(nullptr, placer.job);
        EXPECT_FALSE(placer.busy());
        // Dropping skips the end steps altogether, while abandoning runs them at once on this
        // thread as a failure.
        const char* steps = dropped ? "prepare;" : "prepare;after;failed;";
        EXPECT_EQ(steps, placer.steps);
        // Its queued end does not come later.
        pumpUntil([] { return false; }, 50);
        EXPECT_EQ(steps, placer.steps);
    }
}

TEST(Placer, AThrowingPrepareStepEndsTheJobAndThePlacerCanGo) {
    TestApplication app;
    TestPlacer* placer = new TestPlacer(EditorKind);
    placer->prepareThrows = true;
    bool deleted = false;
    CountedJob* job = new CountedJob(&deleted);
    EXPECT_FALSE(placer->runJobInBackground(job));
    EXPECT_TRUE(deleted);
    EXPECT_EQ("prepare;failed;", placer->steps);
    EXPECT_FALSE(placer->busy());
    EXPECT_EQ(nullptr, placer->job);
    // Its end waits for no worker.
    HANDLE gone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The placer is deleted on a second thread, so a destructor that waits forever for a worker
    // that never started shows up as a failed check instead of hanging the whole run.
    std::thread closing([placer, gone] {
        delete placer;
        SetEvent(gone);
    });
    bool ended = WaitForSingleObject(gone, stuckWaitMs()) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended);
    // A std::thread destroyed while still joinable ends the process, and joining a stuck one would
    // block, so it is joined only after it has signalled.
    if (ended) closing.join();
    else closing.detach();
    CloseHandle(gone);
}

TEST(Placer, ASecondJobIsRefusedWhileOneIsCurrent) {
    TestApplication app;
    TestPlacer placer(EditorKind);
    placer.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    bool firstDeleted = false, secondDeleted = false, nowDeleted = false;
    CountedJob* first = new CountedJob(&firstDeleted);
    ASSERT_TRUE(placer.runJobInBackground(first));
    // Ownership passes even on refusal: runJobInBackground deletes the job it turns down before it
    // returns. runJobNow below leaves its refused job to the caller, with its sink never started.
    EXPECT_FALSE(placer.runJobInBackground(new CountedJob(&secondDeleted)));
    EXPECT_TRUE(secondDeleted);
    CountedJob now(&nowDeleted);
    EXPECT_FALSE(placer.runJobNow(&now));
    EXPECT_EQ(0, now.started);
    EXPECT_EQ(first, placer.job);
    SetEvent(placer.release);
    EXPECT_TRUE(pumpUntil([&] { return firstDeleted; }));
    // One set of steps for three attempts: the refused jobs did not even reach the prepare step.
    EXPECT_EQ("prepare;after;succeeded;", placer.steps);
    CloseHandle(placer.release);
    placer.release = nullptr;
}

// A job abandoned while its step runs, after its step ended, or after its step threw: it is asked
// to stop, waited for and ends as failed at once; its queued end runs nothing later, and the
// placer takes the next job.
TEST(Placer, AnAbandonedJobEndsAsFailedAndItsResultIsDropped) {
    TestApplication app;
    struct Case {
        const char* name;
        bool untilStopped, throws;
    } cases[] = {{"running", true, false}, {"done", false, false}, {"thrown", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlacer placer(EditorKind);
        placer.untilStopped = c.untilStopped;
        placer.throws = c.throws;
        bool deleted = false;
        ASSERT_TRUE(placer.runJobInBackground(new CountedJob(&deleted)));
        // The running case waits only until the step has begun, as it ends no sooner than the
        // stop. The others wait until the step is over; its queued end is still pending then,
        // because this thread has not pumped.
        if (c.untilStopped) {
            while (!placer.performThread) Sleep(0);
        } else {
            while (!placer.performEnded) Sleep(0);
        }
        placer.abandonJob();
        EXPECT_TRUE(deleted);
        EXPECT_TRUE(placer.performEnded);
        EXPECT_EQ("prepare;after;failed;", placer.steps);
        EXPECT_FALSE(placer.busy());
        EXPECT_EQ(nullptr, placer.job);
        EXPECT_NO_THROW(pumpUntil([] { return false; }, 50));
        EXPECT_EQ("prepare;after;failed;", placer.steps);

        // The worker of the abandoned job has ended, so the fields can be changed for the next
        // one. That job needs a flag of its own, as deleted is already true.
        placer.untilStopped = placer.throws = false;
        placer.steps.clear();
        bool next = false;
        ASSERT_TRUE(placer.runJobInBackground(new CountedJob(&next)));
        EXPECT_TRUE(pumpUntil([&] { return next; }));
        EXPECT_EQ("prepare;after;succeeded;", placer.steps);
    }
}
