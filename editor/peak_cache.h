#pragma once
// The process-wide background peak cache. For every run of F frames of a sound it keeps, per track,
// the smallest and the largest sample (two f32) in a headerless temp file, computed by one worker
// thread of lowest priority in steps of about 8 MB of source data, as many steps at once as the
// processor has cores (the worker's lanes). Wave panes hold a PeakHandle on
// a PeakEntry; panes showing the same file from the same offset share the entry and its file.
//
// FileCache owns its handles and entries; the cache lock guards both lists, every entry field (not
// the peak file's content) and the worker pointer. Lock order: the cache lock, then the worker's.
// Entries are deleted when their last handle and the worker let go; their peak files are removed
// after, on a thread of their own.
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "core/gfile.h"
#include "core/task_queue.h"
#include "core/types.h"
#include "editor/wave_view.h"
#include "mm/sound_format.h"

class FileCache;
class SoundStore;
struct StoreReader;

// Told on the worker thread with the cache lock held; must not call into the cache.
class PeakListener {
public:
    virtual ~PeakListener() = default;
    virtual void onPeaksComplete() = 0;
    virtual void onPeaksProgress() = 0;
};

struct PendingRange {
    PendingRange* previous = nullptr;
    PendingRange* next = nullptr;
    u64 start = 0;
    u64 end = 0;  // exclusive
};

class PeakEntry {
public:
    PeakEntry() = default;
    PeakEntry(const PeakEntry&) = delete;
    PeakEntry& operator=(const PeakEntry&) = delete;
    // Closes the event and the peak file, deletes the pending ranges; the file is removed later.
    ~PeakEntry();

    // Block, frame, record and step bytes and frames per peak from tracks and encoding.
    void setGeometry();

    // Byte positions (store positions, start <= p).
    u64 roundDownToPeak(u64 p) const;
    u64 roundUpToPeak(u64 p) const;  // not beyond end
    // Peak-file offsets of the peaks over [p, q).
    void toPeakFileRange(u64 p, u64 q, u64* from, u64* to) const;

    void addPending(u64 from, u64 to);
    void removePending(u64 from, u64 to);
    void setLength(u64 length);
    void resetPending();
    void clearPending();
    bool hasPending() const { return pendingHead != nullptr; }
    u64 pendingBytes() const;

    // One step of the worker, without the cache lock: reads [from, to) of the owner store through the
    // caller's reader (it opens the work file when a read needs it) and buffer, into the records of
    // its peaks (any thread; several at once). False on any file failure, and once the entry is
    // halted before a piece after the first.
    bool foldPeaks(u64 from, u64 to, std::vector<float>& peaks, std::vector<u8>& source, StoreReader& reader);
    // Writes a step's records to the peak file (one thread at a time).
    bool writePeaks(u64 from, const std::vector<float>& peaks);
    // Folds the computed peaks under the window into columns (view.columnCount x tracks pairs);
    // columns without a computed peak keep what they held. Cache lock held.
    bool readColumns(const FrameAxisView& view, float* columns);
    // readColumns in two parts. Under the cache lock: the stretches [p, q) of the window that are not
    // pending (false without a peak file). Then, without it, their peaks into the columns: a computed
    // record is rewritten only after an edit made it pending again, so the steps that end meanwhile
    // need not wait for the read.
    // With `touched` (a flag per column), a column that holds peaks folds the stretches' peaks in
    // instead of taking the first one, and every column given a peak is flagged. With `picks` (the
    // tracks wanted, ascending), a column holds the pairs of those tracks only.
    bool computedStretches(const FrameAxisView& view, std::vector<std::pair<u64, u64>>& stretches) const;
    bool readStretches(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches, float* columns,
                       u8* touched = nullptr, const std::vector<u32>* picks = nullptr);
    // -1 without a peak file or once failed; 100 when nothing is pending; else at most 99.
    i32 loadProgress() const;

