#include "mm/source_watch.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/task_queue.h"

void (*sourcePieceHook)(u64 pos, u32 n) = nullptr;
void (*sourceStampHook)(FileStamp* stamp) = nullptr;
u32 sourceTimeStepMs = 0;
std::atomic<bool> sourceDigestsHeld{false};

namespace {

// A reader looks at the stamp at most this often, unless it asks to look now (the tick count costs
// nothing to ask; it may move in steps of several milliseconds).
const u64 kLookEveryMs = 5;
// The clock that stamps a file ticks coarsely: a change time this close to now may still be shared
// by a write to come, so a stamp is accepted once it is this old (100 ns units).
const u64 kSettle = 30 * 10000;
// A volume whose file systems keep times in steps of two seconds and no change time.
const u64 kCoarseStep = 2000 * 10000ull;
// Bytes read at once: whole blocks but the first.
const u64 kReadPiece = 1 << 20;
const size_t kBlocksPerPiece = (size_t)(kReadPiece / SourceDigests::kBlock);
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

// The step of the volume's file times: two seconds on the file systems that keep them so.
u64 volumeTimeStep(void* handle) {
    if (sourceTimeStepMs) return (u64)sourceTimeStepMs * 10000;
    wchar_t system[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)) return 0;
    for (const wchar_t* coarse : {L"FAT", L"FAT32", L"exFAT", L"FAT12", L"FAT16", L"vfat", L"msdos"})
        if (lstrcmpiW(system, coarse) == 0) return kCoarseStep;
    return 0;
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
    void* heldHandle = fileHandle(stream);
    if (!heldHandle) return nullptr;
    // A new open of the same file object: its own position, so no lock between its readers.
    HANDLE second = ReOpenFile(heldHandle, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, 0);
    if (second == INVALID_HANDLE_VALUE) return nullptr;
    std::shared_ptr<SourceWatch> w(new SourceWatch());
    w->handle = second;
    w->name = stream.name ? stream.name : "";
    u64 a = 0, b = 0;
    // It must be the file the stream holds, and both must be asked.
    if (!handleIndex(heldHandle, &a) || !handleIndex(second, &b) || a != b || !w->stampNow(&w->held)) return nullptr;
    w->fileIndexNumber = a;
    w->spares.reset(new SourceSpares(second, a));
    w->digests.reset(new SourceDigests(w->held.size));
    w->serial = ++watchesMade;
    w->accepted = w->held;
    w->timeStep = volumeTimeStep(second);
    // A stamp too young to tell a write to come is checked by every read until the worker judged it.
    w->unsettled = w->msUntilOld(w->held) > 0;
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
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        worker->waitDone();
        delete worker;
    }
    spares.reset();
    if (handle) CloseHandle(handle);
}

bool SourceWatch::stampNow(FileStamp* out) const {
    if (!handleStamp(handle, out)) return false;
    if (sourceStampHook) sourceStampHook(out);
    return true;
}

u32 SourceWatch::msUntilOld(const FileStamp& s) const {
    const u64 clock = systemTimeNow();
    u64 until = 0;
    // A time ahead of the clock was set by a program: no write to come shares it.
    auto need = [&](u64 time, u64 span) {
        if (time <= clock + span && time + span > clock) until = std::max(until, time + span - clock);
    };
    need(s.changeTime, kSettle);
    if (timeStep) need(s.writeTime, timeStep);
    return (u32)((until + 9999) / 10000);
}

