#pragma once
// SourceWatch: what a sound's store holds of its source file beside its stream. More opens of the
// same file, one for each read under way, so that a small read never waits for another thread's
// large one; the file's stamp as last accepted (size, last-write and change times: a cheap look,
// taken by readers at most every few milliseconds and after every read of a command); a digest of
// every 64 KiB block, taken for the first few as the file is held and for the rest by the watch's
// worker once the readers are quiet; and, when the stamp moved, the worker's comparison of every
// block with its digest while the readers wait for it. A change of times or attributes alone is no
// change; a block whose bytes differ, or that was never digested, is changed for good; a file of
// another size is changed whole.
//
// Made by the store when it holds a source and shared with its readers for the length of a read
// (shared_ptr): the last one deletes it, which stops the worker and closes the second handle.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/gfile.h"
#include "core/types.h"

class SourceWatchWorker;

// A few kilobytes of a source file kept by a reader for its small reads (the view reads a frame for
// each column). Owned by the reader; valid only for the watch that filled it.
struct SourceCache {
    std::unique_ptr<u8[]> bytes;
    u64 serial = 0;  // the watch's
    u64 at = 0;
    u32 n = 0;
};

// Who reads: a reader (the view, the player, the peaks) looks at the stamp before a read when the
// last look is a few milliseconds old and may use its cache; a command looks after each read, so
// that a write before or during it is judged before its bytes are handed out; a copy looks as a
// reader does and its caller looks once at its end. None digests: the worker does.
enum class SourceRead { Reader, Command, Copy };

class SourceWatch {
public:
    // Bytes per digested block.
    static const u64 kBlock = 1 << 16;
    // Over the file the stream holds: a second handle on it, its identity and stamp; null when no
    // second handle on the same file can be had (the store then reads through its stream).
    static std::shared_ptr<SourceWatch> over(GFile& stream);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    enum class Read { Done, Failed, Changed };
    // Reads n bytes at a file position, in pieces of up to a megabyte, looking at the stamp as `kind`
    // says; a moved one is judged. Changed, with nothing handed out, when a byte of the range lies
    // in a changed block; Failed with the C runtime's error number (-1: the end of the file) or the
    // read fault's. A reader's small read is served from its cache when given.
    Read read(u64 pos, u8* to, u64 n, SourceRead kind, int* error, SourceCache* cache = nullptr);
    // Looks at the stamp now; a moved one is judged (on the worker, the caller waiting).
    void look();
    // Whether a byte of [from, to) lies in a changed block.
    bool changed(u64 from, u64 to) const;
    // Whether any block changed; whether the file's size did (every block changed).
    bool anyChanged() const { return changedBlocks.load() > 0; }
    bool resized() const { return sizeChanged.load(); }
    // Every block has its digest or is changed (tests).
    bool digested() const;
    // The file's index as it was held.
    u64 index() const { return fileIndexNumber; }
    u64 size() const { return held.size; }

    // The worker's loop (source_watch.cpp).
    void work(SourceWatchWorker* self);

private:
    SourceWatch() = default;
    bool readPiece(u64 pos, u8* to, u32 n, int* error);
    // Judges a moved stamp: asks the worker, or compares on this thread when there is none.
    void judge();
    // The comparison and the background digests (on the worker).
    void compare();
    bool digestSome();
    void digestAtHold();
    bool stampIsAccepted(u64 epochSeen);
    void markChanged(size_t block);
    size_t blockCount() const { return (size_t)((held.size + kBlock - 1) / kBlock); }
    u64 blockEnd(size_t block) const;

    void* handle = nullptr;      // the second handle
    // More opens of the same file object, one per read under way, each with its file position.
    struct Spare {
        void* handle;
        u64 at;
    };
    std::mutex spareLock;
    std::vector<Spare> spare;
    std::string name;            // the file's name when held, for the read fault seam
    u64 serial = 0;  // one per watch made: a reader's cache names it
    u64 fileIndexNumber = 0;
    FileStamp held;  // at the hold

    mutable std::mutex lock;  // accepted, the judge's state, the worker's wake
    std::mutex judging;       // one judge at a time without a worker
    std::condition_variable wake;
    FileStamp accepted;
    std::atomic<u64> epoch{0};  // one more at every verdict: a digest taken before is not stored
    bool judgeAsked = false;
    std::atomic<bool> stopping{false};
    u64 verdicts = 0;
    SourceWatchWorker* worker = nullptr;

    // Per block: 0 not yet digested, 1 changed, else its digest.
    std::unique_ptr<std::atomic<u64>[]> digests;
    std::atomic<size_t> changedBlocks{0};
    std::atomic<bool> sizeChanged{false};
    std::atomic<size_t> undigested{0};
    size_t digestCursor = 0;                 // the worker's
    std::atomic<u64> lastLook{0};     // tick count of the last look
    std::atomic<u64> readerBytes{0};  // read by the readers so far: the worker's sign of quiet
};

// Test seam: runs on the reading thread before each piece of a positioned read of a source file.
extern void (*sourcePieceHook)(u64 pos, u32 n);
// Test seam: how long the readers must be quiet before the worker digests (milliseconds).
extern u32 sourceDigestQuietMs;
