#include "mm/sound_store.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <io.h>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/brief_lock.h"
#include "core/error.h"
#include "core/linked_list.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/scoped_value.h"
#include "core/texts.h"
#include "mm/mm_texts.h"

void (*storeWaitHook)(SoundStore* store) = nullptr;
bool (*storeLockCheck)(SoundStore* store, ErrorHandler* handler) = nullptr;
bool (*storeHoldFault)(const char* name) = nullptr;

namespace {

// An equal-size edit of at most this many bytes inside one work segment swaps bytes in place.
const u64 kInPlaceLimit = 0x100000;
const u32 kCopyChunk = 128 * 1024;
const u32 kSwapChunk = 16384;
// Largest single read or write handed to the file object.
const u64 kMaxTransfer = 1u << 30;

void closeQuietly(GFile& f) {
    u32 quiet = f.flags & FileFlag::Quiet;
    f.flags |= FileFlag::Quiet;
    fileClose(f);
    f.flags = (f.flags & ~(u32)FileFlag::Quiet) | quiet;
}

// The store moves large blocks at explicit positions: the stream buffer would only add a copy.
void setUnbuffered(GFile& f) {
    if (f.fp) setvbuf(f.fp, nullptr, _IONBF, 0);
}

// A reader's own handle on the store's work file.
bool openForReading(GFile& f, const char* name) {
    if (!fileOpen(f, name, FileFlag::Read)) return false;
    setUnbuffered(f);
    return true;
}

// Reads (or writes) n bytes at a file position, in pieces the file object takes.
bool transferAt(GFile& f, u64 pos, u8* memory, u64 n, bool read) {
    if (!fileSeek(f, (i64)pos, SEEK_SET)) return false;
    while (n > 0) {
        u32 chunk = (u32)std::min(n, kMaxTransfer);
        if (!(read ? fileRead(f, memory, chunk) : fileWrite(f, memory, chunk))) return false;
        memory += chunk;
        n -= chunk;
    }
    return true;
}

bool readAt(GFile& f, u64 pos, u8* to, u64 n) { return transferAt(f, pos, to, n, true); }
bool writeAt(GFile& f, u64 pos, const u8* from, u64 n) { return transferAt(f, pos, const_cast<u8*>(from), n, false); }

// Calls piece(segment position, length, offset in the walk) for every piece of count bytes from the
// cursor; answers how many bytes lay past the end of the list.
template <class F>
u64 forEachPiece(const SegmentCursor& cursor, u64 count, F&& piece) {
    u64 done = 0;
    u64 offset = cursor.offset;
    for (StoreSegment* s = cursor.segment; s && done < count; s = s->next, offset = 0) {
        u64 n = std::min(s->length() - offset, count - done);
        piece(s->start + (i64)offset, n, done);
        done += n;
    }
    return count - done;
}

// Copies count bytes from a source to a positioned file, which may be the source's file object (every
// chunk seeks both ends). Progress gets the bytes done after every chunk; a cancel ends the copy (false). On the
// store's unbuffered files 128 KiB chunks saved an hour of stereo fastest: in three quarters of the
// time of 64 KiB ones, far faster than the file object's 16 KiB copy (fileCopyRange); under Wine
// 256 KiB and more were slower, and uneven.
// read(position, buffer, n) reads the source's bytes.
template <class Read>
bool copyBetween(Read&& read, u64 from, GFile& target, u64 to, u64 count, JobProgress* progress) {
    if (count == 0) return true;
    // Later chunks start on 4096-byte boundaries of the target.
    u32 chunk = kCopyChunk - (u32)(to % 4096);
    std::unique_ptr<u8[]> buffer(new u8[(size_t)std::min<u64>(kCopyChunk, count)]);
    u64 done = 0;
    while (done < count) {
        u32 n = (u32)std::min<u64>(chunk, count - done);
        if (!read(from + done, buffer.get(), n) || !writeAt(target, to + done, buffer.get(), n)) return false;
        done += n;
        if (progress && progress->report(done, nullptr)) return false;
        chunk = kCopyChunk;
    }
    return true;
}

i64 osFileLength(GFile& f) { return f.fp ? _filelengthi64(_fileno(f.fp)) : -1; }

// Sets the file's length; bytes added read as zeros.
bool setOsFileLength(GFile& f, i64 size) {
    if (!f.fp) return false;
    fflush(f.fp);
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(f.fp));
    LARGE_INTEGER to;
    to.QuadPart = size;
    const i64 before = osFileLength(f);
    errno = 0;
    SetLastError(0);
    if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
        reportWriteError(f, coreText(CoreText::CannotWriteFile), size > before ? (u64)(size - before) : 0);
        return false;
    }
    // Keep the stream's idea of the position in step with the handle's.
    return fileSeek(f, size, SEEK_SET);
}

}  // namespace