bool SourceWatch::readPiece(u64 pos, u8* to, u32 n, int* error, bool hooked) {
    if (fileReadFault)
        if (const int fault = fileReadFault(name.c_str())) {
            *error = fault;
            return false;
        }
    // An open of this read's own: a seek and a plain read cost a fraction of a positioned read under
    // Wine. The second handle, read at a position, serves when no open of the held file can be had.
    SourceSpares::Spare own = spares->take(pos);
    DWORD got = 0;
    bool read;
    if (own.handle) {
        LARGE_INTEGER to64;
        to64.QuadPart = (LONGLONG)pos;
        read = own.at == pos || SetFilePointerEx(own.handle, to64, nullptr, FILE_BEGIN);
        if (hooked && sourcePieceHook) sourcePieceHook(pos, n);
        read = read && ReadFile(own.handle, to, n, &got, nullptr);
        own.at = read ? pos + got : ~0ull;
        spares->give(own);
    } else {
        if (hooked && sourcePieceHook) sourcePieceHook(pos, n);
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

bool SourceWatch::stampStill(u64 seen) const {
    FileStamp now;
    if (!stampNow(&now)) return false;
    std::lock_guard<std::mutex> hold(lock);
    return now == accepted && epoch.load() == seen;
}

void SourceWatch::look(bool wait) {
    lastLook = GetTickCount64();
    FileStamp now;
    if (!stampNow(&now)) return;  // its reads say what is wrong
    // A file of another size needs no comparison.
    if (now.size != held.size) digests->markResized();
    std::unique_lock<std::mutex> hold(lock);
    if (now == accepted) return;
    unsettled = true;
    if (!worker) {
        if (!wait) return;
        // Readers on several threads judge one at a time.
        hold.unlock();
        std::lock_guard<std::mutex> one(judging);
        pass();
        return;
    }
    if (!wait) {
        wake.notify_all();
        return;
    }
    const u64 asked = ++requests;
    wake.notify_all();
    wake.wait(hold, [&] { return judged >= asked || stopping; });
}

void SourceWatch::pass() {
    FileStamp now;
    if (!stampNow(&now)) return;
    bool same;
    u64 seen;
    {
        std::lock_guard<std::mutex> hold(lock);
        same = now == accepted;
        seen = epoch.load();
        if (same && !unsettled) return;
    }
    if (now.size != held.size) {
        digests->markResized();
    } else {
        // A piece of blocks at a time; blocks never known are changed unless the stamp is the one
        // they would have been read under (a young one judged once it is old).
        std::unique_ptr<u8[]> buffer(new u8[kReadPiece]);
        for (size_t b = 0; b < digests->blocks();) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (stopping) return;  // the watch is going
            }
            const size_t last = std::min(digests->blocks(), b + kBlocksPerPiece) - 1;
            const u64 from = (u64)b * kBlock;
            int error = 0;
            if (!readPiece(from, buffer.get(), (u32)(digests->blockEnd(last) - from), &error)) {
                for (size_t k = b; k <= last; ++k) digests->markChanged(k);
            } else {
                const bool mayTake = same && stampStill(seen);
                for (size_t k = b; k <= last; ++k) digests->judge(k, buffer.get() + (k - b) * kBlock, mayTake);
            }
            b = last + 1;
        }
    }
    FileStamp after;
    const bool settledNow = stampNow(&after) && after == now && msUntilOld(now) == 0;
    std::lock_guard<std::mutex> hold(lock);
    if (!settledNow) {
        unsettled = true;
        return;
    }
    if (accepted != now) {
        accepted = now;
        ++epoch;
    }
    unsettled = false;
}

void SourceWatch::digestAtHold() {
    // A small file whole, and the start of a large one (its header), cost well under a millisecond:
    // a touch right after the open then finds them known.
    const size_t last = std::min<size_t>(digests->blocks(), kHoldBlocks);
    if (last == 0) return;
    std::unique_ptr<u8[]> buffer(new u8[kHoldBlocks * kBlock]);
    int error = 0;
    if (!readPiece(0, buffer.get(), (u32)digests->blockEnd(last - 1), &error)) return;
    FileStamp after;
    if (!stampNow(&after) || after != held) return;
    for (size_t b = 0; b < last; ++b) digests->take(b, buffer.get() + b * kBlock);
}

