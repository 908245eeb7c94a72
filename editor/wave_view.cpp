/*
 * Maps pixel columns to frame ranges, finds a track's values in the interleaved buffer and keeps
 * the bookmarks sorted. An empty track list means every track, so a track's number is then its
 * slot.
 */
#include "editor/wave_view.h"

#include <algorithm>
#include <cmath>

i64 FrameAxisView::columnEndFrame(i64 column) const {
    f64 f = std::floor(frameAt((f64)(firstColumn + column + 1)));
    return f > 0.0 ? (i64)f : 0;
}

// Each column starts where the one before it ended, so neighbouring columns never share a frame;
// column 0 starts at the window's first frame.
void FrameAxisView::columnFrames(i64 column, u64* from, u64* to) const {
    *from = column ? std::max<u64>((u64)columnEndFrame(column - 1), (u64)firstFrame) : (u64)firstFrame;
    *to = std::max(*from, std::min<u64>((u64)columnEndFrame(column), (u64)endFrame));
}

void WaveViewData::release() {
    delete[] values;
    values = nullptr;
    count = 0;
    firstByte = endByte = 0;
    readMode = 0;
    pixelsPerFrame = 0.0;
    tracks.clear();
}

i32 WaveViewData::slotOf(u32 track) const {
    if (tracks.empty()) return (i32)track;
    auto at = std::lower_bound(tracks.begin(), tracks.end(), track);
    return at != tracks.end() && *at == track ? (i32)(at - tracks.begin()) : -1;
}

// With two tracks held, column 3 and slot 1 give (3 * 2 + 1) * 2 = 14; value 15 must exist too.
const float* WaveViewData::pairAt(i64 column, u32 track, u32 trackCount) const {
    const i32 slot = slotOf(track);
    const u64 held = tracks.empty() ? trackCount : tracks.size();
    if (slot < 0 || column < 0 || !values) return nullptr;
    const u64 index = ((u64)column * held + (u64)slot) * 2;
    return index + 1 < count ? values + index : nullptr;
}

void WaveViewData::resize(u32 newCount) {
    if (newCount == count && values) return;
    delete[] values;
    values = newCount ? new float[newCount] : nullptr;
    count = newCount;
}

// The binary search ends at the first bookmark not below the frame, which is either the duplicate
// or the place to insert.
void addBookmark(BookmarkList& bookmarks, u32 frame) {
    u32 lo = 0, hi = bookmarks.count;
    while (lo < hi) {
        u32 mid = (lo + hi) / 2;
        if (bookmarks[mid] < frame) lo = mid + 1;
        else hi = mid;
    }
    if (lo < bookmarks.count && bookmarks[lo] == frame) return;
    *bookmarks.insert(lo, 1) = frame;
}
