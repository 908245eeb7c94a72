// PeakEntry: geometry, position arithmetic and the pending ranges. Callers hold the cache lock.
#include <windows.h>

#include "core/gfile.h"
#include "core/linked_list.h"
#include "editor/peak_cache.h"
#include "editor/peak_file_remover.h"

// Maps source positions to peak records and keeps the list of source ranges whose peaks are still
// to be computed. setGeometry has to come first, because the rounding divides by blockBytes.
// addPending and removePending keep the list sorted, without overlaps and cut at peak boundaries
// or at the end, and setLength builds on both. A change asked for while busy is set marks the
// entry stale. On destruction both file handles are closed before the peak file's name goes to the
// remover.
PeakEntry::~PeakEntry() {
    clearPending();
    if (event) CloseHandle(static_cast<HANDLE>(event));
    if (peakReader.isOpen()) fileCloseQuietly(peakReader);
    if (cacheFile.isOpen()) {
        fileCloseQuietly(cacheFile);
        if (cacheFile.name) removePeakFileLater(cacheFile.name);
    }
}

void PeakEntry::setGeometry() {
    frameBytes = (i32)(tracks * bytesPerSampleOf(encoding));
    framesPerPeak = tracks > 200 ? 1 : tracks > 20 ? 100 : 1000;
    recordBytes = (i32)(8 * tracks);
    blockBytes = framesPerPeak * frameBytes;
    // 8,000,000 bytes rounded up to whole blocks: with 12,000-byte blocks that is 667 of them,
    // 8,004,000 bytes.
    stepBytes = ((7999999 + blockBytes) / blockBytes) * blockBytes;
}

u64 PeakEntry::roundDownToPeak(u64 p) const {
    if (p <= start) return start;
    return start + (p - start) / (u64)blockBytes * (u64)blockBytes;
}

// Capped at end, so the end of a short last peak counts as a boundary although it is no multiple
// of blockBytes.
u64 PeakEntry::roundUpToPeak(u64 p) const {
    if (p <= start) return start;
    u64 b = (u64)blockBytes;
    u64 r = start + (p - start + b - 1) / b * b;
    return r < end ? r : end;
}

// The start rounds down and the end up, so a partly covered peak is included. Both positions must
// be at or after start, since the differences are unsigned.
void PeakEntry::toPeakFileRange(u64 p, u64 q, u64* from, u64* to) const {
    u64 b = (u64)blockBytes;
    *from = (p - start) / b * (u64)recordBytes;
    *to = (q - start + b - 1) / b * (u64)recordBytes;
}

void PeakEntry::unlinkPending(PendingRange* r) {
    unlinkNode(pendingHead, pendingTail, r);
    delete r;
}

// Neither sorts nor merges: the caller picks the place. A null before appends.
void PeakEntry::insertPendingBefore(PendingRange* before, u64 from, u64 to) {
    PendingRange* r = new PendingRange;
    r->start = from;
    r->end = to;
    if (!before) {
        linkAtEnd(pendingHead, pendingTail, r);
        return;
    }
    r->next = before;
    r->previous = before->previous;
    (r->previous ? r->previous->next : pendingHead) = r;
    before->previous = r;
}

void PeakEntry::clearPending() {
    while (pendingHead) unlinkPending(pendingHead);
}

u64 PeakEntry::pendingBytes() const {
    u64 n = 0;
    for (PendingRange* r = pendingHead; r; r = r->next) n += r->end - r->start;
    return n;
}

// The range grows outwards to whole peaks and joins ranges it overlaps or touches. Adding [4000,
// 8000) to [0, 4000) and [8000, 12000) leaves one range, [0, 12000).
void PeakEntry::addPending(u64 from, u64 to) {
    if (from >= to) return;
    if (busy) stale = 1;
    u64 a = roundDownToPeak(from), b = roundUpToPeak(to);
    if (a >= b) return;
    if (a == start && b == end) {
        clearPending();
        insertPendingBefore(nullptr, a, b);
        return;
    }
    PendingRange* r = pendingHead;
    while (r && r->end < a) r = r->next;
    if (!r || r->start > b) {
        insertPendingBefore(r, a, b);
        return;
    }
    if (a < r->start) r->start = a;
    if (b > r->end) r->end = b;
    while (r->next && r->next->start <= r->end) {
        if (r->next->end > r->end) r->end = r->next->end;
        unlinkPending(r->next);
    }
}

// The range shrinks inwards, so a peak only partly covered stays pending. Removing [4000, 8000)
// from [0, 20000) splits it into [0, 4000) and [8000, 20000).
void PeakEntry::removePending(u64 from, u64 to) {
    u64 s = roundUpToPeak(from);
    // At the end the last peak may be short and still counts as whole, so it is not rounded away.
    u64 t = to >= end ? to : roundDownToPeak(to);
    if (s >= t) return;
    if (s == start && t >= end) {
        clearPending();
        return;
    }
    PendingRange* r = pendingHead;
    while (r) {
        // Taken first, because the node may be deleted below.
        PendingRange* next = r->next;
        if (r->end < s) {
            r = next;
            continue;
        }
        if (r->start > t) break;
        if (r->start < s) {
            u64 oldEnd = r->end;
            r->end = s;
            if (t < oldEnd) {
                insertPendingBefore(next, t, oldEnd);
                break;
            }
        } else if (t >= r->end) {
            unlinkPending(r);
        } else {
            r->start = t;
            break;
        }
        r = next;
    }
}

void PeakEntry::setLength(u64 length) {
    u64 fb = frameBytes > 0 ? (u64)frameBytes : 1;
    u64 newEnd = start + length / fb * fb;
    u64 oldEnd = end;
    if (busy) stale = 1;
    end = newEnd;
    if (newEnd == start) {
        clearPending();
    } else if (newEnd > oldEnd) {
        addPending(oldEnd, newEnd);
    } else if (newEnd < oldEnd) {
        // The peak cut by the new end must be computed again. With 4000-byte blocks, going from
        // 20000 to 9000 drops everything from 8000 on and then adds [8000, 9000).
        u64 p = roundDownToPeak(newEnd);
        removePending(p, oldEnd);
        addPending(p, newEnd);
    }
}

void PeakEntry::resetPending() {
    clearPending();
    if (end > start) insertPendingBefore(nullptr, start, end);
    if (busy) stale = 1;
}

// -1 without a usable peak file and 100 when nothing is pending. The cap at 99 keeps a small
// remainder, which rounds to 100, from looking finished.
i32 PeakEntry::loadProgress() const {
    if (!cacheFile.isOpen() || failed) return -1;
    if (!pendingHead || end <= start) return 100;
    i64 p = 100 - (i64)(pendingBytes() * 100 / (end - start));
    return p > 99 ? 99 : (i32)p;
}