bool SourceWatch::digestSome() {
    // The next run of blocks not yet known, up to a piece.
    const size_t count = digests->blocks();
    if (count == 0) return false;
    size_t b = digestCursor;
    for (size_t seen = 0; seen < count && digests->known(b % count); ++seen) ++b;
    b %= count;
    if (digests->known(b)) return false;
    size_t last = b;
    while (last + 1 < count && last + 1 < b + kBlocksPerPiece && !digests->known(last + 1)) ++last;
    digestCursor = (last + 1) % count;
    const u64 seen = epoch.load();
    const u64 from = (u64)b * kBlock;
    // One buffer for the worker's life: a new one each time costs its pages anew.
    if (!workerBuffer) workerBuffer.reset(new u8[kReadPiece]);
    int error = 0;
    if (!readPiece(from, workerBuffer.get(), (u32)(digests->blockEnd(last) - from), &error)) return false;
    if (!stampStill(seen)) return false;  // judged first
    for (size_t k = b; k <= last; ++k) digests->take(k, workerBuffer.get() + (k - b) * kBlock);
    return true;
}

void SourceWatch::work(SourceWatchWorker* self) {
    (void)self;
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        if (stopping) return;
        const bool asked = requests > judged;
        if (asked || unsettled) {
            // A waiter's pass runs at once; otherwise the stamp is judged once it stopped moving.
            const u64 answering = requests;
            hold.unlock();
            FileStamp now;
            const u32 wait = !stampNow(&now) ? 100 : asked ? 0 : msUntilOld(now);
            hold.lock();
            if (wait > 0 && requests == answering) {
                wake.wait_for(hold, std::chrono::milliseconds(wait));
                continue;
            }
            hold.unlock();
            pass();
            hold.lock();
            judged = answering;
            wake.notify_all();
            continue;
        }
        if (digests->complete() || sourceDigestsHeld) {
            wake.wait_for(hold, std::chrono::milliseconds(sourceDigestsHeld ? 20 : 1000));
            continue;
        }
        hold.unlock();
        if (!digestSome()) {
            // The file moved or cannot be read: judged first, and tried again a while later.
            look(false);
            hold.lock();
            if (!unsettled && !stopping) wake.wait_for(hold, std::chrono::milliseconds(100));
            continue;
        }
        hold.lock();
    }
}

SourceWatch::Read SourceWatch::readPlain(u64 pos, u8* to, u64 n, int* error) {
    for (u64 done = 0; done < n;) {
        const u64 at = pos + done;
        const u32 piece = (u32)std::min<u64>(n - done, kReadPiece - at % kBlock);
        if (!readPiece(at, to + done, piece, error, true)) return Read::Failed;
        done += piece;
    }
    return Read::Done;
}

bool SourceWatch::readAndJudge(size_t first, size_t last, u8* to, int* error) {
    const u64 from = (u64)first * kBlock;
    const u64 seen = epoch.load();
    if (readPlain(from, to, digests->blockEnd(last) - from, error) != Read::Done) return false;
    bool mayTake = false, asked = false;
    for (size_t b = first; b <= last; ++b) {
        if (!digests->known(b) && !asked) {
            mayTake = stampStill(seen);
            asked = true;
        }
        digests->judge(b, to + (b - first) * kBlock, mayTake);
    }
    return true;
}

