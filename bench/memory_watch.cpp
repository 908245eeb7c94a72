// operator new and delete of the bench program: malloc with a header holding the size.
#include "bench/memory_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Bytes in use now, the highest such figure seen, and the figure at the last reset; headers are
// not counted. Constant initialisation makes them ready for allocations that happen before main.
std::atomic<u64> held{0}, most{0}, base{0};
const size_t kHeader = 16;  // keeps the blocks 16-byte aligned

void* take(size_t n) noexcept {
    u8* p = static_cast<u8*>(malloc(n + kHeader));
    if (!p) return nullptr;
    *reinterpret_cast<size_t*>(p) = n;
    // Raises the maximum to this thread's figure. A failed exchange reloads seen, and the loop
    // ends once another thread has stored an equal or higher value.
    const u64 now = held += n;
    u64 seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    return p + kHeader;
}

// Finds the size in the header in front of the block, so it may only get pointers that came from
// take.
void give(void* q) noexcept {
    if (!q) return;
    u8* p = static_cast<u8*>(q) - kHeader;
    held -= *reinterpret_cast<size_t*>(p);
    free(p);
}

void* takeOrThrow(size_t n) {
    void* p = take(n);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void benchMemoryReset() {
    base = held.load();
    most = base.load();
}

// The growth above the level at the reset: 100 bytes held then and at most 250 since give 150.
u64 benchMemoryPeak() { return most.load() - base.load(); }

void* operator new(size_t n) { return takeOrThrow(n); }
void* operator new[](size_t n) { return takeOrThrow(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
