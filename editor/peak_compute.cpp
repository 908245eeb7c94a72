// PeakEntry's two data paths: a worker step that folds source frames into the peak file, and the
// read of computed peaks into a pane's pixel columns. Frames, peak indexes and file offsets are
// 64-bit throughout.
#include <cmath>
#include <vector>

#include "editor/peak_cache.h"
#include "editor/peak_fold.h"
#include "mm/sound_store.h"

// Turns source bytes into peak records and stored records into minimum and maximum pairs per pixel
// column. foldPeaks builds the records in memory, and writePeaks puts them at the file offset that
// belongs to the same source position. For drawing, computedStretches copies the gaps between the
// pending ranges, and readStretches then works from that copy and the peak file alone, without
// walking the pending list. Records and columns share one order: per track, the minimum and then
// the maximum.
void (*peakStepHook)(PeakEntry* entry, u64 from, u64 to) = nullptr;

namespace {
// Source bytes read per piece of a step: whole peaks, about 1 MB.
u64 pieceBytes(u64 blockBytes) {
    // With 4000-byte blocks this gives 262 peaks, 1,048,000 bytes. A block larger than 1 MB still
    // gets one whole peak, so a piece is never empty.
    u64 peaks = (1u << 20) / blockBytes;
    return (peaks ? peaks : 1) * blockBytes;
}
}  // namespace

// The range must begin on a peak boundary: records are counted from it, one per framesPerPeak
// frames, and only the last may cover fewer. The caller's two vectors serve as working memory, and
// source only grows.
bool PeakEntry::foldPeaks(u64 from, u64 to, std::vector<float>& peaks, std::vector<u8>& source, StoreReader& reader) {
    if (!owner || to <= from) return true;
    const u64 block = (u64)blockBytes, fb = (u64)frameBytes, F = (u64)framesPerPeak;
    const u64 piece = pieceBytes(block);
    if (source.size() < piece) source.resize((size_t)piece);
    peaks.assign((size_t)((to - from + block - 1) / block * tracks * 2), 0.0f);
    float* record = peaks.data();
    bool ok = true;
    for (u64 pos = from; pos < to && ok; pos += piece) {
        // Tested between pieces and not before the first, so a step that has begun reads at least
        // one piece.
        if (pos != from && halted.load(std::memory_order_relaxed)) return false;
        u64 n = to - pos < piece ? to - pos : piece;
        bool read = owner->readPages(source.data(), pos, pos + n, reader);
        // Called once a step, after the first read and before its result is looked at, with the
        // range of the whole step.
        if (pos == from && peakStepHook) peakStepHook(this, from, to);
        if (!read) {
            ok = false;
            break;
        }
        u64 frames = n / fb;
        for (u64 f = 0; f < frames; f += F, record += tracks * 2) {
            startPeakRecord(record, tracks);
            u64 count = frames - f < F ? frames - f : F;
            foldFrames(encoding, source.data() + f * fb, (u32)count, tracks, record);
        }
    }
    // Cut to the records really folded, so after a failed read the vector holds just the peaks
    // before it.
    peaks.resize((size_t)(record - peaks.data()));
    return ok;
}

bool PeakEntry::writePeaks(u64 from, const std::vector<float>& peaks) {
    if (peaks.empty()) return true;
    u64 fileAt, fileEnd;
    // Only the start offset is used. With 4000-byte blocks and 16-byte records, a position 8000
    // bytes past start lands at file offset 32.
    toPeakFileRange(from, from, &fileAt, &fileEnd);
    return fileWriteAtPosition(cacheFile, (i64)fileAt, peaks.data(), (u32)(peaks.size() * sizeof(float)));
}

bool PeakEntry::readColumns(const FrameAxisView& view, float* columns) {
    std::vector<std::pair<u64, u64>> stretches;
    return computedStretches(view, stretches) && readStretches(view, stretches, columns);
}

// Walks the sorted pending list and collects what lies between its ranges. With [0, 20000) in view
// and [4000, 8000) pending, the result is [0, 4000) and [8000, 20000). An empty view gives true
// and no stretches; false means that there is no open peak file.
bool PeakEntry::computedStretches(const FrameAxisView& view, std::vector<std::pair<u64, u64>>& stretches) const {
    stretches.clear();
    if (!cacheFile.isOpen()) return false;
    const u64 fb = (u64)frameBytes, block = (u64)blockBytes;
    // Clipped at zero before the cast, as a negative double has no defined value as u64.
    f64 firstFrame = view.firstFrame > 0.0 ? std::trunc(view.firstFrame) : 0.0;
    f64 lastFrame = view.endFrame > 0.0 ? std::trunc(view.endFrame) : 0.0;
    u64 a = start + (u64)firstFrame * fb / block * block;
    u64 b = roundUpToPeak(start + (u64)lastFrame * fb);
    if (a >= b) return true;
    u64 at = a;
    for (PendingRange* r = pendingHead; r; r = r->next) {
        if (r->end <= at) continue;
        if (r->start >= b) break;
        if (r->start > at) stretches.emplace_back(at, r->start);
        at = r->end;
    }
    if (at < b) stretches.emplace_back(at, b);
    return true;
}

