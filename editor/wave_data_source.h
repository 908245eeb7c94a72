#pragma once
// WaveDataSource: a wave pane's reader of visible data. For the current zoom it reads every frame,
// folds frames into (min, max) columns, takes one frame per column, or merges the peaks of the
// shared peak cache, in slices bounded by bytes and by time, so that a wide sound on a slow disk
// never holds the interface thread; it tells the cache of edits and moves the pane's saved
// positions with them. Owned by its pane. The first data source creates the process-wide FileCache,
// the last one destroys it.
#include <mutex>
#include <utility>
#include <vector>

#include "core/types.h"
#include "editor/peak_cache.h"
#include "editor/wave_view.h"
#include "mm/sound_store.h"

class GItemBase;

// The command a data source posts to its pane when new peaks are ready.
const u32 kNewPeaksNotification = 1000;
// The command a pane posts itself, and then tells its owner, once its reading failed in the folder
// for temporary files.
const u32 kTempFolderFailedNotification = 1010;

// The most bytes of samples or of peaks that one slice of a fill reads.
extern u64 waveFillSliceBytes;
// The time of one slice of a fill, in microseconds (0: its bytes alone bound it). Read in pieces of
// about 1 MB, a slice starts none once its time is spent: it ends within its time and one piece.
extern u64 waveFillSliceTime;

// Where a fill's slices stand: what is left of the window's work and how far it got.
struct WaveFillWork {
    enum Stage : u32 { EveryFrame, Fold, OnePerColumn, Merge };
    bool active = false;  // slices are left
    bool fromCache = false;
    u32 stage = EveryFrame;
    u32 column = 0;  // the next column (one per column, folding)
    u64 frame = 0;   // the next frame (every frame, folding)
    u64 done = 0, total = 0;  // of the window's frames, columns or peak bytes
    std::vector<u8> touched;  // merging: columns that hold peaks
    std::vector<float> record;  // folding picked tracks: the column's pairs of every track
    std::vector<std::pair<u64, u64>> merged;  // merging: the byte stretches taken, sorted, apart
    // A piece's samples and their values, their memory kept from piece to piece.
    std::vector<u8> piece;
    std::vector<float> values;
};

// What is left of one slice: bytes to read, and its time from its start on the source's clock.
struct WaveFillSlice {
    u64 bytes = 0;
    u64 start = 0;
    u64 time = 0;  // 0: no bound
};

class WaveDataSource : public PeakListener {
public:
    // owner: the pane told of new peaks (may be null).
    explicit WaveDataSource(GItemBase* owner = nullptr);
    WaveDataSource(const WaveDataSource&) = delete;
    WaveDataSource& operator=(const WaveDataSource&) = delete;
    ~WaveDataSource() override;

    // Reads the visible data of the view's tracks into the buffer and sets the view's read-mode
    // bits, one slice at a time: a new window, other tracks (or a change) start the work with its
    // first slice, and every further fill of the same window does the next one (news of peaks add to
    // it). Columns not read yet hold zeros, or one frame each while peaks are computed; tracks kept
    // from the window's previous tracks hold what they showed until read again. A read that fails
    // leaves no buffer: nothing is drawn rather than a flat line. False when nothing was read.
    // Interface thread.
    bool fill(FrameAxisView& view, WaveViewData& buffer);
    // Slices of the window's work are left.
    bool filling() const { return work.active; }
    // A read of the work file or the peak file failed: the folder for temporary files is gone.
    bool tempFolderFailed();
    // Fills until no slice is left.
    void fillWhole(FrameAxisView& view, WaveViewData& buffer);
    // Leaves the slices that are left (a slice failed).
    void stopFill() { work.active = false; }
    // Leaves the slices and the window (the pane let go of the buffer): news of peaks wait for the
    // next fill, and the reading figure is the cache's meanwhile.
    void dropWindow() { work = WaveFillWork(); }
    // Around every change of the store: pause before it (waits for a running step), resume after.
    void pauseCache();
    void resumeCache();
    // Closes the cache handle and takes the sound; answers the bytes per frame.
    u32 setFormat(SoundStore* store, u32 encoding, u32 tracks, u64 start, u64 length);
    void close();
    // Lets go of its handle on the sound's work file.
    void closeFiles();
    void invalidateFrom(u64 byte);
    void invalidate(u64 from, u64 to);
    void invalidateAll();
    void setLength(u64 length);
    void addLength(i64 delta);
    // While slices are left, percent of the window read (below 100), at most the cache's; else -1
    // without a cache handle, the cache's percent with one (100 when complete).
    i32 loadProgress();
    void moveToFront();
    // Tells the owner that new peaks are ready; posts kNewPeaksNotification. Worker thread.
    virtual void notifyOwner();

