#pragma once
// Where the time of an operation goes, for measurements: each kind of work adds the time it took on
// whatever thread ran it. Nothing is timed unless a measurement sets stageClock (it owns the clock).
#include <atomic>

#include "core/types.h"

enum class StageWork : u32 {
    vocoderStep,    // the vocoder over a range, from start to end
    resampleStep,   // the resampler over a range, from start to end
    analysis,       // frames transformed, their phases and true bins
    phaseSums,      // the phase sums, frame after frame
    synthesis,      // spectra at the phases, transformed back
    overlap,        // the frames' outputs added up
    lanes,          // all of these for one track's frames on one thread
    interpolation,  // the resampler's cubics
    filtering,      // the recursive filters' blocks
    reading,        // page walks: frames out of the store
    writing,        // page walks: frames into the store
    kinds
};

struct StageClock {
    std::atomic<i64> ticks[(u32)StageWork::kinds] = {};
    f64 seconds(StageWork w) const;
    void clear();
};
extern StageClock* stageClock;

// Adds the time from its making to its end to the work's count, when a clock is set.
class StageTimer {
public:
    explicit StageTimer(StageWork work);
    ~StageTimer();
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

private:
    StageWork work;
    i64 start;
};
