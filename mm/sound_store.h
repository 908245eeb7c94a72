#pragma once
// The sample data of one sound: an ordered list of segments over the sound's source file and a work
// file to which every new byte is appended. Edits splice segments (or, when small and inside one
// work segment, swap bytes in place); each edit leaves a ChangeRecord that undoes and redoes it.
//
// Positions: callers pass sound positions (the first sample byte is at dataOffset). Segments hold
// signed positions: p >= 0 is byte p of the work file, p < 0 is byte sourceEnd + p of the source.
//
// The source file is opened once, by open or reopen, and held until clear or the next reopen, so
// that the sound stays readable when another program removes or renames the file or its folder.
// Reads of its bytes go through the source watch's opens of the held file, each read through one of
// its own, without a lock, the watch telling a rewrite of the bytes still read from a mere touch; a
// multi-read operation reads the held stream under a small lock of its own (sourceLock). A thread
// holding the small lock never waits for the store's mutex.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/arrays.h"
#include "core/gfile.h"
#include "core/gstring.h"
#include "core/shared_recursive_mutex.h"
#include "core/scoped_hold.h"
#include "core/types.h"
#include "mm/source_watch.h"

class ErrorHandler;
class JobProgress;

struct StoreSegment {
    StoreSegment* previous = nullptr;
    StoreSegment* next = nullptr;
    i64 start = 0;
    i64 end = 0;  // exclusive

    StoreSegment() = default;
    StoreSegment(i64 start, i64 end) : start(start), end(end) {}
    u64 length() const { return (u64)(end - start); }
    bool inWorkFile() const { return start >= 0; }
};

// A doubly linked list that owns its segments.
struct SegmentList {
    StoreSegment* head = nullptr;
    StoreSegment* tail = nullptr;

    SegmentList() = default;
    SegmentList(const SegmentList&) = delete;
    SegmentList& operator=(const SegmentList&) = delete;
    ~SegmentList() { clear(); }

    bool empty() const { return head == nullptr; }
    void clear();
    // Links s after `after`, or at the head when after is null.
    void insertAfter(StoreSegment* after, StoreSegment* s);
    void append(StoreSegment* s) { insertAfter(tail, s); }
    void unlink(StoreSegment* s);
};

// A position in the segment list; a null segment is the end of the sound.
struct SegmentCursor {
    StoreSegment* segment = nullptr;
    u64 offset = 0;

    // Moves on by count bytes; landing exactly on a segment end moves to the next segment.
    void advance(u64 count);
};

// One edit: the segments it cut out of the sound, or for an in-place edit the work-file range that
// holds the other version of the bytes.
struct ChangeRecord : GCommonObject {
    u64 workEndBefore = 0;
    u64 start = 0;  // sound position
    u64 oldCount = 0;
    u64 newCount = 0;
    StoreSegment copySegment{-1, -1};
    SegmentList list;
    u32 flag = 0;

    bool inPlace() const { return copySegment.start >= 0; }
};

struct StoreSource {
    u64 dataOffset = 0;
    u64 size = 0;
    u32 frameSize = 0;  // bytes per frame; 0 counts as 1
};

// A reader's own handle on a store's work file, for a reader on another thread (readPages): it is
// opened when a read first needs it, its failures going to the handler given. The source file is
// read through the store's watch.
struct StoreReader {
    StoreReader() = default;
    explicit StoreReader(ErrorHandler* handler) : work(handler) {}
    GFile work;
    SourceCache source;
    bool workFailed = false;  // a read of the work file failed (kept until the reader's owner clears it)
};

// What became of a store's source file since it was opened or last re-based, asked of the held
// handle and of the name.
enum class SourceState {
    Same,       // the name names the file held, as it was
    Gone,       // no file at the name (removed, or its folder renamed or removed); the held bytes are whole
    Replaced,   // another file at the name; the held bytes are whole
    Rewritten,  // the held file itself was written or cut: its bytes are not the sound's any more
};

// Told once when a read finds the source file rewritten (on the reader's thread).
class SourceWatcher {
public:
    virtual void onSourceRewritten() = 0;

protected:
    ~SourceWatcher() = default;
};

class SoundStore {
public:
    SoundStore() = default;
    SoundStore(const SoundStore&) = delete;
    SoundStore& operator=(const SoundStore&) = delete;
    ~SoundStore();

