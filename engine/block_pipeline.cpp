/*
 * Runs blocks through a graph of stages on several threads. The calling thread alone loads and
 * stores blocks, in order, and helps with stages when it has neither to do; helpers only run
 * stages. Progress is kept in atomic counters: a stage may take a block once its predecessors have
 * finished it, and each step advances an epoch that wakes waiting threads. With few blocks, one
 * processor or no threads to be had, everything runs in turn on the caller.
 */
#include "engine/block_pipeline.h"

#include <windows.h>
#include <xmmintrin.h>

#include <algorithm>
#include <thread>

#include "core/processor_fault.h"

namespace {
bool g_sequential = false;

// Waits on a value's address, without the system's server, where the system has it (Windows 8 on;
// else a short sleep).
typedef BOOL(WINAPI* WaitOnAddressCall)(volatile void*, void*, SIZE_T, DWORD);
typedef void(WINAPI* WakeByAddressCall)(void*);
struct AddressWaits {
    AddressWaits() {
        if (HMODULE base = GetModuleHandleA("kernelbase.dll")) {
            wait = (WaitOnAddressCall)(void*)GetProcAddress(base, "WaitOnAddress");
            wake = (WakeByAddressCall)(void*)GetProcAddress(base, "WakeByAddressAll");
        }
        // Waiting without a way to be woken would always last the full timeout, so both calls are
        // used or neither.
        if (!wake) wait = nullptr;
    }
    WaitOnAddressCall wait = nullptr;
    WakeByAddressCall wake = nullptr;
};
const AddressWaits& addressWaits() {
    static const AddressWaits calls;
    return calls;
}
}  // namespace

struct BlockPipeline::Stage {
    std::atomic<u64> done{0};      // blocks it has finished
    std::atomic<bool> taken{false};  // a thread runs it
};

void BlockPipeline::setSequential(bool sequential) { g_sequential = sequential; }

BlockPipeline::BlockPipeline(std::vector<std::vector<i32>> stageAfter, u32 slots, u64 blocks)
    : after(std::move(stageAfter)), last(after.size(), true), slotCount(slots ? slots : 1), threaded(blocks > 2),
      stages(new Stage[after.size()]) {
    for (const std::vector<i32>& from : after)
        for (i32 a : from) last[(size_t)a] = false;
}

BlockPipeline::~BlockPipeline() = default;

// done counts finished blocks, so a predecessor at 3 has finished blocks 0 to 2: block 2 is ready,
// block 3 is not.
bool BlockPipeline::ready(u32 stage, u64 block) const {
    if (block >= total.load()) return false;
    if (after[stage].empty()) return loaded.load() > block;
    for (i32 a : after[stage])
        if (stages[a].done.load() <= block) return false;
    return true;
}

// Every stage that no other takes from has the block.
bool BlockPipeline::finished(u64 block) const {
    for (size_t s = 0; s < after.size(); ++s)
        if (last[s] && stages[s].done.load() <= block) return false;
    return true;
}

// Runs at most one block of one stage. The taken flag keeps a stage on one thread at a time and
// its blocks in order, while different stages overlap.
bool BlockPipeline::runSome(Work& work) {
    const u32 count = (u32)after.size(), from = cursor.load() % count;
    for (u32 i = 0; i < count; ++i) {
        const u32 s = (from + i) % count;
        Stage& stage = stages[s];
        if (stage.taken.load() || !ready(s, stage.done.load()) || stage.taken.exchange(true)) continue;
        // Read again now that the stage is held, since another thread may have finished a block
        // between the first test and the exchange.
        const u64 k = stage.done.load();
        if (ready(s, k)) {
            work.run(s, k);
            stage.done.store(k + 1);
        }
        stage.taken.store(false);
        // The next search starts at the following stage, so early stages do not crowd out later
        // ones.
        cursor.store(s + 1);
        moved();
        return true;
    }
    return false;
}

