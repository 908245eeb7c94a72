#include "mm/source_watch.h"

#include <emmintrin.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/brief_lock.h"
#include "core/task_queue.h"

void (*sourcePieceHook)(u64 pos, u32 n) = nullptr;
u32 sourceDigestQuietMs = 100;

namespace {

// A reader looks at the stamp at most this often, unless it asks to look now (the tick count costs
// nothing to ask; it may move in steps of several milliseconds).
const u64 kLookEveryMs = 5;
// The clocks that stamp a file tick coarsely: a change time this close to now may still be shared by
// a write to come, so a comparison waits until the stamp is this old (100 ns units).
const u64 kSettle = 30 * 10000;
// Bytes the readers may read in a quiet time and still count as quiet (the player does).
const u64 kQuietBytes = 1 << 20;
// Blocks the worker digests between two looks at its requests.
const int kDigestBatch = 16;
// Bytes a reader reads at once: whole blocks but the first.
const u64 kReadPiece = 1 << 20;
// Reads up to this many bytes go through a reader's cache, which holds this much from a 4 KiB
// boundary (within one block): the view's frames of neighbouring columns come from one read,
// and far-apart columns cost little more than a read of their frame alone.
const u64 kCachedRead = 4096;
const u64 kCacheSpan = 16384;
std::atomic<u64> watchesMade{0};
// Blocks digested as the file is held (1 MiB).
const size_t kHoldBlocks = 16;

u64 systemTimeNow() {
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    return ((u64)t.dwHighDateTime << 32) | t.dwLowDateTime;
}

u64 mix(u64 h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

// Eight 64-bit lanes (four SSE2 registers) over 64-byte stripes: each word, xored with a key that
// moves on every stripe, adds the product of its halves and itself; never 0 or 1 (the table's marks).
u64 digestOf(const u8* p, size_t n) {
    __m128i acc[4], key[4];
    for (int j = 0; j < 4; ++j) {
        acc[j] = _mm_set_epi32(0, j + 1, 0, j + 5);
        key[j] = _mm_set_epi32((int)0x9e3779b9, 0x7f4a7c15 + j, (int)0x85ebca6b, (int)0xc2b2ae35 + j);
    }
    const __m128i step = _mm_set_epi32(0x165667b1, 0x27d4eb2f, 0x61c88647, 0x2545f491);
    auto stripe = [&](const u8* q) {
        for (int j = 0; j < 4; ++j) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * j));
            const __m128i x = _mm_xor_si128(d, key[j]);
            acc[j] = _mm_add_epi64(acc[j], _mm_mul_epu32(x, _mm_srli_epi64(x, 32)));
            acc[j] = _mm_add_epi64(acc[j], _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2)));
            key[j] = _mm_add_epi64(key[j], step);
        }
    };
    size_t i = 0;
    for (; i + 64 <= n; i += 64) stripe(p + i);
    if (i < n) {
        alignas(16) u8 tail[64] = {};
        memcpy(tail, p + i, n - i);
        stripe(tail);
    }
    alignas(16) u64 lanes[8];
    for (int j = 0; j < 4; ++j) _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 2 * j), acc[j]);
    u64 d = mix(n);
    for (int l = 0; l < 8; ++l) d ^= mix(lanes[l] + 0x9e3779b97f4a7c15ULL * (u64)(l + 1));
    return d < 2 ? d + 2 : d;
}

}  // namespace

class SourceWatchWorker : public ThreadObject {
public:
    explicit SourceWatchWorker(SourceWatch* w) : watch(w) {}
    void run() override { watch->work(this); }

private:
    SourceWatch* watch;
};