    // Opens the source file (when named) and a fresh work file "undo%04d.tmp" in the work temp
    // folder over the given source data. False (and an empty store) when either cannot be opened.
    bool open(const char* sourceName, const StoreSource& source, ErrorHandler* handler);
    // Re-bases the store on a newly written source file, which it holds from now on in place of the
    // old one; every earlier change record is invalid. Unlocked, it is left unlocked; while a caller
    // holds the lock, the lock stays. False when the new file could not be opened: the store keeps
    // its name and reads no source until holdAgain holds it.
    bool reopen(const char* sourceName, const StoreSource& source);
    // Whether a reopen's file is still to be held; tries to hold it (true once held).
    bool holdMissing() const { return holdPending; }
    bool holdAgain();
    // Whether the named file is the file the store holds.
    bool isSourceFile(const char* name);
    // Closes (and so deletes) the work file, lets go of the source file and forgets everything.
    void clear();

    // Enters the store's critical section for the caller's reads, writes and changes; failures go
    // to the handler meanwhile. Nested calls on one thread are counted. False (the store left
    // unlocked) only when the lock check refuses.
    bool lock(ErrorHandler* handler);
    void unlock();

    // The handler given to lock (or open): operations report their own failures there.
    ErrorHandler* errorHandler() const { return workFile.handler; }
    // The lock holder's handler: the source reads of the holder report there.
    ErrorHandler* holderHandler = nullptr;
    // Set by the lock holder while it writes the sound into a file (SourceCopyScope): its reads of the
    // source are copies, every block checked against what the page read whatever the stamp says.
    bool holderCopies = false;

    // Reads n bytes of the source file at a file position through the watch, no lock taken; a
    // failure goes to the handler (null: none). A source found rewritten is not read (false,
    // zeros), and is said to the handler unless quiet, as said elsewhere when the watcher was told of
    // it (the page says it once). The stamp is looked at as `kind` says.
    bool readSource(u64 pos, u8* to, u64 n, ErrorHandler* handler, bool quietWhenRewritten = false,
                    SourceRead kind = SourceRead::Reader, SourceCache* cache = nullptr);
    // What a multi-read operation reads of the held file besides what it reads through the watch:
    // those bytes are checked against what the page read once it is done.
    enum class SourceSpan { Nothing, OutsideSound, Whole };
    // Runs a multi-read operation on the held source file with the source to itself: the same
    // rules. False without running it when there is no source or it was found rewritten.
    bool withSource(ErrorHandler* handler, const std::function<bool(GFile&)>& work, bool quietWhenRewritten = false,
                    SourceSpan read = SourceSpan::Nothing);
    // Whether the bytes [from, to) of the held file are as the page read them, judged now whatever the
    // stamp says (a file written from the held file through another stream); else the rewrite is said
    // to the handler. True without a watch.
    bool sourceStillRead(u64 from, u64 to, ErrorHandler* handler);
    // What became of the source file: asked of the held handle and of the name. A rewritten source
    // is never read again (until the store is re-based or opened anew).
    SourceState checkSource();
    bool sourceRewritten() const { return rewritten; }
    // Whether every block of the held source has its digest; whether its reads are taken as they
    // come, its stamp judged (tests).
    bool sourceDigested();
    bool sourceSettled();
    // Whether some byte of the sound is still read from the source file.
    bool readsSource() const;
    // The identity of the held source file, else of the work file; false when neither can be asked.
    bool fileIdentity(FileInfo* out);
    // The watcher told of a rewritten source; set to null before the watcher goes, which waits for
    // a notice under way on another thread.
    void setWatcher(SourceWatcher* w);

    SegmentCursor findSegment(u64 soundPos) const;
    // Sound position of a cursor (the end of the sound for a null segment).
    u64 positionOf(const SegmentCursor& cursor) const;
    u64 soundEnd() const { return dataOffset + length; }

