// operator new and delete of the engine and tools tests: malloc behind a header that holds the
// block's size.
#include "tests/engine/held_memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts only the sizes asked for, without the headers; atomic because any thread may allocate.
std::atomic<u64> heldBytes{0}, mostBytes{0};
const size_t kSizeHeader = 16;  // blocks stay 16-byte aligned

void* allocate(size_t n) noexcept {
    u8* block = static_cast<u8*>(malloc(n + kSizeHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = n;
    // The sum comes from the atomic add itself, so another thread's allocation cannot slip between
    // adding and reading.
    const u64 now = heldBytes += n;
    // A failed exchange reloads most, so the loop ends once this total is stored or another thread
    // has recorded one as high.
    for (u64 most = mostBytes.load(); now > most && !mostBytes.compare_exchange_weak(most, now);) {
    }
    return block + kSizeHeader;
}

void release(void* q) noexcept {
    // Deleting null is legal, and there is no header before it to read.
    if (!q) return;
    u8* block = static_cast<u8*>(q) - kSizeHeader;
    heldBytes -= *reinterpret_cast<size_t*>(block);
    free(block);
}

void* allocateOrThrow(size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Lowers the shared peak to what is held now: with 100 bytes held, then 50 more taken and freed,
// peak() gives 50.
HeldMemory::HeldMemory() : base(heldBytes.load()) { mostBytes = base; }

u64 HeldMemory::peak() const { return mostBytes.load() - base; }

void* operator new(size_t n) { return allocateOrThrow(n); }
void* operator new[](size_t n) { return allocateOrThrow(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size passed is ignored, as the header has it.
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
