#include "engine/block_pipeline.h"

#include <windows.h>
#include <xmmintrin.h>

#include <thread>

namespace {
bool g_sequential = false;
}

struct BlockPipeline::Party {
    Party() : event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
    ~Party() {
        if (event) CloseHandle(event);
    }
    HANDLE event;
    std::atomic<bool> asleep{false};
};

void BlockPipeline::setSequential(bool sequential) { g_sequential = sequential; }

BlockPipeline::BlockPipeline(std::vector<i32> stageAfter, u32 slots, u64 blocks)
    : after(std::move(stageAfter)), slotCount(slots ? slots : 1), threaded(blocks > 2),
      done(new std::atomic<u64>[after.size() + 1]) {
    for (size_t s = 0; s <= after.size(); ++s) parties.emplace_back(new Party);
}

BlockPipeline::~BlockPipeline() = default;

bool BlockPipeline::ready(u32 stage, u64 block) const {
    const i32 from = after[stage];
    return (from < 0 ? loaded.load() : done[from].load()) > block;
}

// Every stage that no other takes from has the block.
bool BlockPipeline::finished(u64 block) const {
    for (size_t s = 0; s < after.size(); ++s) {
        bool last = true;
        for (i32 a : after) last = last && a != (i32)s;
        if (last && done[s].load() <= block) return false;
    }
    return true;
}

// Spins a little, then sleeps on the party's event until woken; the stage's block, or the caller's
// (stage ~0u) next block to store, or an end.
void BlockPipeline::wait(Party& party, u32 stage, u64 block) {
    auto can = [&] {
        if (failed.load() || stopping.load()) return true;
        if (stage == ~0u) return finished(block);
        return ready(stage, block) || total.load() <= block;
    };
    for (int spin = 0; spin < 200; ++spin) {
        if (can()) return;
        _mm_pause();
    }
    // Then the processor goes to other threads for a while (no call through the system's server, which
    // a busy machine makes slow); only a long wait sleeps on the event.
    LARGE_INTEGER now, frequency;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    for (const LONGLONG until = now.QuadPart + frequency.QuadPart / 500; now.QuadPart < until;) {
        if (can()) return;
        SwitchToThread();
        QueryPerformanceCounter(&now);
    }
    for (;;) {
        party.asleep.store(true);
        if (can()) break;
        WaitForSingleObject(party.event, 100);
    }
    party.asleep.store(false);
}

void BlockPipeline::wake(Party& party) {
    if (party.asleep.exchange(false)) SetEvent(party.event);
}

// Stage `stage` (-1: the read) has one block more: the stages that take from it, and the caller
// when no stage does.
void BlockPipeline::advanced(i32 stage) {
    bool taken = false;
    for (size_t s = 0; s < after.size(); ++s) {
        if (after[s] != stage) continue;
        taken = true;
        wake(*parties[s]);
    }
    if (!taken) wake(*parties.back());
}

void BlockPipeline::fail(std::exception_ptr e) {
    if (!failed.exchange(true)) failure = e;
    for (auto& p : parties) wake(*p);
}

void BlockPipeline::serve(u32 stage, Work* work, unsigned csr) {
    _mm_setcsr(csr);
    try {
        for (u64 k = 0;; ++k) {
            wait(*parties[stage], stage, k);
            if (failed.load() || stopping.load() || !ready(stage, k)) return;
            work->run(stage, k);
            done[stage].store(k + 1);
            advanced((i32)stage);
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

void BlockPipeline::runAlone(Work& work) {
    for (u64 k = 0; work.load(k); ++k) {
        for (u32 s = 0; s < after.size(); ++s) work.run(s, k);
        if (!work.store(k)) return;
    }
}

void BlockPipeline::run(Work& work) {
    if (g_sequential || !threaded || after.empty() || std::thread::hardware_concurrency() < 2)
        return runAlone(work);
    for (size_t s = 0; s < after.size(); ++s) done[s].store(0);
    loaded.store(0);
    total.store(~0ull);
    stopping.store(false);
    failed.store(false);
    failure = nullptr;
    std::vector<std::thread> threads;
    try {
        const unsigned csr = _mm_getcsr();
        for (u32 s = 0; s < after.size(); ++s) threads.emplace_back(&BlockPipeline::serve, this, s, &work, csr);
    } catch (...) {
        stopping.store(true);
        for (auto& p : parties) wake(*p);
        for (std::thread& t : threads) t.join();
        return runAlone(work);  // no threads to be had: on this one
    }
    try {
        u64 stored = 0;
        bool more = true;
        while (!failed.load()) {
            if (stored < loaded.load() && finished(stored)) {
                if (!work.store(stored)) break;
                ++stored;
                continue;
            }
            if (more && loaded.load() - stored < slotCount) {
                more = work.load(loaded.load());
                if (more) {
                    loaded.fetch_add(1);
                    advanced(-1);
                } else {
                    total.store(loaded.load());
                    for (auto& p : parties) wake(*p);
                }
                continue;
            }
            if (!more && stored == loaded.load()) break;
            wait(*parties.back(), ~0u, stored);
        }
    } catch (...) {
        fail(std::current_exception());
    }
    stopping.store(true);
    for (auto& p : parties) wake(*p);
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}
