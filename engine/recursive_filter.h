#pragma once
// The frame of the recursive filters: per-track state primed from the first frames of the range,
// which pass unchanged, then every later sample of a selected track through its track's filter, in
// one or more passes. The first pass reads the old bytes and writes the new ones; each further pass
// rewrites the new bytes. Only the end edge is blended back in.
//
// The range goes through in blocks (engine/block_pipeline.h): the calling thread reads and writes
// them, the filtering runs on threads of its own, two tracks side by side in SSE2 doubles. Tracks are
// one parallel axis; a filter of several sections (the equalizer's bands) is cut into groups of
// sections, a thread each, every block passing through the groups in turn. A track that is not
// selected, or whose filter leaves its input as it is, keeps its bytes.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "core/progress.h"
#include "engine/biquad_sse2.h"
#include "engine/block_pipeline.h"
#include "engine/change_guard.h"
#include "engine/page_walk.h"
#include "engine/sample_processor.h"
#include "engine/stage_clock.h"

// Denormal results flushed to zero (and denormal inputs read as zero) while it lives: a recursion
// decaying on constant input would otherwise crawl through them.
class DenormalsFlushed {
public:
    DenormalsFlushed() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040); }
    ~DenormalsFlushed() { _mm_setcsr(saved); }
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
    unsigned saved;
};

// The store of the filters: truncated toward zero (floats converted); an integer result beyond the
// type's range is held at +-32767 in 16 bits and at the ends of the range in 32 bits, and flagged.
template <class Traits>
typename Traits::Sample filterOutput(f64 y, u32* clipped) {
    typedef typename Traits::Sample S;
    if constexpr (std::is_same<S, i16>::value) {
        if (y > -32768.0 && y < 32768.0) return (i16)(i32)y;
        *clipped |= clippedFlag;
        return y > 0 ? 32767 : y < 0 ? -32767 : 0;
    } else if constexpr (std::is_same<S, i32>::value) {
        if (y > -2147483649.0 && y < 2147483648.0) return (i32)y;
        *clipped |= clippedFlag;
        return truncateInt32(y);
    } else {
        return (S)y;
    }
}

// Two tracks of interleaved frames as pairs of f64: frame i holds them at at[i x stride] and
// at[i x stride + second] (second 0: one track twice). Results go back to the same places.
template <class Traits>
struct PairColumns {
    typedef typename Traits::Sample S;
    __m128d load(size_t i) const {
        const Unaligned<S>* p = at + i * stride;
        return _mm_set_pd((f64)p[second], (f64)p[0]);
    }
    // Stores a pair of filter results held to the type's range, without the flag: for sections whose
    // clip marker (at a limit inside the type's range) reports every result held.
    void put(size_t i, __m128d y) const {
        Unaligned<S>* p = at + i * stride;
        if constexpr (std::is_same<S, i16>::value) {
            const __m128d high = _mm_set1_pd(32767.0), low = _mm_set1_pd(-32767.0);
            __m128i v = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(y, low), high));
            const u32 both = (u32)_mm_cvtsi128_si32(_mm_packs_epi32(v, v));
            p[second] = (i16)(both >> 16);
            p[0] = (i16)both;
        } else if constexpr (std::is_same<S, i32>::value) {
            const __m128d high = _mm_set1_pd(2147483647.0), low = _mm_set1_pd(-2147483648.0);
            __m128i v = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(y, low), high));
            p[second] = _mm_cvtsi128_si32(_mm_shuffle_epi32(v, 1));
            p[0] = _mm_cvtsi128_si32(v);
        } else if constexpr (std::is_same<S, f32>::value) {
            __m128 v = _mm_cvtpd_ps(y);
            p[second] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
            p[0] = _mm_cvtss_f32(v);
        } else {
            p[second] = _mm_cvtsd_f64(_mm_unpackhi_pd(y, y));
            p[0] = _mm_cvtsd_f64(y);
        }
    }
    Unaligned<S>* at;
    size_t stride;
    size_t second;
};

template <class T, class = void>
struct HasSections : std::false_type {};
template <class T>
struct HasSections<T, std::void_t<decltype(&T::sections)>> : std::true_type {};

// The threads of a filter of `sections` sections (0: one stage per track pair) over `pairs` track
// pairs: the stages, each after the one it takes its blocks from.
struct FilterStages {
    FilterStages(size_t pairs, size_t sections);
    size_t pairGroups, sectionGroups;
    std::vector<std::vector<i32>> after;
    // Pairs [first, end) of group g, sections [first, end) of group s.
    size_t pairFrom(size_t g) const { return g * pairCount / pairGroups; }
    size_t sectionFrom(size_t s) const { return s * sectionCount / sectionGroups; }
    size_t pairCount, sectionCount;
};

