/*
 * Reads the visible window of a sound into a float buffer for drawing, a bounded slice at a time,
 * so that a long sound does not block the caller. fill picks a read mode from the zoom, lets
 * startWork lay out the buffer when the window, the tracks or the data changed, and has runSlice
 * advance the stage kept in work; the caller repeats it while work is active. Far zooms take peaks
 * from a file cache shared by the live sources, which reports fresh ones through newPeaks. The
 * flags changed, newPeaksFlag and complete are guarded by dataLock. Edits must pause the cache
 * before the length changes.
 */
#include "editor/wave_data_source.h"

#include <windows.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/app_settings.h"
#include "editor/peak_fold.h"
#include "gui/kernel/posting.h"

namespace {
// The first source creates the shared cache and the last one deletes it.
u32 liveSources = 0;
FileCache* cacheOfSources = nullptr;

// Bytes of samples or of peaks read per piece.
const u64 kPieceBytes = 1u << 20;

// Clamped at zero, since a piece may cost more than the slice has left and the unsigned difference
// would wrap.
void take(WaveFillSlice& slice, u64 bytes) { slice.bytes -= std::min(slice.bytes, bytes); }
}  // namespace

// Limits of one fill: bytes read, and microseconds as counted by clock. A time of 0 switches the
// time limit off, while 0 bytes is taken as 1 so that a slice still makes one step.
u64 waveFillSliceBytes = 16u << 20;
u64 waveFillSliceTime = 30000;

WaveDataSource::WaveDataSource(GItemBase* owner) : owner(owner) {
    if (liveSources++ == 0) cacheOfSources = new FileCache;
}

WaveDataSource::~WaveDataSource() {
    // The handle goes back to the cache before the last source deletes that cache.
    close();
    if (--liveSources == 0) {
        delete cacheOfSources;  // destroys every entry and stops the worker
        cacheOfSources = nullptr;
    }
}

u32 WaveDataSource::liveCount() { return liveSources; }

FileCache* WaveDataSource::sharedCache() { return cacheOfSources; }

void WaveDataSource::pauseCache() {
    if (handle) handle->pause();
}

void WaveDataSource::resumeCache() {
    if (handle) handle->resume();
}

u32 WaveDataSource::setFormat(SoundStore* soundStore, u32 soundEncoding, u32 trackCount, u64 start, u64 length) {
    // The handle was requested for the old store and layout, so it is released before the fields
    // change; fill requests a new one.
    close();
    store = soundStore;
    encoding = (i32)soundEncoding;
    tracks = (i32)trackCount;
    dataStart = start;
    dataLength = length;
    frameBytes = (i32)(trackCount * bytesPerSampleOf(soundEncoding));
    // Two tracks of 2-byte samples make 4. A format without tracks gets 1, because byte positions
    // are divided by this throughout.
    if (frameBytes <= 0) frameBytes = 1;
    return (u32)frameBytes;
}

void WaveDataSource::close() {
    work.active = false;
    if (handle) {
        cacheOfSources->release(handle);
        handle = nullptr;
    }
    std::lock_guard<std::mutex> held(dataLock);
    // Makes the next fill start over even when its window looks the same.
    changed = 1;
}

void WaveDataSource::closeFiles() { closeStoreReader(reader); }

void WaveDataSource::invalidateFrom(u64 byte) { invalidate(byte, dataStart + dataLength); }

// The bytes are positions in the store, so they include dataStart. The lock is given up before the
// handle is called, so that a newPeaks arriving meanwhile can take it.
void WaveDataSource::invalidate(u64 from, u64 to) {
    {
        std::lock_guard<std::mutex> held(dataLock);
        changed = 1;
    }
    if (handle) handle->invalidate(from, to);
}

void WaveDataSource::invalidateAll() { invalidate(dataStart, dataStart + dataLength); }

void WaveDataSource::setLength(u64 length) {
    // The store's length changes only while the cache is paused (edits, undo and redo).
    assert(!handle || handle->isPaused());
    {
        std::lock_guard<std::mutex> held(dataLock);
        changed = 1;
    }
    dataLength = length;
    if (handle) handle->setLength(length);
}

void WaveDataSource::addLength(i64 delta) { setLength((u64)((i64)dataLength + delta)); }

