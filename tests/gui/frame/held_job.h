#pragma once
// Holds jobs on their threads at their progress reports (the progress seam) for the holder's life:
// those of one progress line or of all, once a report reaches a count, until released, until a stop
// is asked of the job when so made, and a stuck wait at most: a test that never lets go fails
// instead of holding the program. The holder owns nothing; one lives at a time.
#include <gtest/gtest.h>

#include <atomic>

#include "gui/frame/progress_state.h"
#include "tests/support/wait_limit.h"

class HeldJob {
public:
    enum Release { OnRelease, OnStop };
    // line: the progress line whose job is held (null: every job); from: the count a report must
    // have reached to be held.
    explicit HeldJob(ProgressState* line = nullptr, u64 from = 0, Release until = OnRelease) {
        watched = line;
        limit = from;
        stopReleases = until == OnStop;
        released = false;
        held = false;
        tooLong = false;
        progressReportHook = hold;
    }
    ~HeldJob() {
        release();
        progressReportHook = nullptr;
        EXPECT_FALSE(tooLong) << "a job held past its time";
    }
    HeldJob(const HeldJob&) = delete;
    HeldJob& operator=(const HeldJob&) = delete;
    void release() { released = true; }
    // Whether a job has been held (it waits now unless released).
    static bool reached() { return held; }

private:
    static void hold(ProgressState* state) {
        if (released || (watched && state != watched) || state->current < limit) return;
        held = true;
        if (!pollUntil([state] { return released || (stopReleases && state->stopRequested()); })) {
            tooLong = true;
            released = true;
        }
    }
    static inline ProgressState* watched = nullptr;
    static inline u64 limit = 0;
    static inline bool stopReleases = false;
    static inline std::atomic<bool> released{false}, held{false}, tooLong{false};
};
