/*
 * Splits numbered lanes of work over the calling thread and a set of helpers that sleep between
 * rounds. Each run publishes the body, the lane count and a new round number under the lock, wakes
 * the helpers, works its own share and waits until the busy count is zero. Lanes are dealt by
 * stride, so no queue is needed.
 */
#include "engine/lane_threads.h"

#include <algorithm>
#include <cstring>

#include "core/processor_fault.h"

LaneThreads::LaneThreads(u32 lanes) {
    const u32 cores = std::thread::hardware_concurrency();
    // A reported core count of 0 (unknown) starts no helpers, and run then does every lane itself.
    u32 wanted = lanes < cores ? lanes : cores;
    for (u32 t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(&LaneThreads::serve, this, t);
        } catch (...) {
            break;  // fewer threads: the lanes of the missing ones go to this one
        }
    }
}

LaneThreads::~LaneThreads() {
    {
        std::lock_guard<std::mutex> hold(lock);
        ending = true;
    }
    started.notify_all();
    for (std::thread& t : helpers) t.join();
}

void LaneThreads::lanesOf(u32 thread) {
    // With 3 threads and 8 lanes, thread 1 takes lanes 1, 4 and 7.
    for (u32 i = thread; i < count; i += threads()) (*work)(i);
}

void LaneThreads::run(u32 lanes, const std::function<void(u32)>& body) {
    if (helpers.empty()) {
        for (u32 i = 0; i < lanes; ++i) body(i);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        work = &body;
        count = lanes;
        busy = (u32)helpers.size();
        failure = nullptr;
        ++round;
    }
    started.notify_all();
    std::exception_ptr own;
    // An exception here must wait: helpers still use body and count until busy is 0.
    try {
        lanesOf(0);
    } catch (...) {
        own = std::current_exception();
    }
    std::unique_lock<std::mutex> hold(lock);
    finished.wait(hold, [this] { return busy == 0; });
    // The caller's own exception wins over a helper's.
    if (own) std::rethrow_exception(own);
    if (failure) std::rethrow_exception(failure);
}

// A helper's routine: nothing may leave it, so a body's exception goes to the caller of run.
void LaneThreads::serve(u32 index) {
    WatchedThread watch("an operation's helper thread");
    u64 seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            // Comparing rounds ignores spurious wakes and catches a round announced before this
            // wait began.
            started.wait(hold, [&] { return ending || round != seen; });
            if (ending) return;
            seen = round;
        }
        std::exception_ptr caught;
        try {
            lanesOf(index);
        } catch (...) {
            caught = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(lock);
        if (caught && !failure) failure = caught;
        if (--busy == 0) finished.notify_one();
    }
}

void zeroOnThreads(void* p, size_t bytes) {
    const u32 parts = 4;
    if (bytes < ((size_t)8 << 20)) {
        memset(p, 0, bytes);
        return;
    }
    const size_t span = (bytes / parts + 4095) & ~(size_t)4095;
    // The temporary lives to the end of the statement, so its helpers are joined before returning.
    LaneThreads(parts).run(parts, [&](u32 part) {
        const size_t from = std::min(bytes, part * span), to = std::min(bytes, from + span);
        memset(static_cast<char*>(p) + from, 0, to - from);
    });
}