// Percent of the window that is ready, or -1 with neither a cache nor work going on. The slower of
// cache and own reading counts: a cache at 80 with 500 of 1000 units done gives 50. Own work stops
// at 99 until it is finished.
i32 WaveDataSource::loadProgress() {
    const i32 cache = handle ? handle->loadProgress() : -1;
    bool news;
    {
        std::lock_guard<std::mutex> held(dataLock);
        news = newPeaksFlag != 0;
    }
    // Peaks not merged yet: the window is not read whole.
    if (!work.active && !(news && work.fromCache && cache == 100)) return cache;
    const i32 own = work.total ? (i32)std::min<u64>(99, work.done * 100 / work.total) : 0;
    return cache < 0 ? own : std::min(cache, own);
}

void WaveDataSource::moveToFront() {
    if (handle) handle->moveToFront();
}

void WaveDataSource::notifyOwner() {
    if (owner) postNotification(owner, kNewPeaksNotification);
}

// Many reports between two fills collapse into one notification, as only the one that raises the
// flag posts. The post is made after the lock is released.
void WaveDataSource::newPeaks() {
    bool first;
    {
        std::lock_guard<std::mutex> held(dataLock);
        first = !newPeaksFlag;
        newPeaksFlag = 1;
    }
    // Once until a fill has taken the news.
    if (first) notifyOwner();
}

bool WaveDataSource::readSound(u8* to, u64 from, u64 end) { return store->readPages(to, from, end, reader); }

bool WaveDataSource::readPiece(u8* to, u64 from, u64 end) {
    // Cleared before the read so that it tells about this read alone. readFailed lasts for one
    // slice, whereas workFileFailed stays set for tempFolderFailed.
    reader.workFailed = false;
    if (readSound(to, from, end)) return true;
    readFailed = true;
    if (reader.workFailed) workFileFailed = true;
    return false;
}

bool WaveDataSource::tempFolderFailed() { return workFileFailed || (handle && handle->failed()); }

bool WaveDataSource::readPeaks(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches,
                               WaveViewData& buffer) {
    return handle->readStretches(view, stretches, buffer.values, work.touched.data(), &buffer.tracks);
}

