/*
 * Sums performance-counter ticks per kind of work in atomics, so timers on several threads can add
 * to one clock; the division by the counter's frequency waits until seconds() reads a total.
 */
#include "engine/stage_clock.h"

#include <windows.h>

StageClock* stageClock = nullptr;

namespace {
i64 now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}
}  // namespace

f64 StageClock::seconds(StageWork w) const {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (f64)ticks[(u32)w].load() / (f64)frequency.QuadPart;
}

void StageClock::clear() {
    for (std::atomic<i64>& t : ticks) t.store(0);
}

StageTimer::StageTimer(StageWork work) : work(work), start(stageClock ? now() : 0) {}

StageTimer::~StageTimer() {
    if (stageClock && start) stageClock->ticks[(u32)work].fetch_add(now() - start);
}