void BlockPipeline::moved() {
    // The epoch advances before sleepers is read, while idle counts itself before it checks the
    // epoch again. Either the sleeper sees the change or this thread sees the sleeper.
    epoch.fetch_add(1);
    if (sleepers.load() && addressWaits().wake) addressWaits().wake(&epoch);
}

template <class Can>
void BlockPipeline::idle(Can can) {
    const u32 seen = epoch.load();
    for (int spin = 0; spin < 100; ++spin) {
        if (can() || epoch.load() != seen) return;
        _mm_pause();
    }
    // The processor goes to other threads for a while, then the thread sleeps.
    for (int round = 0; round < 20; ++round) {
        if (can() || epoch.load() != seen) return;
        SwitchToThread();
    }
    sleepers.fetch_add(1);
    if (!can() && epoch.load() == seen) {
        u32 expected = seen;
        // The wait ends after 50 ms at the latest, and the caller then looks for work again.
        if (addressWaits().wait) addressWaits().wait(&epoch, &expected, sizeof expected, 50);
        else Sleep(1);
    }
    sleepers.fetch_sub(1);
}

void BlockPipeline::fail(std::exception_ptr e) {
    // Only the first exception is kept; run rethrows it after joining the helpers.
    if (!failed.exchange(true)) failure = e;
    moved();
}

void BlockPipeline::serve(Work* work, unsigned csr) {
    WatchedThread watch("an operation's helper thread");
    // Helpers take over the caller's floating-point rounding and denormal modes, so a block's
    // result does not depend on which thread ran it.
    _mm_setcsr(csr);
    try {
        while (!failed.load() && !stopping.load()) {
            if (!runSome(*work)) idle([] { return false; });
        }
    } catch (...) {
        fail(std::current_exception());
    }
}

// Runs the stages by index, so each must be listed after those it takes from.
void BlockPipeline::runAlone(Work& work) {
    for (u64 k = 0; work.load(k); ++k) {
        for (u32 s = 0; s < after.size(); ++s) work.run(s, k);
        if (!work.store(k)) return;
    }
}

void BlockPipeline::run(Work& work) {
    if (g_sequential || !threaded || after.empty() || std::thread::hardware_concurrency() < 2)
        return runAlone(work);
    for (size_t s = 0; s < after.size(); ++s) {
        stages[s].done.store(0);
        stages[s].taken.store(false);
    }
    loaded.store(0);
    total.store(~0ull);
    stopping.store(false);
    failed.store(false);
    failure = nullptr;
    // The caller counts as one of the threads.
    const u32 helpers = std::min<u32>((u32)after.size(), std::max(1u, std::thread::hardware_concurrency() - 1));
    std::vector<std::thread> threads;
    try {
        const unsigned csr = _mm_getcsr();
        for (u32 t = 0; t < helpers; ++t) threads.emplace_back(&BlockPipeline::serve, this, &work, csr);
    } catch (...) {
        // Nothing has been loaded yet, so no stage can have run and starting over from block 0
        // repeats no work.
        stopping.store(true);
        moved();
        for (std::thread& t : threads) t.join();
        return runAlone(work);  // no threads to be had: on this one
    }
    try {
        u64 stored = 0;
        bool more = true;
        while (!failed.load()) {
            // Storing comes first because it frees a slot for the next load.
            if (stored < loaded.load() && finished(stored)) {
                if (!work.store(stored)) break;
                ++stored;
                continue;
            }
            // At most slotCount blocks are in flight: with 4 slots and 2 blocks stored, loading
            // pauses once 6 have been loaded.
            if (more && loaded.load() - stored < slotCount) {
                more = work.load(loaded.load());
                if (more) loaded.fetch_add(1);
                else total.store(loaded.load());
                moved();
                continue;
            }
            if (!more && stored == loaded.load()) break;
            // Nothing to read or write: a stage's block, or a wait.
            if (!runSome(work)) idle([&] { return finished(stored) || failed.load(); });
        }
    } catch (...) {
        fail(std::current_exception());
    }
    // Reached on success, early stop and failure alike: the helpers use this object and work, so
    // they must be joined before run returns or throws.
    stopping.store(true);
    moved();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
}