u64 WaveDataSource::clock() {
    static const u64 perSecond = [] {
        LARGE_INTEGER rate;
        QueryPerformanceFrequency(&rate);
        return (u64)rate.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const u64 ticks = (u64)now.QuadPart;
    // Whole seconds and the rest are scaled separately, because ticks * 1000000 would overflow on
    // a long-running machine. At 10000000 ticks a second, 25000000 ticks give 2000000 + 500000
    // microseconds.
    return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

// Returns true when the buffer may have changed, which includes its release after a failed read,
// and false when there was nothing to do. One call runs at most one slice; work.active tells
// whether more is to come.
bool WaveDataSource::fill(FrameAxisView& view, WaveViewData& buffer) {
    if (view.columnCount == 0 || !store) {
        work.active = false;
        bool had = buffer.values != nullptr;
        buffer.release();
        return had;
    }
    const PerformanceSettings& options = appSettings.Editor.Performance;
    // The cache setting is looked at on each fill, so switching it takes effect without a new
    // setFormat.
    if (options.cache2Level && !handle) {
        handle = cacheOfSources->request(store, dataStart, dataLength, (u32)tracks, (u32)encoding, this);
    } else if (!options.cache2Level && handle) {
        cacheOfSources->release(handle);
        handle = nullptr;
    }
    // More tracks mean more bytes per frame, so the limit rises and the cache takes over at a
    // closer zoom. With a limit of 0.01 and 30 tracks it becomes 0.1, and 0.05 pixels per frame no
    // longer folds the samples directly.
    f64 threshold = options.cacheScaleLimit;
    if (tracks > 200) threshold *= 100.0;
    else if (tracks > 20) threshold *= 10.0;

    f64 ppf = view.pixelsPerFrame;
    bool fromCache = false;
    u32 mode;
    // From one pixel per frame on, each frame is kept. Below that, columns are folded from the
    // samples down to the threshold, then from cached peaks; without a usable cache, one frame
    // stands for a column.
    if (ppf >= 1.0) mode = WaveReadMode::EveryFrame;
    else if (ppf >= threshold) mode = WaveReadMode::MinMax;
    else if (handle && !handle->failed()) mode = WaveReadMode::MinMax, fromCache = true;
    else mode = WaveReadMode::OnePerColumn;

    const u64 fb = (u64)frameBytes;
    // A trailing partial frame is left out: 10 bytes of 4-byte frames end at 8.
    const u64 soundEnd = dataStart + dataLength / fb * fb;
    u64 firstByte = (view.firstFrame > 0.0 ? (u64)view.firstFrame : 0) * fb + dataStart;
    u64 endByte = (view.endFrame > 0.0 ? (u64)view.endFrame : 0) * fb + dataStart;
    if (endByte > soundEnd) endByte = soundEnd;
    if (firstByte > endByte) firstByte = endByte;

    u8 news, changes;
    {
        std::lock_guard<std::mutex> held(dataLock);
        // Both flags are taken and cleared under one lock, so a report that arrives later stays
        // set for the next fill.
        news = newPeaksFlag;
        changes = changed;
        newPeaksFlag = changed = 0;
    }
    // The tracks asked for that the sound has; all of them read as every track.
    std::vector<u32> wanted;
    for (u32 track : view.tracks)
        if (track < (u32)tracks) wanted.push_back(track);
    // An empty list stands for every track from here on, which spares the stages the picking.
    if (wanted.size() == (size_t)tracks) wanted.clear();
    bool sameRange = buffer.values && buffer.firstByte == firstByte && buffer.endByte == endByte &&
                     buffer.pixelsPerFrame == ppf && buffer.readMode == mode && work.fromCache == fromCache;
    const bool sameTracks = buffer.tracks == wanted;
    // New peaks matter only to a window that is drawn from the cache.
    if (sameRange && sameTracks && !changes && !work.active && (!news || !fromCache)) return false;
    // A window that failed to read is not tried again until it, the data or its peaks change;
    // otherwise each call would repeat the failing read.
    const FailedWindow& f = failedWindow;
    if (f.set && f.firstByte == firstByte && f.endByte == endByte && f.pixelsPerFrame == ppf && f.mode == mode &&
        f.fromCache == fromCache && f.tracks == wanted && !changes && (!news || !fromCache))
        return false;

    view.flags = (view.flags & ~WaveReadMode::Mask) | mode;
    if (!sameRange || !sameTracks || changes) {
        buffer.firstByte = firstByte;
        buffer.endByte = endByte;
        buffer.pixelsPerFrame = ppf;
        buffer.readMode = mode;
        // The last argument says that only the tracks differ, so the old values are still valid
        // for the tracks kept.
        startWork(view, buffer, wanted, fromCache, sameRange && !changes);
    } else if (news) {
        // Peaks computed since: merged by the next slices.
        work.active = true;
    }
    runSlice(view, buffer);
    // The reader is not held open between slices.
    closeStoreReader(reader);
    return true;
}

// Runs slices until the work rests. With the cache that means the peaks computed so far are
// merged; it does not wait for the cache to compute the rest.
void WaveDataSource::fillWhole(FrameAxisView& view, WaveViewData& buffer) {
    fill(view, buffer);
    while (work.active) fill(view, buffer);
}

// Lays out the buffer and resets work to the window's start. Values lie unit by unit and, within a
// unit, slot by slot: one float per frame in EveryFrame mode, otherwise a pair per column.
void WaveDataSource::startWork(const FrameAxisView& view, WaveViewData& buffer, const std::vector<u32>& wanted,
                               bool fromCache, bool sameWindow) {
    const u64 fb = (u64)frameBytes;
    const u64 firstFrame = (buffer.firstByte - dataStart) / fb, endFrame = (buffer.endByte - dataStart) / fb;
    // The same window for other tracks: the tracks kept show what they held until they are read again.
    WaveViewData before;
    if (sameWindow && buffer.tracks != wanted) {
        // The old values are moved out before resize, so they can be copied into the new layout
        // below.
        std::swap(before.values, buffer.values);
        std::swap(before.count, buffer.count);
        before.tracks.swap(buffer.tracks);
    }
    buffer.tracks = wanted;
    const u32 slots = wanted.empty() ? (u32)tracks : (u32)wanted.size();
    failedWindow.set = false;
    work = WaveFillWork();
    work.active = true;
    work.fromCache = fromCache;
    work.frame = firstFrame;
    if (buffer.readMode == WaveReadMode::EveryFrame) {
        work.stage = WaveFillWork::EveryFrame;
        work.total = endFrame - firstFrame;
        buffer.resize((u32)(work.total * slots));
    } else {
        buffer.resize(view.columnCount * slots * 2);
        work.stage = buffer.readMode == WaveReadMode::OnePerColumn ? WaveFillWork::OnePerColumn : WaveFillWork::Fold;
        work.total = buffer.readMode == WaveReadMode::OnePerColumn ? view.columnCount : endFrame - firstFrame;
    }
    if (fromCache) {
        work.touched.assign(view.columnCount, 0);
        // Merging counts its progress in bytes of the sound, so this replaces the total in frames
        // set above.
        work.total = buffer.endByte - buffer.firstByte;
        // Something is shown at once while peaks are computed.
        work.stage = handle->isComplete() ? WaveFillWork::Merge : WaveFillWork::OnePerColumn;
    }
    // Columns and frames not read yet show nothing.
    if (buffer.values) memset(buffer.values, 0, sizeof(float) * (size_t)buffer.count);
    if (!before.values || !buffer.values) return;
    const u32 width = buffer.readMode == WaveReadMode::EveryFrame ? 1 : 2;
    const u32 beforeSlots = before.tracks.empty() ? (u32)tracks : (u32)before.tracks.size();
    // A unit is a frame or a column. The smaller number of units bounds the copy, so neither
    // buffer is overrun.
    const u64 units = std::min<u64>(before.count / (beforeSlots * width), buffer.count / (slots * width));
    for (u32 k = 0; k < slots; ++k) {
        const i32 from = before.slotOf(wanted.empty() ? k : wanted[k]);
        // This track was not in the old buffer; it stays zero until it is read.
        if (from < 0) continue;
        for (u64 u = 0; u < units; ++u)
            for (u32 i = 0; i < width; ++i)
                buffer.values[(u * slots + k) * width + i] = before.values[(u * beforeSlots + (u32)from) * width + i];
    }
}

// Copies the picked tracks out of units that hold all of them. With 3 tracks, picks {2} and width
// 2, unit 1 takes from[10] and from[11] into to[2] and to[3]. The picks must be below tracks,
// which fill sees to.
void WaveDataSource::pickTracks(const std::vector<u32>& picks, const float* from, u32 units, u32 width, float* to) const {
    const u32 t = (u32)tracks;
    if (picks.empty()) {
        memcpy(to, from, sizeof(float) * (size_t)units * t * width);
        return;
    }
    const u32 slots = (u32)picks.size();
    for (u32 u = 0; u < units; ++u)
        for (u32 k = 0; k < slots; ++k)
            for (u32 i = 0; i < width; ++i) to[((size_t)u * slots + k) * width + i] = from[((size_t)u * t + picks[k]) * width + i];
}

// Repeats the current stage until the work ends, a read fails or the slice is spent. A stage may
// hand over to the next within one slice, as one frame per column does to merging.
void WaveDataSource::runSlice(const FrameAxisView& view, WaveViewData& buffer) {
    WaveFillSlice slice;
    slice.bytes = waveFillSliceBytes ? waveFillSliceBytes : 1;
    slice.time = waveFillSliceTime;
    if (slice.time) slice.start = clock();
    bool ok = true;
    readFailed = false;
    while (work.active && ok && !spent(slice)) {
        switch (work.stage) {
        case WaveFillWork::EveryFrame: readEveryFrame(buffer, slice); break;
        case WaveFillWork::Fold: foldColumns(view, buffer, slice); break;
        case WaveFillWork::OnePerColumn: readOnePerColumn(view, buffer, slice); break;
        case WaveFillWork::Merge: ok = mergePeaks(view, buffer, slice); break;
        }
        if (readFailed) ok = false;
    }
    if (!ok) {
        // The window is noted while the buffer still describes it, before the release.
        failedWindow = {true, work.fromCache, buffer.readMode, buffer.firstByte, buffer.endByte, buffer.pixelsPerFrame,
                        buffer.tracks};
        buffer.release();
        work.active = false;
        std::lock_guard<std::mutex> held(dataLock);
        // A stage can have called finishWork(true) in spite of a failed read, so this is set back
        // here.
        complete = 0;
    }
}

bool WaveDataSource::spent(const WaveFillSlice& slice) {
    return !slice.bytes || (slice.time && clock() - slice.start >= slice.time);
}

void WaveDataSource::finishWork(bool whole) {
    work.active = false;
    std::lock_guard<std::mutex> held(dataLock);
    complete = whole ? 1 : 0;
}

void WaveDataSource::readEveryFrame(WaveViewData& buffer, WaveFillSlice& slice) {
    const u64 fb = (u64)frameBytes;
    const u32 t = (u32)tracks;
    const u32 slots = buffer.tracks.empty() ? t : (u32)buffer.tracks.size();
    const u64 firstFrame = (buffer.firstByte - dataStart) / fb, endFrame = (buffer.endByte - dataStart) / fb;
    // At least one frame is read, even if it is larger than what the slice has left, so the work
    // moves on. With 4-byte frames a piece holds at most 262144 of them.
    const u64 n = std::min(endFrame - work.frame, std::max<u64>(1, std::min(slice.bytes, kPieceBytes) / fb));
    if (n) {
        std::vector<u8>& bytes = work.piece;
        bytes.resize((size_t)(n * fb));
        float* to = buffer.values + (work.frame - firstFrame) * slots;
        if (readPiece(bytes.data(), dataStart + work.frame * fb, dataStart + (work.frame + n) * fb)) {
            if (buffer.tracks.empty()) {
                samplesToFloats((u32)encoding, bytes.data(), (u32)(n * t), to);
            } else {
                // Samples are interleaved by track, so whole frames are converted first and the
                // wanted tracks taken from them.
                std::vector<float>& frames = work.values;
                frames.resize((size_t)(n * t));
                samplesToFloats((u32)encoding, bytes.data(), (u32)(n * t), frames.data());
                pickTracks(buffer.tracks, frames.data(), (u32)n, 1, to);
            }
        }
    }
    work.frame += n;
    work.done = work.frame - firstFrame;
    if (work.frame >= endFrame) finishWork(true);
    take(slice, n * fb);
}

void WaveDataSource::foldColumns(const FrameAxisView& view, WaveViewData& buffer, WaveFillSlice& slice) {
    const u64 fb = (u64)frameBytes;
    const u32 t = (u32)tracks;
    const u64 firstFrame = (buffer.firstByte - dataStart) / fb, endFrame = (buffer.endByte - dataStart) / fb;
    const bool all = buffer.tracks.empty();
    const u32 slots = all ? t : (u32)buffer.tracks.size();
    // Every track is folded; of picked tracks, in a record of all of them, then taken from it.
    if (!all) work.record.resize((size_t)t * 2);
    std::vector<u8>& bytes = work.piece;
    bool ok = true;
    // A column's first frame sets its pairs, later ones fold in; a slice may end inside a column.
    while (work.column < view.columnCount && ok && !spent(slice)) {
        float* column = buffer.values + (size_t)work.column * slots * 2;
        float* record = all ? column : work.record.data();
        // A column begins where the one before it ended, so no frame is counted twice or left out.
        u64 columnStart = work.column ? (u64)view.columnEndFrame(work.column - 1) : firstFrame;
        u64 columnEnd = std::min<u64>((u64)view.columnEndFrame(work.column), endFrame);
        if (columnStart < firstFrame) columnStart = firstFrame;
        // This happens past the sound's end, where columnEnd is cut to endFrame.
        if (work.frame >= columnEnd) {
            ++work.column;  // no frame starts in it: it keeps its zeros
            continue;
        }
        // Only the column's first piece starts the record. If a slice stopped at frame 150 of a
        // column from 100 to 200, the next one finds 150 > 100 and goes on folding into the record
        // kept.
        if (work.frame <= columnStart) startPeakRecord(record, t);
        const u64 n = std::min(columnEnd - work.frame, std::max<u64>(1, std::min(slice.bytes, kPieceBytes) / fb));
        bytes.resize((size_t)(n * fb));
        ok = readPiece(bytes.data(), dataStart + work.frame * fb, dataStart + (work.frame + n) * fb);
        if (ok) foldFrames((u32)encoding, bytes.data(), (u32)n, t, record);
        // Copied after each piece, so an unfinished column already shows what has been folded.
        if (ok && !all) pickTracks(buffer.tracks, record, 1, 2, column);
        work.frame += n;
        take(slice, n * fb);
        if (work.frame >= columnEnd) ++work.column;
    }
    work.done = work.frame - firstFrame;
    if (work.column >= view.columnCount || !ok) finishWork(true);
}

// Takes the first frame of each column as both values of its pair, which is quick but misses peaks
// between those frames. With the cache it is a preview that the merge stage follows.
void WaveDataSource::readOnePerColumn(const FrameAxisView& view, WaveViewData& buffer, WaveFillSlice& slice) {
    const u64 fb = (u64)frameBytes;
    const u32 t = (u32)tracks;
    const u64 firstFrame = (buffer.firstByte - dataStart) / fb, endFrame = (buffer.endByte - dataStart) / fb;
    const u32 slots = buffer.tracks.empty() ? t : (u32)buffer.tracks.size();
    std::vector<u8> bytes((size_t)fb);
    std::vector<float> values(t);
    // A read of its own costs more than its bytes.
    const u64 cost = fb + 4096;
    for (; work.column < view.columnCount && !spent(slice); ++work.column, take(slice, cost)) {
        const u32 c = work.column;
        const u64 frame = c ? std::max<u64>((u64)view.columnEndFrame(c - 1), firstFrame) : firstFrame;
        float* column = buffer.values + (size_t)c * slots * 2;
        if (frame < endFrame && readPiece(bytes.data(), dataStart + frame * fb, dataStart + (frame + 1) * fb)) {
            samplesToFloats((u32)encoding, bytes.data(), t, values.data());
            for (u32 k = 0; k < slots; ++k) column[2 * k] = column[2 * k + 1] = values[buffer.tracks.empty() ? k : buffer.tracks[k]];
        }
    }
    if (work.column < view.columnCount) {
        // With the cache the total is in bytes, so a column number would give a wrong percentage.
        if (!work.fromCache) work.done = work.column;
        return;
    }
    if (work.fromCache) work.stage = WaveFillWork::Merge;
    else finishWork(true);
}

namespace {
// The parts of [from, to) outside the sorted stretches.
void subtractStretches(u64 from, u64 to, const std::vector<std::pair<u64, u64>>& taken,
                       std::vector<std::pair<u64, u64>>& out) {
    // Relies on taken being sorted and disjoint; from moves past each stretch. [0, 100) without
    // [20, 40) and [60, 120) leaves [0, 20) and [40, 60).
    for (const auto& s : taken) {
        if (s.second <= from) continue;
        if (s.first >= to) break;
        if (s.first > from) out.emplace_back(from, s.first);
        from = std::max(from, s.second);
    }
    if (from < to) out.emplace_back(from, to);
}

// Adds [from, to) to the sorted stretches, joining neighbours.
void addStretch(std::vector<std::pair<u64, u64>>& stretches, u64 from, u64 to) {
    // Stretches that merely touch are joined too: adding [40, 60) to [0, 40) and [70, 80) gives
    // [0, 60) and [70, 80). The list thus stays sorted and disjoint, as subtractStretches needs.
    auto at = std::lower_bound(stretches.begin(), stretches.end(), std::make_pair(from, to));
    at = stretches.insert(at, {from, to});
    if (at != stretches.begin() && std::prev(at)->second >= at->first) {
        std::prev(at)->second = std::max(std::prev(at)->second, at->second);
        at = std::prev(stretches.erase(at));
    }
    while (std::next(at) != stretches.end() && std::next(at)->first <= at->second) {
        at->second = std::max(at->second, std::next(at)->second);
        stretches.erase(std::next(at));
    }
}
}  // namespace

// Merges the peaks computed since the last call, that is, the computed stretches less work.merged.
// Returns false when the cache cannot deliver, and runSlice then drops the buffer.
bool WaveDataSource::mergePeaks(const FrameAxisView& view, WaveViewData& buffer, WaveFillSlice& slice) {
    std::vector<std::pair<u64, u64>> computed, fresh;
    if (!handle->computedStretches(view, computed)) return false;
    for (const auto& s : computed) subtractStretches(s.first, s.second, work.merged, fresh);
    const u64 block = handle->blockBytes(), record = handle->recordBytes();
    const u64 piecePeaks = std::max<u64>(1, kPieceBytes / record);
    bool ok = true;
    size_t i = 0;
    u64 from = fresh.empty() ? 0 : fresh[0].first;
    // A piece a read: whole peaks (the stretches begin and end on peaks, or at the sound's end).
    while (i < fresh.size() && ok && !spent(slice)) {
        const u64 peaks = std::max<u64>(1, std::min(slice.bytes / record, piecePeaks));
        u64 to = fresh[i].second;
        // Rounded up, as the last block may be partial: with blocks of 1024 bytes, 5000 bytes are
        // 5 peaks. If 2 are allowed, the piece ends at 2048.
        if ((to - from + block - 1) / block > peaks) to = from + peaks * block;
        ok = readPeaks(view, {{from, to}}, buffer);
        addStretch(work.merged, from, to);
        take(slice, (to - from + block - 1) / block * record);
        from = to;
        if (from >= fresh[i].second && ++i < fresh.size()) from = fresh[i].first;
    }
    u64 merged = 0;
    for (const auto& s : work.merged) merged += s.second - s.first;
    work.done = merged;
    if (!ok) return false;
    // Nothing left of what was computed: the next news go on.
    if (i >= fresh.size()) {
        // With the cache still computing, the work rests as incomplete; the next newPeaks makes
        // fill activate it again with its merged stretches kept.
        const bool whole = handle->isComplete();
        finishWork(whole);
        if (!whole) work.active = false;
    }
    return true;
}

// Moves selections, bookmarks and the play start, all counted in frames, after the bytes from
// start changed from oldLength to newLength. Bookmarks inside the part cut away go to removed.
// Last, the cached peaks and the length follow.
void WaveDataSource::adjustPositionsForEdit(WavePositions& positions, u64 start, u64 oldLength, u64 newLength,
                                            BookmarkList& removed) {
    // The Editor pauses the cache around every change of the store.
    assert(!handle || handle->isPaused());
    const u64 fb = (u64)frameBytes;
    const u64 at = start - dataStart;
    if (newLength > oldLength) {
        // p is the frame where the old range ended. When 10 frames at 100 become 30, p is 110 and
        // d is 20: a selection of 120 to 130 moves to 140 to 150, and one of 105 to 115 grows to
        // 135.
        u64 p = (at + oldLength) / fb, d = (newLength - oldLength) / fb;
        for (SavedSelection& s : positions.saved) {
            if (s.start >= p) {
                s.start = (u32)(s.start + d);
                s.end = (u32)(s.end + d);
            } else if (s.end > p) {
                s.end = (u32)(s.end + d);
            }
        }
        for (u32 i = 0; i < positions.bookmarks.count; ++i) {
            // A bookmark exactly at p stays, unlike a selection that starts there.
            if (positions.bookmarks[i] > p) positions.bookmarks[i] = (u32)(positions.bookmarks[i] + d);
        }
        if (positions.playStart > p) positions.playStart = (u32)(positions.playStart + d);
    } else if (newLength < oldLength) {
        // Frames p to q are cut away. When 30 frames at 100 become 10, p is 110, r is 20 and q is
        // 130: a selection of 125 to 150 becomes 110 to 130, and one of 105 to 120 ends at 110.
        u64 p = (at + newLength) / fb, r = (oldLength - newLength) / fb, q = p + r;
        for (SavedSelection& s : positions.saved) {
            if (s.end <= p) continue;
            if (s.start > p && s.end < q) {
                // A selection wholly inside the cut is emptied.
                s.start = s.end = 0;
                continue;
            }
            s.end = s.end >= q ? (u32)(s.end - r) : (u32)p;
            if (s.start >= q) s.start = (u32)(s.start - r);
            else if (s.start > p) s.start = (u32)p;
        }
        // Bookmarks are compacted in place; kept does not pass i, so no unread entry is
        // overwritten.
        u32 kept = 0;
        for (u32 i = 0; i < positions.bookmarks.count; ++i) {
            u32 b = positions.bookmarks[i];
            if (b > q) positions.bookmarks[kept++] = (u32)(b - r);
            else if (b > p) *removed.append(1) = b;
            else positions.bookmarks[kept++] = b;
        }
        positions.bookmarks.count = kept;
        if (positions.playStart > q) positions.playStart = (u32)(positions.playStart - r);
        else if (positions.playStart > p) positions.playStart = (u32)p;
    }
    if (newLength == oldLength) {
        invalidate(start, start + oldLength);
    } else {
        // This uses the old dataLength as its end, so it comes before addLength. Everything after
        // start has shifted, whereas an edit of equal length touches just its own bytes.
        invalidateFrom(start);
        addLength((i64)newLength - (i64)oldLength);
    }
}