    // Piecewise transfers between the sound and memory or a file. A failed piece has been reported
    // by its file and is skipped (read as zeros); the answer is false when any piece failed. Only
    // work-file pieces are written: a write that meets a source piece skips it and answers false.
    bool readRange(SegmentCursor cursor, u64 count, u8* destination);
    bool writeRange(SegmentCursor cursor, u64 count, const u8* source);
    // Copies count bytes from the cursor to target at targetPos (the target may be the work file).
    // After each piece the progress object's stage is committed. The copy ends at the first piece
    // that failed or was cut short by a cancel: false.
    bool copyRangeToFile(SegmentCursor cursor, u64 count, GFile& target, u64 targetPos, JobProgress* progress);
    // Copies count bytes of source, from its position 0 on, into the work-file segments from the cursor.
    bool fillFromFile(SegmentCursor cursor, GFile& source, u64 count, JobProgress* progress);
    // Exchanges the bytes of the work-file segments from the cursor with the work file from workPos.
    bool swapWithWork(SegmentCursor cursor, u64 workPos, u64 count);
    // Reads [from, to) into destination for a reader on another thread: work-file bytes through the
    // reader's handle, source bytes through the store's. It takes a reader's share of the store's
    // mutex to find where the bytes lie, so it waits while another thread holds the lock, but never
    // for another reader; it reads them after letting go of it, and again under the whole mutex when
    // the store was locked or reopened meanwhile. The reader's work handle is opened when a read first needs it.
    // A source found rewritten reads as zeros, quietly: the watcher says it.
    bool readPages(u8* destination, u64 from, u64 to, StoreReader& reader);

    // Prepares replacing oldCount bytes at start by newCount bytes. The old bytes stay readable from
    // *oldCursor; exactly newCount new bytes are to be written at *newCursor, and their content is
    // not defined until then: the caller writes every one of them. A small equal-size edit inside one
    // work segment is made in place when its old bytes could be copied aside, else it is spliced like
    // any other. When the work file cannot grow to take the new bytes (reported by it) the change is
    // refused: false, the sound unchanged, no pending record and both cursors at the end.
    // Staging: the new bytes (or the copy of the old ones) take [workEnd, workEnd + newCount) of the
    // work file; everything from workEnd + newCount on is left as it is. So a caller may write data
    // there before the change (a paste staged in the work file) or after it (a scratch area behind
    // the new bytes) and still read it afterwards; the work file only grows.
    bool beginChange(SegmentCursor* oldCursor, u64 start, u64 oldCount, u64 newCount, SegmentCursor* newCursor);
    // Splices the bytes the caller appended to the work file, [workEnd, newWorkEnd), into the sound
    // at start (cursor at start): inserted, or replacing as many bytes (never past the sound's end).
    void replaceRange(u64 start, SegmentCursor cursor, i64 newWorkEnd, bool insert, i64* added);
    // Undo and redo, exact in stack order: undo the newest applied record, redo the next one.
    void undoChange(ChangeRecord* record);
    void redoChange(ChangeRecord* record);
    // The record of the last edit; the caller owns it afterwards.
    ChangeRecord* takePendingChange();

    // List operations.
    StoreSegment* splitSegment(StoreSegment* segment, i64 at);
    // Joins the segment with neighbours that continue it in its file; returns the joined segment.
    StoreSegment* mergeNeighbours(StoreSegment* segment);
    StoreSegment* cutSegments(SegmentCursor cursor, u64 count, SegmentList& into);
    void insertSegments(StoreSegment* after, SegmentList& from);
    // False, with nothing changed, when the work file cannot grow to take the new bytes.
    bool spliceNew(u64 start, u64 oldCount, u64 newCount, SegmentList& into, SegmentCursor* oldCursor,
                   SegmentCursor* newCursor);