std::shared_ptr<SourceWatch> SourceWatch::over(GFile& stream) {
    void* held = fileHandle(stream);
    if (!held) return nullptr;
    // A new open of the same file object: its own position, so no lock between its readers.
    HANDLE second = ReOpenFile(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (second == INVALID_HANDLE_VALUE) return nullptr;
    std::shared_ptr<SourceWatch> w(new SourceWatch());
    w->handle = second;
    w->name = stream.name ? stream.name : "";
    u64 a = 0, b = 0;
    // It must be the file the stream holds, and both must be asked.
    if (!handleIndex(held, &a) || !handleIndex(second, &b) || a != b || !handleStamp(second, &w->held))
        return nullptr;
    w->fileIndexNumber = a;
    w->serial = ++watchesMade;
    w->accepted = w->held;
    const size_t blocks = w->blockCount();
    w->digests.reset(new std::atomic<u64>[blocks]);
    for (size_t i = 0; i < blocks; ++i) w->digests[i].store(0, std::memory_order_relaxed);
    w->undigested = blocks;
    w->digestAtHold();
    w->lastLook = GetTickCount64();
    std::unique_ptr<SourceWatchWorker> worker(new SourceWatchWorker(w.get()));
    // Without a worker the readers judge on their own threads, and nothing digests in the background.
    if (worker->start()) w->worker = worker.release();
    return w;
}

SourceWatch::~SourceWatch() {
    if (worker) {
        {
            std::lock_guard<std::mutex> held(lock);
            stopping = true;
        }
        wake.notify_all();
        worker->waitDone();
        delete worker;
    }
    for (const Spare& h : spare) CloseHandle(h.handle);
    if (handle) CloseHandle(handle);
}

u64 SourceWatch::blockEnd(size_t block) const { return std::min<u64>((u64)(block + 1) * kBlock, held.size); }

bool SourceWatch::readPiece(u64 pos, u8* to, u32 n, int* error) {
    if (fileReadFault)
        if (const int fault = fileReadFault(name.c_str())) {
            *error = fault;
            return false;
        }
    // A handle of this read's own: a seek and a plain read cost a fraction of a positioned read
    // under Wine. The shared handle, read at a position, serves when no other can be had.
    // A sequential reader's handle is where it left off: no seek.
    Spare own = {nullptr, ~0ull};
    {
        lockBriefly(spareLock);
        std::lock_guard<std::mutex> held(spareLock, std::adopt_lock);
        for (size_t i = 0; i < spare.size(); ++i)
            if (i + 1 == spare.size() || spare[i].at == pos) {
                own = spare[i];
                spare.erase(spare.begin() + (std::ptrdiff_t)i);
                break;
            }
    }
    if (!own.handle) {
        own.handle = ReOpenFile(handle, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
        if (own.handle == INVALID_HANDLE_VALUE) own.handle = nullptr;
    }
    DWORD got = 0;
    bool read;
    if (own.handle) {
        LARGE_INTEGER to64;
        to64.QuadPart = (LONGLONG)pos;
        read = (own.at == pos || SetFilePointerEx(own.handle, to64, nullptr, FILE_BEGIN)) &&
               ReadFile(own.handle, to, n, &got, nullptr);
        own.at = read ? pos + got : ~0ull;
        lockBriefly(spareLock);
        std::lock_guard<std::mutex> held(spareLock, std::adopt_lock);
        spare.push_back(own);
    } else {
        OVERLAPPED at = {};
        at.Offset = (DWORD)pos;
        at.OffsetHigh = (DWORD)(pos >> 32);
        read = ReadFile(handle, to, n, &got, &at) || GetLastError() == ERROR_HANDLE_EOF;
    }
    if (!read) {
        *error = EIO;
        return false;
    }
    if (got < n) {
        *error = -1;
        return false;
    }
    return true;
}

bool SourceWatch::changed(u64 from, u64 to) const {
    if (sizeChanged.load()) return true;
    if (changedBlocks.load() == 0 || to <= from) return false;
    const size_t last = (size_t)std::min<u64>((to - 1) / kBlock, blockCount() ? blockCount() - 1 : 0);
    for (size_t b = (size_t)(from / kBlock); b <= last && b < blockCount(); ++b)
        if (digests[b].load() == 1) return true;
    return false;
}

bool SourceWatch::digested() const {
    for (size_t b = 0; b < blockCount(); ++b)
        if (digests[b].load() == 0) return false;
    return true;
}

void SourceWatch::markChanged(size_t block) {
    const u64 was = digests[block].exchange(1);
    if (was == 1) return;
    ++changedBlocks;
    if (was == 0) --undigested;
}

bool SourceWatch::stampIsAccepted(u64 epochSeen) {
    FileStamp now;
    if (!handleStamp(handle, &now)) return false;
    std::lock_guard<std::mutex> held(lock);
    return now == accepted && epoch.load() == epochSeen;
}

void SourceWatch::look() {
    lastLook = GetTickCount64();
    FileStamp now;
    if (!handleStamp(handle, &now)) return;  // its reads say what is wrong
    {
        std::lock_guard<std::mutex> held(lock);
        if (now == accepted) return;
    }
    judge();
}

void SourceWatch::judge() {
    std::unique_lock<std::mutex> held(lock);
    if (!worker) {
        // Readers on several threads judge one at a time.
        held.unlock();
        std::lock_guard<std::mutex> one(judging);
        compare();
        return;
    }
    const u64 seen = verdicts;
    judgeAsked = true;
    wake.notify_all();
    wake.wait(held, [&] { return verdicts != seen || stopping; });
}

void SourceWatch::compare() {
    FileStamp now;
    for (int pass = 0; pass < 3; ++pass) {
        // Wait until a write to come can no longer share the stamp's change time.
        for (;;) {
            if (!handleStamp(handle, &now)) return;
            const u64 clock = systemTimeNow();
            if (clock >= now.changeTime + kSettle || now.changeTime > clock + kSettle || stopping) break;
            Sleep(10);
        }
        {
            std::lock_guard<std::mutex> held(lock);
            if (now == accepted) return;
        }
        if (now.size != held.size) {
            sizeChanged = true;
            for (size_t b = 0; b < blockCount(); ++b) markChanged(b);
        } else {
            std::unique_ptr<u8[]> buffer(new u8[kBlock]);
            for (size_t b = 0; b < blockCount(); ++b) {
                if (stopping) return;  // the watch is going
                const u64 d = digests[b].load();
                if (d == 1) continue;
                const u64 from = (u64)b * kBlock;
                const u32 n = (u32)(blockEnd(b) - from);
                int error = 0;
                if (d == 0 || !readPiece(from, buffer.get(), n, &error) || digestOf(buffer.get(), n) != d)
                    markChanged(b);
            }
        }
        FileStamp after;
        if (handleStamp(handle, &after) && after == now) break;
    }
    std::lock_guard<std::mutex> held(lock);
    accepted = now;
    ++epoch;
}

void SourceWatch::digestAtHold() {
    // A small file whole, and the start of a large one (its header), cost well under a millisecond:
    // a touch right after the open then finds them known.
    const size_t count = std::min<size_t>(blockCount(), kHoldBlocks);
    std::vector<u64> taken(count);
    std::unique_ptr<u8[]> buffer(new u8[kBlock]);
    for (size_t b = 0; b < count; ++b) {
        const u32 n = (u32)(blockEnd(b) - (u64)b * kBlock);
        int error = 0;
        if (!readPiece((u64)b * kBlock, buffer.get(), n, &error)) return;
        taken[b] = digestOf(buffer.get(), n);
    }
    FileStamp after;
    if (!handleStamp(handle, &after) || after != held) return;
    for (size_t b = 0; b < count; ++b) digests[b].store(taken[b]);
    undigested -= count;
}

bool SourceWatch::digestSome() {
    std::unique_ptr<u8[]> buffer(new u8[kBlock]);
    for (int done = 0; done < kDigestBatch && undigested.load() > 0;) {
        if (digestCursor >= blockCount()) digestCursor = 0;
        const size_t b = digestCursor++;
        if (digests[b].load() != 0) continue;
        const u64 seen = epoch.load();
        const u64 from = (u64)b * kBlock;
        const u32 n = (u32)(blockEnd(b) - from);
        int error = 0;
        if (!readPiece(from, buffer.get(), n, &error)) return false;  // the readers will say it
        const u64 d = digestOf(buffer.get(), n);
        if (!stampIsAccepted(seen)) return false;  // judged first
        u64 expected = 0;
        if (digests[b].compare_exchange_strong(expected, d)) --undigested;
        ++done;
    }
    return undigested.load() > 0;
}

void SourceWatch::work(SourceWatchWorker* self) {
    (void)self;
    u64 bytesSeen = readerBytes.load();
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        if (stopping) return;
        if (judgeAsked) {
            judgeAsked = false;
            held.unlock();
            compare();
            held.lock();
            ++verdicts;
            wake.notify_all();
            continue;
        }
        if (undigested.load() == 0) {
            wake.wait(held);
            continue;
        }
        wake.wait_for(held, std::chrono::milliseconds(sourceDigestQuietMs));
        if (stopping || judgeAsked) continue;
        const u64 bytes = readerBytes.load();
        const bool quiet = bytes - bytesSeen < kQuietBytes;
        bytesSeen = bytes;
        if (!quiet) continue;
        held.unlock();
        while (digestSome()) {
            std::lock_guard<std::mutex> check(lock);
            if (stopping || judgeAsked || readerBytes.load() - bytesSeen >= kQuietBytes) break;
        }
        bytesSeen = readerBytes.load();
        held.lock();
    }
}

SourceWatch::Read SourceWatch::read(u64 pos, u8* to, u64 n, SourceRead kind, int* error, SourceCache* cache) {
    const bool now = kind == SourceRead::Command;
    // A command's read is judged by its look after (below).
    if (!now && GetTickCount64() - lastLook.load() >= kLookEveryMs) look();
    if (changed(pos, pos + n)) return Read::Changed;
    if (cache && kind == SourceRead::Reader && n <= kCachedRead) {
        if (cache->serial == serial && cache->n > 0 && pos >= cache->at && pos + n <= cache->at + cache->n) {
            memcpy(to, cache->bytes.get() + (pos - cache->at), (size_t)n);
            return Read::Done;
        }
        const u64 first = pos & ~(u64)4095;
        const u64 end = std::min<u64>(first + kCacheSpan, blockEnd((size_t)(pos / kBlock)));
        if (pos + n <= end) {
            if (!cache->bytes) cache->bytes.reset(new u8[kCacheSpan]);
            cache->n = 0;
            const Read r = read(first, cache->bytes.get(), end - first, kind, error);
            if (r != Read::Done) return r;
            cache->serial = serial;
            cache->at = first;
            cache->n = (u32)(end - first);
            memcpy(to, cache->bytes.get() + (pos - first), (size_t)n);
            return Read::Done;
        }
    }
    for (u64 done = 0; done < n;) {
        const u64 at = pos + done;
        const u32 piece = (u32)std::min<u64>(n - done, kReadPiece - at % kBlock);
        if (sourcePieceHook) sourcePieceHook(at, piece);
        if (!readPiece(at, to + done, piece, error)) return Read::Failed;
        done += piece;
    }
    readerBytes += n;
    if (now) {
        // A write during the read is judged before its bytes are handed out.
        FileStamp after;
        bool moved = !handleStamp(handle, &after);
        if (!moved) {
            std::lock_guard<std::mutex> held(lock);
            moved = after != accepted;
        }
        if (moved) judge();
    }
    return changed(pos, pos + n) ? Read::Changed : Read::Done;
}