// Track (one per track of the sound, copied freely) has
//   void prime(const f64* first): the track's samples of the first primeFrames frames, in order;
//   f64 operator()(f64 x): the filter's next output;
//   bool passes() const: the filter leaves its input as it is (the track keeps its bytes);
// and, for a cascade of biquad sections, size_t sections() const and BiquadState* section(size_t b),
// which run two tracks at a time and are stored held to the type's range (the sections' clip markers
// report what is held; each section must have a marker of its own, for the threads).
template <class Traits, class Track>
class FilterBlocks : public BlockPipeline::Work {
public:
    typedef typename Traits::Sample S;
    typedef Unaligned<S> U;

    FilterBlocks(SoundBlockProcessor& p, std::vector<Track>& tracks, const std::vector<i32>& filtered,
                 const FilterStages& stages, u32 slots, size_t blockFrames)
        : tracks(tracks), filtered(filtered), stages(stages), channels((size_t)p.channelCount),
          frameBytes((size_t)p.frameBytes), blockFrames(blockFrames), slots(slots),
          raw(slots * blockFrames * frameBytes),
          counts(slots), clipped(stages.after.size(), 0) {
        if (HasSections<Track>::value) {
            work = pairStore(workMemory, stages.after.size() * 2 * pieceFrames);
            if (stages.sectionGroups > 1) lanes = pairStore(lanesMemory, slots * stages.pairCount * blockFrames);
        }
    }
    // A pass: the walks to read from and write to, and the frames at its start that pass unchanged.
    void begin(PageWalk* reader, PageWalk* writer, size_t skip) {
        in = reader;
        out = writer;
        primeFrames = skip;
    }
    bool load(u64 k) override {
        StageTimer timer(StageWork::reading);
        const size_t slot = (size_t)(k % slots);
        counts[slot] = readWalkFrames(*in, block(slot), blockFrames);
        return counts[slot] > 0;
    }
    bool store(u64 k) override {
        StageTimer timer(StageWork::writing);
        const size_t slot = (size_t)(k % slots);
        return writeWalkFrames(*out, block(slot), counts[slot]);
    }
    void run(u32 stage, u64 k) override {
        StageTimer timer(StageWork::filtering);
        const size_t slot = (size_t)(k % slots), g = stage / stages.sectionGroups, b = stage % stages.sectionGroups;
        const size_t skip = k == 0 ? std::min(primeFrames, counts[slot]) : 0, n = counts[slot] - skip;
        U* at = (U*)block(slot) + skip * channels;
        for (size_t pair = stages.pairFrom(g); pair < stages.pairFrom(g + 1); ++pair) {
            const size_t c = (size_t)filtered[2 * pair];
            const size_t d = 2 * pair + 1 < filtered.size() ? (size_t)filtered[2 * pair + 1] : c;
            const PairColumns<Traits> columns{at + c, channels, d - c};
            if constexpr (HasSections<Track>::value) {
                const size_t from = stages.sectionFrom(b), to = stages.sectionFrom(b + 1);
                const bool first = b == 0, last = b + 1 == stages.sectionGroups;
                if (first && last && to - from == 1) {
                    // One section takes the samples straight from the block and puts them back.
                    biquadRunPair(
                        *tracks[c].section(from), *tracks[d].section(from), n,
                        [&columns](size_t i) { return columns.load(i); },
                        [&columns](size_t i, __m128d y) { columns.put(i, y); });
                    continue;
                }
                __m128d* lane = lanes ? lanes + (slot * stages.pairCount + pair) * blockFrames + skip : nullptr;
                // In pieces through the stage's own buffer: the frames another thread wrote come over
                // in tight loops, the recursions run on memory of this thread's caches.
                __m128d* own = work + stage * 2 * pieceFrames;
                __m128d* between = own + pieceFrames;
                for (size_t at = 0; at < n; at += pieceFrames) {
                    const size_t m = std::min(pieceFrames, n - at);
                    for (size_t i = 0; i < m; ++i) own[i] = first ? columns.load(at + i) : lane[at + i];
                    biquadCascadePair(
                        tracks[c].section(from), tracks[d].section(from), to - from, m, between,
                        [own](size_t i) { return own[i]; }, [own](size_t i, __m128d y) { own[i] = y; });
                    for (size_t i = 0; i < m; ++i) {
                        if (last) columns.put(at + i, own[i]);
                        else lane[at + i] = own[i];
                    }
                }
            } else {
                for (size_t t : {c, d}) {
                    U* x = at + t;
                    for (size_t i = 0; i < n; ++i, x += channels)
                        *x = filterOutput<Traits>(tracks[t]((f64)*x), &clipped[stage]);
                    if (d == c) break;
                }
            }
        }
    }
    u32 clipFlags() const {
        u32 all = 0;
        for (u32 c : clipped) all |= c;
        return all;
    }

private:
    u8* block(size_t slot) { return raw.data() + slot * blockFrames * frameBytes; }
    // n pairs of doubles on a 16-byte boundary (the allocator's may be 8 on 32 bits).
    static __m128d* pairStore(std::vector<f64>& memory, size_t n) {
        memory.resize(2 * n + 2);
        return (__m128d*)(((uintptr_t)memory.data() + 15) & ~(uintptr_t)15);
    }