    PeakEntry* previous = nullptr;
    PeakEntry* next = nullptr;
    PendingRange* pendingHead = nullptr;
    PendingRange* pendingTail = nullptr;
    FileInfo file = {};  // the file the entry is of
    GFile cacheFile;
    GFile peakReader;  // readStretches's, under readerLock
    std::vector<float> peakPiece;  // the piece it read last, under readerLock
    std::mutex readerLock;
    u32 references = 0;
    u32 tracks = 1;
    u32 encoding = 2;
    u64 start = 0;
    u64 end = 0;
    u8 paused = 0;
    u8 busy = 0;
    u8 stale = 0;
    // Its peak file could not be made or written, or the sound's work file read: it computes no
    // more (the folder for temporary files is gone), and its readers read the sound instead.
    u8 failed = 0;
    // Paused or let go of: a running step ends unfinished at its next piece; let go of, a step that
    // has folded its peaks does not write them (both set under the cache lock).
    std::atomic<bool> halted{false}, dropped{false};
    void* event = nullptr;  // manual reset; signalled when a step on the entry ends
    i32 blockBytes = 0;     // source bytes per peak
    i32 frameBytes = 0;
    i32 recordBytes = 0;    // R = 8 x tracks
    i32 stepBytes = 0;
    i32 framesPerPeak = 0;  // F
    SoundStore* owner = nullptr;

private:
    void unlinkPending(PendingRange* range);
    void insertPendingBefore(PendingRange* before, u64 from, u64 to);  // null: at the tail
};

// One user's hold on an entry (entry null when the file identity was unreadable: every operation
// then does nothing and answers false). Created by FileCache::request, deleted by release.
class PeakHandle {
public:
    // The sound's data in [from, to) changed.
    void invalidate(u64 from, u64 to);
    void setLength(u64 length);
    // The worker skips the entry; a running step on it ends at its next piece, unfinished, and is
    // waited for.
    void pause();
    void resume();
    bool isPaused();
    void moveToFront();
    bool isComplete();
    // The entry failed in the folder for temporary files (PeakEntry::failed).
    bool failed();
    bool readColumns(const FrameAxisView& view, float* columns);
    // readColumns in parts: the window's computed stretches, then the merge of some of them
    // (PeakEntry's); false without a peak file.
    bool computedStretches(const FrameAxisView& view, std::vector<std::pair<u64, u64>>& stretches);
    bool readStretches(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches, float* columns,
                       u8* touched, const std::vector<u32>* picks);
    // Source bytes per peak and bytes per peak record (1 without an entry); fixed for the entry.
    u64 blockBytes() const { return entry ? (u64)entry->blockBytes : 1; }
    u64 recordBytes() const { return entry ? (u64)entry->recordBytes : 1; }
    i32 loadProgress();

    PeakHandle* previous = nullptr;
    PeakHandle* next = nullptr;
    PeakEntry* entry = nullptr;
    FileCache* cache = nullptr;
    PeakListener* listener = nullptr;
};

class PeakCacheWorker : public ThreadObject {
public:
    explicit PeakCacheWorker(FileCache* cache) : cache(cache) {}
    void run() override;

    FileCache* cache;
};

class FileCache {
public:
    FileCache() = default;
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;
    ~FileCache() { destroy(); }

    // A new handle on the entry for (the store's file, offset); the entry starts fully pending.
    PeakHandle* request(SoundStore* owner, u64 offset, u64 length, u32 tracks, u32 encoding, PeakListener* listener);
    // Deletes the handle; waits for a step running on its entry, so the owner store may go after. The
    // last handle halts the step.
    void release(PeakHandle* handle);
    // Stops the worker (waiting for it) and deletes every handle and entry.
    void destroy();
    // Starts the worker when none runs; cache lock held.
    void wake();
    void workerLoop(PeakCacheWorker* self);

    // workTempFolder + "\" + prefix + "%04d.tmp"; a negative index takes the shared temp counter.
    static void tempFileName(GString& out, const char* prefix, i32 index);

    std::mutex lock;
    PeakEntry* entries = nullptr;  // served head first
    PeakEntry* entriesLast = nullptr;
    PeakHandle* handles = nullptr;
    PeakHandle* handlesLast = nullptr;
    PeakCacheWorker* worker = nullptr;

    void deleteEntryLocked(PeakEntry* entry);
    // Waits (the lock released meanwhile) for a step running on the entry to end.
    void waitForStep(std::unique_lock<std::mutex>& held, PeakEntry* entry);
};

// Test seams. The step hook runs on the worker once the first source piece of a step is read (or
// failed); the retry delay is the pause after a stale or failed step; the idle hook runs on a worker
// that found nothing to do, its lanes gone, the cache lock released, before it looks a last time.
// The lane count, when not 0, replaces the cores (read as a worker starts).
extern void (*peakStepHook)(PeakEntry* entry, u64 from, u64 to);
extern u32 peakRetryDelay;
extern u32 peakLaneCount;
extern void (*peakIdleHook)();