    // After [start, start + oldLength) of the store became newLength bytes: moves the saved
    // selections, bookmarks and play start, appends the bookmarks it deleted to `removed`, then
    // invalidates the cache (the changed range, or everything from start and the new length).
    void adjustPositionsForEdit(WavePositions& positions, u64 start, u64 oldLength, u64 newLength,
                                BookmarkList& removed);

    void onPeaksComplete() override { newPeaks(); }
    void onPeaksProgress() override { newPeaks(); }

    // Live data sources, and the cache they share (null when none lives).
    static u32 liveCount();
    static FileCache* sharedCache();

    i32 encoding = 0;
    i32 tracks = 0;
    u64 dataStart = 0;
    u64 dataLength = 0;
    i32 frameBytes = 1;
    PeakHandle* handle = nullptr;
    SoundStore* store = nullptr;
    GItemBase* owner;

protected:
    // Store bytes [from, to) into memory; the only place that reads the sound.
    virtual bool readSound(u8* to, u64 from, u64 end);
    // The peaks of computed stretches into the buffer's columns; the only place that reads the peak
    // file.
    virtual bool readPeaks(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches,
                           WaveViewData& buffer);
    // Microseconds of a steady clock; the only time a fill asks.
    virtual u64 clock();

private:
    void newPeaks();
    // sameWindow: the buffer holds this window (of other tracks, maybe).
    void startWork(const FrameAxisView& view, WaveViewData& buffer, const std::vector<u32>& wanted, bool fromCache,
                   bool sameWindow);
    // Of units of every track's `width` values, the picked tracks' (all of them without picks).
    void pickTracks(const std::vector<u32>& picks, const float* from, u32 units, u32 width, float* to) const;
    // One slice: pieces read until its bytes or its time are spent.
    void runSlice(const FrameAxisView& view, WaveViewData& buffer);
    // No piece is left to the slice.
    bool spent(const WaveFillSlice& slice);
    // Each stage reads while the slice is not spent and takes what it read from its bytes.
    void readEveryFrame(WaveViewData& buffer, WaveFillSlice& slice);
    void foldColumns(const FrameAxisView& view, WaveViewData& buffer, WaveFillSlice& slice);
    void readOnePerColumn(const FrameAxisView& view, WaveViewData& buffer, WaveFillSlice& slice);
    // readSound; a failure ends the window's work, which then shows nothing (never zeros).
    bool readPiece(u8* to, u64 from, u64 end);
    // Merges computed peaks not merged yet; false when it failed.
    bool mergePeaks(const FrameAxisView& view, WaveViewData& buffer, WaveFillSlice& slice);
    void finishWork(bool whole);

    std::mutex dataLock;  // guards the three flags
    u8 newPeaksFlag = 0;
    u8 changed = 0;
    u8 complete = 1;
    StoreReader reader;
    WaveFillWork work;
    bool readFailed = false;  // the slice's read failed
    bool workFileFailed = false;
    // The window whose read failed: not read again until it, its tracks or the sound change.
    struct FailedWindow {
        bool set = false;
        bool fromCache = false;
        u32 mode = 0;
        u64 firstByte = 0, endByte = 0;
        f64 pixelsPerFrame = 0.0;
        std::vector<u32> tracks;
    } failedWindow;
};