    std::vector<Track>& tracks;
    const std::vector<i32>& filtered;
    const FilterStages& stages;
    const size_t channels, frameBytes, blockFrames;
    const u32 slots;
    std::vector<u8> raw;         // the slots' frames, filtered in place
    std::vector<size_t> counts;  // frames in each slot
    static constexpr size_t pieceFrames = 2048;
    std::vector<f64> workMemory, lanesMemory;
    __m128d* work = nullptr;   // each stage's pieces and their scratch
    __m128d* lanes = nullptr;  // each slot's pairs between section groups
    std::vector<u32> clipped;    // per stage
    PageWalk* in = nullptr;
    PageWalk* out = nullptr;
    size_t primeFrames = 0;
};

// design(i32 track) makes a track's filter afresh for every pass. passes 0 counts as 1. The caller
// has checked that the range is long enough for the filter. Answers the clip flags of the stores.
template <class Traits, class Design>
u32 runRecursiveFilter(SoundBlockProcessor& p, u32 primeFrames, u32 passes, Design design) {
    typedef typename Traits::Sample S;
    typedef decltype(design(0)) Track;
    RangeChange change = p.openSameLengthChange(savedEdgeEnd);
    ChangeGuard guard(p.store, change);
    const i32 channels = p.channelCount;
    const u64 length = change.newLength;
    if (channels <= 0 || p.frameBytes <= 0) {
        p.fillRestWithOld(change, 0);
        return 0;
    }
    DenormalsFlushed flushed;
    std::vector<Track> tracks;
    std::vector<S> head((size_t)channels * primeFrames);
    std::vector<f64> first(primeFrames);
    std::vector<i32> filtered;
    for (i32 c = 0; c < channels; ++c) {
        Track t = design(c);
        if (p.channelMask[c] && !t.passes()) filtered.push_back(c);
    }
    size_t sections = 0;
    if constexpr (HasSections<Track>::value) {
        if (!filtered.empty()) sections = design(filtered[0]).sections();
    }
    const FilterStages stages((filtered.size() + 1) / 2, sections);
    const u32 slots = 32;
    const size_t blockFrames = std::clamp<size_t>((1u << 17) / (size_t)p.frameBytes, 1024, 32768);
    FilterBlocks<Traits, Track> blocks(p, tracks, filtered, stages, slots, blockFrames);
    BlockPipeline pipeline(stages.after, slots, length / p.frameBytes / blockFrames);

    const u32 count = std::max(passes, 1u);
    for (u32 pass = 0; pass < count; ++pass) {
        const SegmentCursor& at = pass == 0 ? change.oldCursor : change.newCursor;
        p.store->readRange(at, head.size() * sizeof(S), (u8*)head.data());
        tracks.clear();
        for (i32 c = 0; c < channels; ++c) {
            tracks.push_back(design(c));
            for (u32 k = 0; k < primeFrames; ++k) first[k] = (f64)head[(size_t)k * channels + (size_t)c];
            tracks.back().prime(first.data());
        }
        // The first pass goes through the old bytes whatever a cancel says, so that the whole range
        // gets written; a later one is stopped by a cancel at the writer's next page, the bytes after
        // it keeping the earlier passes.
        if (pass == 0) {
            PageWalk in(openBlockReader, p.store, p.frameBytes, change.oldCursor, length, p.progress);
            PageWalk out(openBlockWriter, p.store, p.frameBytes, change, nullptr);
            blocks.begin(&in, &out, primeFrames);
            if (!filtered.empty()) pipeline.run(blocks);
            out.finish();
        } else if (!filtered.empty()) {
            PageWalk in(openBlockReader, p.store, p.frameBytes, change.newCursor, length, nullptr);
            PageWalk out(openBlockWriter, p.store, p.frameBytes, change.newCursor, length, p.progress);
            blocks.begin(&in, &out, primeFrames);
            pipeline.run(blocks);
            out.finish();
        }
        if (p.progress) p.progress->commit();
    }
    p.applyEdgeCrossfades(p.rangeStart, p.rangeEnd);
    return blocks.clipFlags();
}