SourceWatch::Read SourceWatch::readChecked(u64 pos, u8* to, u64 n, int* error, SourceCache* cache) {
    const u64 end = pos + n;
    if (end > held.size) {
        *error = -1;  // as a read past the end
        return Read::Failed;
    }
    SourceCache own;
    if (!cache) cache = &own;
    for (u64 at = pos; at < end;) {
        const size_t b = (size_t)(at / kBlock);
        const u64 blockStart = (u64)b * kBlock, blockEnd = digests->blockEnd(b);
        if (at == blockStart && blockEnd <= end) {
            // Whole blocks straight into the caller's memory, a piece at a time.
            size_t last = b;
            while (last + 1 < digests->blocks() && last + 1 < b + kBlocksPerPiece && digests->blockEnd(last + 1) <= end) ++last;
            if (!readAndJudge(b, last, to + (at - pos), error)) return Read::Failed;
            const u64 runEnd = digests->blockEnd(last);
            if (digests->changed(at, runEnd)) return Read::Changed;
            at = runEnd;
            continue;
        }
        // Part of a block: the whole block through the cache, which keeps it for the next read.
        if (!(cache->checked && cache->serial == serial && cache->at == blockStart)) {
            if (!cache->bytes) cache->bytes.reset(new u8[kBlock]);
            cache->checked = false;
            cache->n = 0;
            if (!readAndJudge(b, b, cache->bytes.get(), error)) return Read::Failed;
            cache->serial = serial;
            cache->at = blockStart;
            cache->n = (u32)(blockEnd - blockStart);
            cache->checked = true;
        }
        const u64 partEnd = std::min(blockEnd, end);
        if (digests->changed(at, partEnd)) return Read::Changed;
        memcpy(to + (at - pos), cache->bytes.get() + (at - blockStart), (size_t)(partEnd - at));
        at = partEnd;
    }
    return Read::Done;
}

SourceWatch::Read SourceWatch::read(u64 pos, u8* to, u64 n, SourceRead kind, int* error, SourceCache* cache) {
    if (kind == SourceRead::Reader && GetTickCount64() - lastLook.load() >= kLookEveryMs) look(false);
    if (changed(pos, pos + n)) return Read::Changed;
    if (kind == SourceRead::Copy || unsettled) return readChecked(pos, to, n, error, cache);
    if (cache && kind == SourceRead::Reader && n <= kCachedRead) {
        if (cache->serial == serial && cache->n > 0 && pos >= cache->at && pos + n <= cache->at + cache->n) {
            memcpy(to, cache->bytes.get() + (pos - cache->at), (size_t)n);
            return Read::Done;
        }
        const u64 first = pos & ~(u64)4095;
        const u64 end = std::min<u64>(first + kCacheSpan, digests->blockEnd((size_t)(pos / kBlock)));
        if (pos + n <= end) {
            if (!cache->bytes) cache->bytes.reset(new u8[kBlock]);
            cache->n = 0;
            cache->checked = false;
            const Read r = readPlain(first, cache->bytes.get(), end - first, error);
            if (r != Read::Done) return r;
            cache->serial = serial;
            cache->at = first;
            cache->n = (u32)(end - first);
            memcpy(to, cache->bytes.get() + (pos - first), (size_t)n);
            return Read::Done;
        }
    }
    const u64 seen = epoch.load();
    const Read r = readPlain(pos, to, n, error);
    if (r != Read::Done || kind != SourceRead::Command) return r;
    // A command's bytes are handed out only when no write came before or during the read: else they
    // are read again, each block checked.
    if (stampStill(seen) && !unsettled) return Read::Done;
    look(false);
    return readChecked(pos, to, n, error, cache);
}

void SourceWatch::cut(u64 pos) {
    if (digests->cutAt(pos)) return;
    const size_t b = (size_t)(pos / kBlock);
    const u64 from = (u64)b * kBlock;
    std::unique_ptr<u8[]> bytes(new u8[kBlock]);
    const u64 seen = epoch.load();
    int error = 0;
    if (readPiece(from, bytes.get(), (u32)(digests->blockEnd(b) - from), &error))
        digests->cut(pos, bytes.get(), stampStill(seen));
}

bool SourceWatch::check(u64 from, u64 to) {
    to = std::min(to, held.size);
    if (from >= to) return true;
    std::unique_ptr<u8[]> buffer(new u8[kReadPiece]);
    const size_t end = (size_t)((to - 1) / kBlock);
    for (size_t b = (size_t)(from / kBlock); b <= end;) {
        const size_t last = std::min(end, b + kBlocksPerPiece - 1);
        int error = 0;
        if (!readAndJudge(b, last, buffer.get(), &error)) break;  // the stream's reads say it
        b = last + 1;
    }
    return !changed(from, to);
}