// Columns that no computed peak reaches are left as they are, so the caller has to prepare them or
// look at touched. A missing or empty picks means all tracks. With picks {3, 0} a column holds
// track 3's pair and then track 0's, and each pick must be below tracks.
bool PeakEntry::readStretches(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches,
                              float* columns, u8* touched, const std::vector<u32>* picks) {
    if (stretches.empty()) return true;
    const u64 fb = (u64)frameBytes, F = (u64)framesPerPeak, block = (u64)blockBytes;
    const u32 width = tracks * 2;
    // A column's pairs: every track's, or the picked tracks' only.
    const u32* picked = picks && !picks->empty() ? picks->data() : nullptr;
    const u32 columnWidth = picked ? (u32)picks->size() * 2 : width;
    // A reader of the peak file of its own, kept for the next fill (the worker writes through the
    // entry's file meanwhile).
    std::lock_guard<std::mutex> readerHeld(readerLock);
    // The lock also covers the reader's file position and the shared piece buffer, so two fills of
    // one entry take turns.
    GFile& reader = peakReader;
    if (!reader.isOpen() && !fileOpen(reader, cacheFile.name, FileFlag::Read | FileFlag::Quiet)) return false;
    // Its memory kept from call to call: a fill reads a piece a call.
    std::vector<float>& peaks = peakPiece;
    auto frameAtColumn = [&](i64 c) -> u64 {
        f64 f = std::trunc(view.frameAt((f64)(c + view.firstColumn)));
        return f > 0.0 ? (u64)f : 0;
    };
    // Limited while still a double, so a pixel far outside the view is never cast to an integer.
    // The result lies in 0 to columnCount.
    auto clampColumn = [&](f64 pixel) -> i64 {
        f64 c = std::trunc(pixel) - view.firstColumn;
        if (c < 0.0) return 0;
        if (c > (f64)view.columnCount) return view.columnCount;
        return (i64)c;
    };
    bool ok = true;
    // One stretch [p, q) that is not pending.
    auto stretch = [&](u64 p, u64 q) {
        i64 c0 = clampColumn(view.pixelOf((f64)((p - start) / fb)));
        // The end is exclusive; the added 1.0 keeps the column in which the stretch ends.
        i64 c1 = clampColumn(view.pixelOf((f64)((q - start) / fb)) + 1.0);
        if (c0 >= c1) return;
        u64 stretchFirst = (p - start) / block, stretchEnd = (q - start + block - 1) / block;
        u64 first = frameAtColumn(c0) / F, last = (frameAtColumn(c1) + F - 1) / F;
        // The columns at either side may reach into pending peaks, so the range is cut back to the
        // stretch.
        if (first < stretchFirst) first = stretchFirst;
        if (last > stretchEnd) last = stretchEnd;
        if (first >= last) return;
        // Peaks are read in pieces of about 1 MB, in order.
        const u64 pieceRecords = (1u << 20) / (u64)recordBytes + 1;
        u64 loadedFirst = first, loadedEnd = first;
        // Indexes must not go down within a stretch, as only the piece's end is tested. The
        // returned pointer holds until the next load, which overwrites the buffer.
        auto peakAt = [&](u64 index) -> const float* {
            if (index >= loadedEnd) {
                loadedFirst = index;
                loadedEnd = last - index < pieceRecords ? last : index + pieceRecords;
                peaks.resize((size_t)((loadedEnd - loadedFirst) * width));
                if (!fileSeek(reader, (i64)(loadedFirst * (u64)recordBytes), SEEK_SET) ||
                    !fileRead(reader, peaks.data(), (u32)((loadedEnd - loadedFirst) * (u64)recordBytes))) {
                    ok = false;
                    return nullptr;
                }
            }
            return peaks.data() + (size_t)(index - loadedFirst) * width;
        };
        u64 index = first;
        // Runs on to columnCount and not to c1: a peak that straddles a column's right edge is
        // taken by a later column.
        for (i64 c = c0; c < (i64)view.columnCount && index < last && ok; ++c) {
            // Each column takes the peaks from index up to the one holding the next column's first
            // frame. At 1000 frames a peak and 2500 frames a column, column 0 takes peaks 0 and 1,
            // column 1 takes 2 to 4, and column 2 takes 5 and 6. A column narrower than a peak may
            // get none and is skipped.
            u64 upTo = frameAtColumn(c + 1) / F;
            if (upTo > last) upTo = last;
            if (upTo <= index) continue;
            float* column = columns + (size_t)c * columnWidth;
            const float* peak = peakAt(index);
            if (!peak) return;
            // A column that holds peaks folds the first one in like the others.
            if (!touched || !touched[c]) {
                if (!picked) {
                    for (u32 i = 0; i < width; ++i) column[i] = peak[i];
                } else {
                    for (u32 k = 0; k < columnWidth; k += 2) {
                        column[k] = peak[2 * picked[k / 2]];
                        column[k + 1] = peak[2 * picked[k / 2] + 1];
                    }
                }
                // Marked once written, so a later stretch or call widens this column instead of
                // replacing it.
                if (touched) touched[c] = 1;
                ++index;
            }
            for (; index < upTo; ++index) {
                if (!(peak = peakAt(index))) return;
                if (!picked) {
                    for (u32 t = 0; t < width; t += 2) {
                        if (peak[t] < column[t]) column[t] = peak[t];
                        if (peak[t + 1] > column[t + 1]) column[t + 1] = peak[t + 1];
                    }
                    continue;
                }
                for (u32 k = 0; k < columnWidth; k += 2) {
                    const float* pair = peak + 2 * picked[k / 2];
                    if (pair[0] < column[k]) column[k] = pair[0];
                    if (pair[1] > column[k + 1]) column[k + 1] = pair[1];
                }
            }
        }
    };
    for (const auto& s : stretches) {
        // The first failed read ends the fill; columns filled before it keep their values.
        if (!ok) break;
        stretch(s.first, s.second);
    }
    return ok;
}
