#pragma once
// SourceWatch: what a sound's store holds of its source file beside its stream. A second handle on
// the held file and more opens of it (SourceSpares), one for each read under way, so that a small read
// never waits for another thread's large one; the file's stamp as last accepted (size, last-write and
// change times: a cheap look, taken by readers at most every few milliseconds and after every read of
// a command); and what the page read of every 64 KiB block (SourceDigests), taken for the first few
// as the file is held, by the watch's worker from then on, and by the reads themselves.
//
// While the stamp is the accepted one and old enough that no write can share it, reads are taken as
// they come. Once it moved (or while it is too young to tell, as on a volume whose times are coarse),
// every read checks the blocks it reads against their digests itself, so that no reader waits for
// another program; the worker compares the whole file once the stamp stopped moving, or at once for
// a command that waits for its verdict. A save's copy always checks what it copies. A change of times
// or attributes alone is no change; a block (or, for a block an edit cut, a piece still read) whose
// bytes differ, or that was never known, is changed for good; a file of another size is changed whole.
//
// Made by the store when it holds a source and shared with its readers for the length of a read
// (shared_ptr): the last one deletes it, which stops the worker and closes the handles.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/gfile.h"
#include "core/types.h"
#include "mm/source_digests.h"
#include "mm/source_spares.h"

class SourceWatchWorker;

// Bytes of a source file kept by a reader: a span of a few kilobytes for its small reads (the view
// reads a frame for each column), or a whole block checked against its digest. Owned by the reader;
// valid only for the watch that filled it.
struct SourceCache {
    std::unique_ptr<u8[]> bytes;  // SourceDigests::kBlock
    u64 serial = 0;               // the watch's
    u64 at = 0;
    u32 n = 0;
    bool checked = false;  // a whole block judged as what the page read
};

// Who reads: a reader (the view, the player, the peaks) looks at the stamp before a read when the
// last look is a few milliseconds old and may use its cache; a command looks after each read, so that
// a write before or during it is judged before its bytes are handed out; a copy checks every block it
// copies against its digest whatever the stamp says, and its caller looks once at its end.
enum class SourceRead { Reader, Command, Copy };

class SourceWatch {
public:
    static const u64 kBlock = SourceDigests::kBlock;
    // Over the file the stream holds: a second handle on it, its identity and stamp; null when no
    // second handle on the same file can be had (the store then reads through its stream).
    static std::shared_ptr<SourceWatch> over(GFile& stream);
    ~SourceWatch();
    SourceWatch(const SourceWatch&) = delete;
    SourceWatch& operator=(const SourceWatch&) = delete;

    enum class Read { Done, Failed, Changed };
    // Reads n bytes at a file position as `kind` says. Changed, with nothing handed out, when a byte
    // of the range lies in a changed block or piece; Failed with the C runtime's error number (-1:
    // the end of the file) or the read fault's.
    Read read(u64 pos, u8* to, u64 n, SourceRead kind, int* error, SourceCache* cache = nullptr);
    // Looks at the stamp now; a moved one is judged on the worker (or this thread without one), the
    // caller waiting for the verdict. `wait` false: the caller goes on, its reads checking themselves.
    void look(bool wait = true);
    // An edit cut the sound at this file position: the block holding it keeps a digest per piece.
    void cut(u64 pos);
    // Reads the blocks of [from, to) and judges them against what the page read, whatever the stamp
    // says (a save's bytes read through the stream); whether none of them changed.
    bool check(u64 from, u64 to);
    bool changed(u64 from, u64 to) const { return digests->changed(from, to); }
    bool anyChanged() const { return digests->anyChanged(); }
    bool resized() const { return digests->resized(); }
    // Every block is known or changed (tests).
    bool digested() const { return digests->complete(); }
    // Reads are taken as they come (tests): the stamp is the accepted one, and old enough.
    bool settled() const { return !unsettled.load(); }
    u64 index() const { return fileIndexNumber; }
    u64 size() const { return held.size; }

    // The worker's loop (source_watch.cpp).
    void work(SourceWatchWorker* self);

private:
    SourceWatch() = default;
    bool stampNow(FileStamp* out) const;
    // Milliseconds until a write can no longer share the stamp's times (0: old enough).
    u32 msUntilOld(const FileStamp& s) const;
    // A piece through an open of its own; `hooked`: a read of a reader or a command (the piece seam).
    bool readPiece(u64 pos, u8* to, u32 n, int* error, bool hooked = false);
    Read readPlain(u64 pos, u8* to, u64 n, int* error);
    // Reads whole blocks and judges them before handing out the range.
    Read readChecked(u64 pos, u8* to, u64 n, int* error, SourceCache* cache);
    // Reads blocks [first, last] into `to` and judges them; false when the read failed.
    bool readAndJudge(size_t first, size_t last, u8* to, int* error);
    // Whether bytes read since the epoch was `seen` are what was read at the hold: the stamp is the
    // accepted one and no verdict came meanwhile.
    bool stampStill(u64 seen) const;
    // The comparison of every block with what was read (on the worker).
    void pass();
    // Digests the next blocks not yet known; false when none could be.
    bool digestSome();
    void digestAtHold();

    void* handle = nullptr;  // the second handle
    std::unique_ptr<SourceSpares> spares;
    std::unique_ptr<SourceDigests> digests;
    std::string name;  // the file's name when held, for the read fault seam
    u64 serial = 0;    // one per watch made: a reader's cache names it
    u64 fileIndexNumber = 0;
    FileStamp held;  // at the hold
    u64 timeStep = 0;  // of the volume's times (100 ns units), 0 when fine

    mutable std::mutex lock;  // accepted, the requests, the worker's wake
    std::mutex judging;       // one pass at a time without a worker
    std::condition_variable wake;
    FileStamp accepted;
    std::atomic<u64> epoch{0};  // one more at every stamp accepted: a digest taken before is not stored
    std::atomic<bool> unsettled{false};
    u64 requests = 0, judged = 0;  // passes asked for by waiters; the last one a verdict answered
    bool stopping = false;
    SourceWatchWorker* worker = nullptr;
    size_t digestCursor = 0;       // the worker's
    std::unique_ptr<u8[]> workerBuffer;  // the worker's pieces
    std::atomic<u64> lastLook{0};  // tick count of the last look
};

// Test seam: runs on the reading thread before each piece a reader or a command reads of a source
// file, between the seek of its open and its read.
extern void (*sourcePieceHook)(u64 pos, u32 n);
// Test seam: every stamp of a source file is asked of it once taken (a stamp put back in every field,
// which the platform's own calls cannot do with the change time).
extern void (*sourceStampHook)(FileStamp* stamp);
// Test seam: the step of a volume's file times in milliseconds for every watch made (0: as the volume says).
extern u32 sourceTimeStepMs;
// Test seam: the worker digests nothing in the background while set.
extern std::atomic<bool> sourceDigestsHeld;