// ---- segment list ----

void SegmentList::clear() {
    while (head) {
        StoreSegment* next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
}

void SegmentList::insertAfter(StoreSegment* after, StoreSegment* s) {
    s->previous = after;
    s->next = after ? after->next : head;
    if (s->next) s->next->previous = s;
    else tail = s;
    if (after) after->next = s;
    else head = s;
}

void SegmentList::unlink(StoreSegment* s) { unlinkNode(head, tail, s); }

void SegmentCursor::advance(u64 count) {
    while (segment) {
        u64 rest = segment->length() - offset;
        if (count < rest) {
            offset += count;
            return;
        }
        count -= rest;
        segment = segment->next;
        offset = 0;
    }
    offset = 0;
}

// ---- store ----

SoundStore::~SoundStore() {
    setHandlers(nullptr);
    releaseFiles();
    dropPending();
    segments.clear();
    closeQuietly(workFile);
    std::lock_guard<std::recursive_mutex> source(sourceLock);
    dropSource();
}

void SoundStore::setHandlers(ErrorHandler* handler) { workFile.handler = holderHandler = handler; }

void SoundStore::dropSource() {
    sourceFile.handler = nullptr;
    closeQuietly(sourceFile);
    setWatch(nullptr);  // a reader still reading keeps its share
    rewritten = false;
    {
        std::lock_guard<std::mutex> held(watcherLock);
        rewriteTold = false;
    }
    identity = FileInfo();
    identityKnown = false;
    identityIndex = 0;
    stamp = FileStamp();
}

bool SoundStore::holdSource(const char* name, ErrorHandler* handler) {
    dropSource();
    if (!name || !*name) return true;
    // The failure is told to the handler, which may throw; the file keeps no handler of its own.
    ScopedValue<ErrorHandler*> told(sourceFile.handler, handler);
    if (storeHoldFault && storeHoldFault(name)) return false;
    if (!fileOpen(sourceFile, name, FileFlag::Read | FileFlag::DenyWrite | FileFlag::ShareDelete)) return false;
    setUnbuffered(sourceFile);
    std::shared_ptr<SourceWatch> w = SourceWatch::over(sourceFile);
    setWatch(w);
    if (w) {
        identityIndex = w->index();
    } else {
        // Read through the stream alone: any move of the stamp counts as a rewrite.
        FileInfo info;
        if (heldIdentity(&info)) identityIndex = ((u64)info.indexHigh << 32) | info.indexLow;
        handleStamp(fileHandle(sourceFile), &stamp);
    }
    return true;
}

bool SoundStore::noteRewrite() {
    bool was = false;
    const bool first = rewritten.compare_exchange_strong(was, true);
    // A later finder waits here until the first has told the watcher.
    std::lock_guard<std::mutex> held(watcherLock);
    if (first) {
        rewriteTold = watcher != nullptr;
        if (watcher) watcher->onSourceRewritten();
    }
    return rewriteTold;
}

bool SoundStore::neededBytesChanged(SourceWatch& w, bool wholeFile) {
    if (w.resized()) return true;
    if (!w.anyChanged()) return false;
    if (wholeFile && (w.changed(0, dataOffset) || w.changed(sourceEnd, w.size()))) return true;
    // The segments change under the mutex; when another thread holds it whole every source byte counts.
    std::shared_lock<SharedRecursiveMutex> list(mutex, std::try_to_lock);
    if (!list.owns_lock()) return w.changed(dataOffset, sourceEnd);
    for (const StoreSegment* seg = segments.head; seg; seg = seg->next) {
        if (seg->inWorkFile()) continue;
        const u64 from = (u64)((i64)sourceEnd + seg->start);
        if (w.changed(from, from + seg->length())) return true;
    }
    return false;
}

bool SoundStore::heldUnchanged(SourceWatch* w, bool wait) {
    if (rewritten) return false;
    bool changed;
    if (w) {
        w->look(wait);
        changed = neededBytesChanged(*w, true);
    } else {
        // A handle that cannot be asked is taken as it was: its reads say what is wrong.
        FileStamp now;
        changed = handleStamp(fileHandle(sourceFile), &now) && now != stamp;
    }
    return !changed;
}

bool SoundStore::withSource(ErrorHandler* handler, const std::function<bool(GFile&)>& work, bool quietWhenRewritten,
                            SourceSpan read) {
    return useSource(handler, work, quietWhenRewritten, read, true);
}

bool SoundStore::useSource(ErrorHandler* handler, const std::function<bool(GFile&)>& work, bool quietWhenRewritten,
                           SourceSpan read, bool wait) {
    FirstFailure failure;  // told once the source is free again
    bool ok = false, changed = false;
    {
        std::lock_guard<std::recursive_mutex> source(sourceLock);
        // A nested access (a save's copy inside its whole write) gives the outer one its state back.
        ScopedValue<ErrorHandler*> ownHandler(sourceFile.handler, &failure);
        ScopedValue<u32> ownFlags(sourceFile.flags, sourceFile.flags & ~(u32)(FileFlag::Error | FileFlag::Eof));
        SourceWatch* w = watch.get();
        if (!sourceFile.isOpen()) {
            reportFileError(sourceFile, coreText(CoreText::FileNotOpened), nullptr, 0);
        } else if (!heldUnchanged(w, wait)) {
            changed = true;
        } else {
            ok = work(sourceFile);
            // What the work read is the page's only when no write came meanwhile, and what it read
            // through the stream is what the page read whatever the stamp says; a read that failed on a
            // file cut or rewritten meanwhile is the rewrite's, not a fault of its own.
            if (w && read != SourceSpan::Nothing) {
                if (read == SourceSpan::Whole) w->check(0, w->size());
                else {
                    w->check(0, dataOffset);
                    w->check(sourceEnd, w->size());
                }
            }
            if (!heldUnchanged(w, wait)) {
                ok = false;
                changed = true;
            }
        }
    }
    if (changed) {
        const bool told = noteRewrite();
        if (!quietWhenRewritten) reportRewritten(handler, told);
    } else if (!ok) {
        failure.tell(handler);
    }
    return ok;
}

bool SoundStore::sourceStillRead(u64 from, u64 to, ErrorHandler* handler) {
    std::shared_ptr<SourceWatch> w = currentWatch();
    if (!w) return true;
    w->look();
    if (!rewritten && w->check(from, to)) return true;
    reportRewritten(handler, noteRewrite());
    return false;
}

bool SoundStore::soundStillRead(ErrorHandler* handler) {
    std::shared_ptr<SourceWatch> w = currentWatch();
    if (!w) return true;
    w->look();
    if (!rewritten && !neededBytesChanged(*w, false)) return true;
    reportRewritten(handler, noteRewrite());
    return false;
}

void SoundStore::reportRewritten(ErrorHandler* handler, bool told) {
    GString name;
    {
        std::lock_guard<std::recursive_mutex> source(sourceLock);
        name = sourceName;
    }
    reportToHandler(handler, mmText(MmText::SourceChanged), nullptr, name.c_str(), told ? kFailureSaidElsewhere : 0);
}

void SoundStore::setWatcher(SourceWatcher* w) {
    std::lock_guard<std::mutex> held(watcherLock);
    watcher = w;
}

std::shared_ptr<SourceWatch> SoundStore::currentWatch() {
    if (!tryBrieflyShared(watchLock)) watchLock.lock_shared();
    std::shared_lock<SharedRecursiveMutex> held(watchLock, std::adopt_lock);
    return watch;
}

void SoundStore::setWatch(std::shared_ptr<SourceWatch> w) {
    {
        std::lock_guard<SharedRecursiveMutex> held(watchLock);
        watch.swap(w);
    }
    // The old one goes here, outside the lock (its worker stops), unless a reader still holds it.
}

bool SoundStore::readSource(u64 pos, u8* to, u64 n, ErrorHandler* handler, bool quietWhenRewritten, SourceRead kind,
                             SourceCache* cache) {
    if (kind == SourceRead::Command && holderCopies) kind = SourceRead::Copy;
    if (std::shared_ptr<SourceWatch> w = currentWatch()) {
        int error = 0;
        const SourceWatch::Read read = rewritten ? SourceWatch::Read::Changed : w->read(pos, to, n, kind, &error, cache);
        if (read == SourceWatch::Read::Done) return true;
        if (read == SourceWatch::Read::Changed) {
            const bool told = noteRewrite();
            memset(to, 0, (size_t)n);  // never hand out what was not read
            if (!quietWhenRewritten) reportRewritten(handler, told);
            return false;
        }
        // The stream's read says the failure in its own words (a rewrite refuses it).
    }
    const bool ok = useSource(
        handler, [&](GFile& f) { return transferAt(f, pos, to, n, true); }, quietWhenRewritten, SourceSpan::Nothing,
        kind != SourceRead::Reader);
    if (!ok) memset(to, 0, (size_t)n);  // never hand out what was not read
    return ok;
}

SourceState SoundStore::checkSource() {
    SourceState state = SourceState::Same;
    std::string name;
    u64 held = 0;
    {
        std::lock_guard<std::recursive_mutex> source(sourceLock);
        if (!sourceFile.isOpen()) return SourceState::Same;
        if (!heldUnchanged(watch.get())) state = SourceState::Rewritten;
        name = sourceName.c_str();
        held = identityIndex;
    }
    u64 named = 0;
    if (state == SourceState::Same) {
        if (!fileIndex(name.c_str(), &named)) state = SourceState::Gone;
        else if (named != held) state = SourceState::Replaced;
    }
    if (state == SourceState::Rewritten) noteRewrite();
    return state;
}

bool SoundStore::sourceDigested() {
    std::shared_ptr<SourceWatch> w = currentWatch();
    return w && w->digested();
}

bool SoundStore::sourceSettled() {
    std::shared_ptr<SourceWatch> w = currentWatch();
    return w && w->settled();
}

bool SoundStore::readsSource() const {
    for (const StoreSegment* s = segments.head; s; s = s->next)
        if (!s->inWorkFile()) return true;
    return false;
}

bool SoundStore::fileIdentity(FileInfo* out) {
    {
        std::lock_guard<std::recursive_mutex> source(sourceLock);
        if (sourceFile.isOpen()) return heldIdentity(out);
    }
    return openFileInfo(workFile, out);
}

void SoundStore::dropPending() {
    delete pending;
    pending = nullptr;
}

void SoundStore::setSource(const StoreSource& source) {
    workEnd = 0;
    dataOffset = source.dataOffset;
    sourceEnd = source.dataOffset + source.size;
    length = source.size;
    frameSize = source.frameSize ? source.frameSize : 1;
    segments.clear();
    if (source.size > 0) segments.append(new StoreSegment(-(i64)source.size, 0));
    // The file's other bytes are no part of the sound: a rewrite of only them is none of its own.
    if (std::shared_ptr<SourceWatch> w = currentWatch()) {
        w->cut(dataOffset);
        w->cut(sourceEnd);
    }
}

// The segment list and the work file change under the mutex: the player's thread walks them in
// readPages. The held source changes under the small lock too: readers read it without the mutex.
void SoundStore::clear() {
    std::lock_guard<SharedRecursiveMutex> hold(mutex);
    ++changes;
    closeQuietly(workFile);
    segments.clear();
    {
        std::lock_guard<std::recursive_mutex> source(sourceLock);
        dropSource();
        stringClear(sourceName);
        holdPending = false;
    }
    dropPending();
    workEnd = 0;
    length = 0;
}

bool SoundStore::open(const char* name, const StoreSource& source, ErrorHandler* handler) {
    std::lock_guard<SharedRecursiveMutex> hold(mutex);
    clear();
    {
        std::lock_guard<std::recursive_mutex> held(sourceLock);
        if (!holdSource(name, handler)) return false;
        stringAssignText(sourceName, name ? name : "");
    }
    GString path = workTempFolder();
    if (path.length && !pathIsDirectory(path.c_str())) {
        // Normally made at start-up; a store must not fail for want of it.
        ensureDataFolder();
        createDirectory(path.c_str());
    }
    // A free "undo%04d.tmp" in the work folder (makeTempFileName takes the folder of its path).
    pathJoin(path, "*");
    GString workName;
    makeTempFileName(path.c_str(), workName, "undo");
    stringMove(path, workName);
    setHandlers(handler);
    u32 flags = FileFlag::Read | FileFlag::Write | FileFlag::Truncate | FileFlag::Create | FileFlag::DenyWrite |
                FileFlag::DeleteOnClose;
    if (!fileOpen(workFile, path.c_str(), flags)) {
        std::lock_guard<std::recursive_mutex> held(sourceLock);
        dropSource();
        stringClear(sourceName);
        return false;
    }
    setUnbuffered(workFile);
    setSource(source);
    return true;
}

void SoundStore::releaseFiles() {
    std::exception_ptr failure;
    if (workFile.isOpen()) {
        // A handler may throw; the lock is released all the same.
        try {
            fileFlush(workFile);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    setHandlers(nullptr);
    while (locked > 0) {
        --locked;
        mutex.unlock();
    }
    if (failure) std::rethrow_exception(failure);
}

bool SoundStore::reopen(const char* name, const StoreSource& source) {
    std::lock_guard<SharedRecursiveMutex> hold(mutex);
    ++changes;
    if (locked) fileFlush(workFile);  // the caller's lock is kept
    else releaseFiles();
    bool held;
    {
        std::lock_guard<std::recursive_mutex> small(sourceLock);
        held = holdSource(name, nullptr);
        stringAssignText(sourceName, name ? name : "");
        holdPending = !held;
    }
    dropPending();
    // Earlier work data is dead: the work file starts over.
    if (workFile.isOpen()) setOsFileLength(workFile, 0);
    setSource(source);
    return held;
}

bool SoundStore::holdAgain() {
    std::lock_guard<SharedRecursiveMutex> hold(mutex);
    std::lock_guard<std::recursive_mutex> small(sourceLock);
    if (!holdPending) return true;
    const GString name(sourceName);
    if (!holdSource(name.c_str(), nullptr)) return false;
    ++changes;  // readers read again what they read without it
    holdPending = false;
    return true;
}

bool SoundStore::isSourceFile(const char* name) {
    if (!name || !*name) return false;
    FileInfo held, named;
    {
        std::lock_guard<std::recursive_mutex> source(sourceLock);
        if (!sourceFile.isOpen() || !heldIdentity(&held)) return false;
    }
    return fileInfo(name, &named) && sameFile(held, named);
}

bool SoundStore::heldIdentity(FileInfo* out) {
    if (!identityKnown) identityKnown = openFileInfo(sourceFile, &identity);
    *out = identity;
    return identityKnown;
}

void SoundStore::takeMutex() {
    if (tryBriefly(mutex)) return;
    if (storeWaitHook) storeWaitHook(this);
    mutex.lock();
}

void SoundStore::shareMutex() {
    if (tryBrieflyShared(mutex)) return;
    if (storeWaitHook) storeWaitHook(this);
    mutex.lock_shared();
}

bool SoundStore::lock(ErrorHandler* handler) {
    takeMutex();
    if (locked > 0) {
        ++locked;  // nested on this thread: the outer call's handlers stay
        return true;
    }
    ++changes;  // the holder may change anything
    try {
        setHandlers(handler);
        locked = 1;
        if (!storeLockCheck || storeLockCheck(this, handler)) return true;
    } catch (...) {
        releaseFiles();
        throw;
    }
    releaseFiles();
    return false;
}

void SoundStore::unlock() {
    if (locked > 1) {
        --locked;
        mutex.unlock();
        return;
    }
    releaseFiles();
}

SegmentCursor SoundStore::findSegment(u64 soundPos) const {
    if (soundPos < dataOffset) return {};
    u64 pos = soundPos - dataOffset;
    u64 at = 0;
    for (StoreSegment* s = segments.head; s; s = s->next) {
        u64 end = at + s->length();
        if (end > pos) return {s, pos - at};
        at = end;
    }
    return {};
}

u64 SoundStore::positionOf(const SegmentCursor& cursor) const {
    u64 at = dataOffset;
    for (StoreSegment* s = segments.head; s; s = s->next) {
        if (s == cursor.segment) return at + cursor.offset;
        at += s->length();
    }
    return at;
}

bool SoundStore::transfer(SegmentCursor cursor, u64 count, u8* memory, bool toMemory, GFile& work,
                          ErrorHandler* sourceHandler, SourceRead kind) {
    bool ok = true;
    u64 past = forEachPiece(cursor, count, [&](i64 p, u64 n, u64 at) {
        if (p < 0) {
            // Source bytes are never rewritten.
            if (!toMemory ||
                !readSource((u64)((i64)sourceEnd + p), memory + at, n, sourceHandler, kind == SourceRead::Reader, kind))
                ok = false;
            return;
        }
        if (!transferAt(work, (u64)p, memory + at, n, toMemory)) {
            if (toMemory) memset(memory + at, 0, (size_t)n);  // never hand out what was not read
            ok = false;
        }
    });
    if (past > 0 && toMemory) memset(memory + (count - past), 0, (size_t)past);
    return ok && past == 0;
}

bool SoundStore::readRange(SegmentCursor cursor, u64 count, u8* destination) {
    return transfer(cursor, count, destination, true, workFile, holderHandler, SourceRead::Command);
}

bool SoundStore::writeRange(SegmentCursor cursor, u64 count, const u8* source) {
    return transfer(cursor, count, const_cast<u8*>(source), false, workFile, holderHandler, SourceRead::Command);
}

bool SoundStore::readPages(u8* destination, u64 from, u64 to, StoreReader& reader) {
    if (to <= from) return true;
    // Where the bytes lie is taken under the mutex; the reading itself goes on without it, so that
    // readers on several threads read at once.
    struct Piece {
        bool source;
        u64 pos, n, at;
    };
    // A small read's pieces take no memory from the heap: its lock, which the peak lanes take too,
    // may sleep, and a sleeper under Wine can wait milliseconds to be woken on a busy machine.
    Piece few[8];
    std::vector<Piece> more;
    size_t count = 0;
    u64 past, seen;
    std::string workName;  // when the reader's work handle is still to be opened
    {
        shareMutex();
        std::shared_lock<SharedRecursiveMutex> guard(mutex, std::adopt_lock);
        seen = changes;
        past = forEachPiece(findSegment(from), to - from, [&](i64 p, u64 n, u64 at) {
            const Piece piece = {p < 0, p < 0 ? (u64)((i64)sourceEnd + p) : (u64)p, n, at};
            if (count < 8) few[count] = piece;
            else more.push_back(piece);
            ++count;
            if (p >= 0 && !reader.work.isOpen() && workFile.name) workName = workFile.name;
        });
    }
    bool ok = past == 0;
    if (!workName.empty()) ok = openForReading(reader.work, workName.c_str()) && ok;
    for (size_t i = 0; i < count; ++i) {
        const Piece& piece = i < 8 ? few[i] : more[i - 8];
        u8* at = destination + piece.at;
        if (piece.source) {
            if (!readSource(piece.pos, at, piece.n, reader.work.handler, true, SourceRead::Reader, &reader.source))
                ok = false;
            continue;
        }
        if (reader.work.isOpen() && transferAt(reader.work, piece.pos, at, piece.n, true)) continue;
        memset(at, 0, (size_t)piece.n);  // never hand out what was not read
        reader.workFailed = true;
        ok = false;
    }
    if (past > 0) memset(destination + (to - from - past), 0, (size_t)past);
    {
        shareMutex();
        std::shared_lock<SharedRecursiveMutex> guard(mutex, std::adopt_lock);
        if (changes == seen) return ok;
    }
    takeMutex();
    std::lock_guard<SharedRecursiveMutex> guard(mutex, std::adopt_lock);
    if (!reader.work.isOpen() && workFile.name) openForReading(reader.work, workFile.name);
    return transfer(findSegment(from), to - from, destination, true, reader.work, reader.work.handler, SourceRead::Reader);
}

bool SoundStore::copyRangeToFile(SegmentCursor cursor, u64 count, GFile& target, u64 targetPos,
                                 JobProgress* progress) {
    bool ok = true, sourceRead = false;
    SourceCache checked;  // the block a chunk ended in, for the next one
    u64 past = forEachPiece(cursor, count, [&](i64 p, u64 n, u64 at) {
        if (!ok) return;  // one failure is reported once
        auto fromWork = [&](u64 pos, u8* to, u32 k) { return readAt(workFile, pos, to, k); };
        auto fromSource = [&](u64 pos, u8* to, u32 k) {
            sourceRead = true;
            return readSource(pos, to, k, holderHandler, false, SourceRead::Copy, &checked);
        };
        ok = p >= 0 ? copyBetween(fromWork, (u64)p, target, targetPos + at, n, progress)
                    : copyBetween(fromSource, (u64)((i64)sourceEnd + p), target, targetPos + at, n, progress);
        if (progress) progress->commit();
    });
    // Every block copied was judged as it was read; a write the stamp shows is judged once more.
    if (ok && sourceRead) ok = soundStillRead(holderHandler);
    return ok && past == 0;
}

bool SoundStore::fillFromFile(SegmentCursor cursor, GFile& source, u64 count, JobProgress* progress) {
    bool ok = true;
    u64 past = forEachPiece(cursor, count, [&](i64 p, u64 n, u64 at) {
        // Only work-file bytes may be written.
        auto read = [&](u64 pos, u8* to, u32 k) { return readAt(source, pos, to, k); };
        if (p < 0 || !copyBetween(read, at, workFile, (u64)p, n, progress)) ok = false;
        if (progress) progress->commit();
    });
    return ok && past == 0;
}

bool SoundStore::swapWithWork(SegmentCursor cursor, u64 workPos, u64 count) {
    std::unique_ptr<u8[]> a(new u8[kSwapChunk]), b(new u8[kSwapChunk]);
    bool ok = true;
    u64 past = forEachPiece(cursor, count, [&](i64 p, u64 n, u64 at) {
        if (p < 0) {
            ok = false;  // source bytes are never rewritten
            return;
        }
        for (u64 done = 0; done < n && ok;) {
            u32 chunk = (u32)std::min<u64>(kSwapChunk, n - done);
            u64 here = (u64)p + done, there = workPos + at + done;
            ok = readAt(workFile, here, a.get(), chunk) && readAt(workFile, there, b.get(), chunk) &&
                 writeAt(workFile, here, b.get(), chunk) && writeAt(workFile, there, a.get(), chunk);
            done += chunk;
        }
    });
    return ok && past == 0;
}

// ---- list operations ----

StoreSegment* SoundStore::splitSegment(StoreSegment* segment, i64 at) {
    // An edit cut the sound inside the source: the block there keeps a digest of each piece.
    if (at < 0)
        if (std::shared_ptr<SourceWatch> w = currentWatch()) w->cut((u64)((i64)sourceEnd + at));
    StoreSegment* right = new StoreSegment(at, segment->end);
    segment->end = at;
    segments.insertAfter(segment, right);
    return right;
}

// Joins s with its successor when they continue each other in one file (never across position 0).
static bool joinNext(SegmentList& list, StoreSegment* s) {
    StoreSegment* next = s ? s->next : nullptr;
    if (!next || s->end != next->start || s->end == 0) return false;
    s->end = next->end;
    list.unlink(next);
    delete next;
    return true;
}

StoreSegment* SoundStore::mergeNeighbours(StoreSegment* segment) {
    StoreSegment* previous = segment->previous;
    if (previous && joinNext(segments, previous)) segment = previous;
    joinNext(segments, segment);
    return segment;
}

StoreSegment* SoundStore::cutSegments(SegmentCursor cursor, u64 count, SegmentList& into) {
    into.clear();
    StoreSegment* s = cursor.segment;
    if (!s) return segments.tail;
    StoreSegment* before = s->previous;
    if (cursor.offset > 0) {
        before = s;
        s = splitSegment(s, s->start + (i64)cursor.offset);
    }
    u64 left = count;
    while (left > 0 && s) {
        if (s->length() > left) splitSegment(s, s->start + (i64)left);
        StoreSegment* next = s->next;
        segments.unlink(s);
        into.append(s);
        left -= s->length();
        s = next;
    }
    // The gap stays open: whatever goes into it is merged at its joins by the caller, since joining
    // the neighbours first would leave no place to insert it.
    return before;
}

void SoundStore::insertSegments(StoreSegment* after, SegmentList& from) {
    StoreSegment* last = from.tail;
    StoreSegment* at = after;
    while (from.head) {
        StoreSegment* s = from.head;
        from.unlink(s);
        segments.insertAfter(at, s);
        at = s;
    }
    if (last) joinNext(segments, last);
    if (after) joinNext(segments, after);
}

static u64 listLength(const SegmentList& list) {
    u64 n = 0;
    for (StoreSegment* s = list.head; s; s = s->next) n += s->length();
    return n;
}

bool SoundStore::spliceNew(u64 start, u64 oldCount, u64 newCount, SegmentList& into, SegmentCursor* oldCursor,
                           SegmentCursor* newCursor) {
    // Without the space for the new bytes nothing changes.
    i64 from = workEnd;
    if (newCount > 0 && osFileLength(workFile) < from + (i64)newCount &&
        !setOsFileLength(workFile, from + (i64)newCount))
        return false;
    StoreSegment* before = cutSegments(findSegment(start), oldCount, into);
    u64 removed = listLength(into);  // never more than the sound holds
    *newCursor = {};
    if (newCount > 0) {
        StoreSegment* s = new StoreSegment(from, from + (i64)newCount);
        segments.insertAfter(before, s);
        s = mergeNeighbours(s);
        *newCursor = {s, (u64)(from - s->start)};
    } else if (before) {
        joinNext(segments, before);
    }
    workEnd += (i64)newCount;
    length = length - removed + newCount;
    *oldCursor = {into.head, 0};
    return true;
}

bool SoundStore::beginChange(SegmentCursor* oldCursor, u64 start, u64 oldCount, u64 newCount,
                             SegmentCursor* newCursor) {
    dropPending();
    SegmentCursor at = findSegment(start);
    ChangeRecord* record = new ChangeRecord;
    record->workEndBefore = (u64)workEnd;
    record->start = start;
    record->oldCount = oldCount;
    record->newCount = newCount;
    pending = record;
    // The work file is never cut back here: bytes from workEnd + newCount on stay as the caller
    // staged them (see the header).

    bool inPlace = oldCount == newCount && oldCount != 0 && oldCount <= kInPlaceLimit && at.segment &&
                   at.segment->inWorkFile() && at.segment->length() - at.offset >= oldCount;
    if (inPlace && !((osFileLength(workFile) >= workEnd + (i64)oldCount ||
                      setOsFileLength(workFile, workEnd + (i64)oldCount)) &&
                     copyRangeToFile(at, oldCount, workFile, (u64)workEnd, nullptr))) {
        // Without a copy of the old bytes they must not be overwritten: splice instead, which keeps
        // them where they are for undo.
        inPlace = false;
    }
    if (!inPlace) {
        if (!spliceNew(start, oldCount, newCount, record->list, oldCursor, newCursor)) {
            dropPending();
            *oldCursor = *newCursor = {};
            return false;
        }
        record->oldCount = listLength(record->list);
        return true;
    }
    *newCursor = at;
    record->copySegment.start = workEnd;
    record->copySegment.end = workEnd + (i64)oldCount;
    workEnd += (i64)oldCount;
    *oldCursor = {&record->copySegment, 0};
    return true;
}

void SoundStore::replaceRange(u64 start, SegmentCursor cursor, i64 newWorkEnd, bool insert, i64* addedOut) {
    i64 added = newWorkEnd - workEnd;
    if (addedOut) *addedOut = added;
    if (added <= 0) return;
    u64 end = soundEnd();
    u64 removed = insert ? 0 : std::min<u64>((u64)added, end > start ? end - start : 0);
    dropPending();
    ChangeRecord* record = new ChangeRecord;
    record->workEndBefore = (u64)workEnd;
    record->start = start;
    record->newCount = (u64)added;
    pending = record;
    StoreSegment* before = cutSegments(cursor, removed, record->list);
    record->oldCount = removed = listLength(record->list);
    // The caller wrote these bytes; should any be missing, they read as zeros.
    if (osFileLength(workFile) < newWorkEnd) setOsFileLength(workFile, newWorkEnd);
    StoreSegment* s = new StoreSegment(workEnd, newWorkEnd);
    segments.insertAfter(before, s);
    mergeNeighbours(s);
    workEnd = newWorkEnd;
    length = length - removed + (u64)added;
}

void SoundStore::undoChange(ChangeRecord* record) {
    if (!record) return;
    if (record->inPlace()) {
        workEnd -= (i64)record->oldCount;
        swapWithWork(findSegment(record->start), (u64)workEnd, record->oldCount);
        return;
    }
    SegmentList added;
    StoreSegment* before = cutSegments(findSegment(record->start), record->newCount, added);
    insertSegments(before, record->list);
    workEnd -= (i64)record->newCount;
    length = length - listLength(added) + record->oldCount;
}

void SoundStore::redoChange(ChangeRecord* record) {
    if (!record) return;
    if (record->inPlace()) {
        swapWithWork(findSegment(record->start), (u64)workEnd, record->oldCount);
        workEnd += (i64)record->oldCount;
        return;
    }
    SegmentCursor oldCursor, newCursor;
    spliceNew(record->start, record->oldCount, record->newCount, record->list, &oldCursor, &newCursor);
}

ChangeRecord* SoundStore::takePendingChange() { return std::exchange(pending, nullptr); }

// ---- readers ----

void closeStoreReader(StoreReader& reader) {
    closeQuietly(reader.work);
    freeHeapText(&reader.work.name);
}