    GFile workFile;
    i64 workEnd = 0;
    u64 dataOffset = 0;
    u64 sourceEnd = 0;
    u64 length = 0;
    u32 frameSize = 1;
    SegmentList segments;
    // Changed only under both the mutex and the small lock.
    GString sourceName;
    // Read, deny writing, others may rename and delete it; touched only under sourceLock.
    GFile sourceFile;
    std::recursive_mutex sourceLock;
    SharedRecursiveMutex mutex;  // readPages shares it
    u64 changes = 0;  // one per lock, reopen or clear: readPages's check
    u32 locked = 0;  // nesting depth of lock()
    ChangeRecord* pending = nullptr;

private:
    // Takes the mutex, whole or a reader's share; one held by another thread is waited for after the
    // wait hook ran.
    void takeMutex();
    void shareMutex();
    void setHandlers(ErrorHandler* handler);
    void releaseFiles();
    void dropPending();
    // Under both locks: lets go of the held source; holds the named file instead (a failure goes to
    // the handler).
    void dropSource();
    bool holdSource(const char* name, ErrorHandler* handler);
    // Under the small lock: whether the bytes the store still needs of the held file (the sound's
    // and, for a save, the rest of the file) are as they were. A moved stamp is judged first, the
    // caller waiting for the verdict unless it is a reader.
    bool heldUnchanged(SourceWatch* w, bool wait = true);
    bool neededBytesChanged(SourceWatch& w, bool wholeFile);
    // Marks the source rewritten; the first call tells the watcher (after the caller let go of the
    // small lock). Whether a watcher was told, which says it.
    bool noteRewrite();
    std::shared_ptr<SourceWatch> currentWatch();
    // Fresh bookkeeping over the source data: one source segment, an empty work file.
    void setSource(const StoreSource& source);
    // Reads (or writes) piece by piece: work-file pieces through the given file, source pieces through
    // the watch as `kind` says (reported to the handler; a reader's rewrite quietly).
    bool transfer(SegmentCursor cursor, u64 count, u8* memory, bool toMemory, GFile& work, ErrorHandler* sourceHandler,
                  SourceRead kind);
    // withSource; a reader does not wait for the verdict on a moved stamp.
    bool useSource(ErrorHandler* handler, const std::function<bool(GFile&)>& work, bool quietWhenRewritten,
                   SourceSpan read, bool wait);
    // After a copy of the sound: whether the bytes of the source it still reads are as the page read
    // them, the stamp judged; else the rewrite is said to the handler.
    bool soundStillRead(ErrorHandler* handler);
    // Says that the source was found rewritten: said elsewhere when the watcher was told of it.
    void reportRewritten(ErrorHandler* handler, bool told);


    // The held file's watch, swapped under the small lock and taken under watchLock alone (readers
    // share it), so that a reader never waits for a multi-read; under the small lock, the file's identity
    // (asked once, when first needed: its volume costs milliseconds) and index, and its stamp when
    // there is no watch.
    std::shared_ptr<SourceWatch> watch;
    SharedRecursiveMutex watchLock;
    void setWatch(std::shared_ptr<SourceWatch> w);
    FileInfo identity = {};
    bool identityKnown = false;
    u64 identityIndex = 0;
    bool heldIdentity(FileInfo* out);
    FileStamp stamp;
    std::atomic<bool> rewritten{false};
    bool rewriteTold = false;  // under watcherLock
    std::atomic<bool> holdPending{false};
    std::mutex watcherLock;
    SourceWatcher* watcher = nullptr;
};

// Test seam: runs on a thread that finds the store's mutex held by another, before it waits for it.
extern void (*storeWaitHook)(SoundStore* store);
// Test seam: a true answer fails the hold of the named source file, as a file that cannot be opened.
extern bool (*storeHoldFault)(const char* name);
// Test seam: asked by lock with its handler once the store is taken; false fails the lock as a
// source that cannot be opened does (the seam reports to the handler, which may throw).
extern bool (*storeLockCheck)(SoundStore* store, ErrorHandler* handler);

inline void unlockStore(SoundStore& store) { store.unlock(); }

// The lock holder's reads of the source as copies (SoundStore::holderCopies) for a scope.
class SourceCopyScope {
public:
    explicit SourceCopyScope(SoundStore& store) : store(store), was(store.holderCopies) { store.holderCopies = true; }
    ~SourceCopyScope() { store.holderCopies = was; }
    SourceCopyScope(const SourceCopyScope&) = delete;
    SourceCopyScope& operator=(const SourceCopyScope&) = delete;

private:
    SoundStore& store;
    bool was;
};

// The store's lock (SoundStore::lock) for a scope, or handed on to whoever gives it back.
class StoreLock : public ScopedHold<SoundStore, unlockStore> {
public:
    StoreLock() = default;
    // Locks; held() tells whether the lock was taken. An exception of the lock leaves it untaken.
    StoreLock(SoundStore& store, ErrorHandler* handler) : ScopedHold(store.lock(handler) ? &store : nullptr) {}
};

// Closes the reader's handle quietly (it is opened again when a read needs it).
void closeStoreReader(StoreReader& reader);
