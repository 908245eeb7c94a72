// Echo and reverberation: every repetition of every reflection is a tap that reads the old range
// from its delay on and adds its samples, scaled and low-shelved, to the direct signal, in delay order.
// The range keeps its length; echoes past its end are lost.
//
// The old range is read once, in blocks (engine/block_pipeline.h), into a ring that keeps as much of
// it as the longest delay needs: the taps are reads of that ring. A tap whose delay lies beyond what
// the ring may hold reads the range through a walk of its own. Flat taps add the same whatever the
// order of the frames, so every thread takes a stretch of each block; shelves carry state from frame to
// frame, so then every thread takes tracks of its own.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/biquad.h"
#include "engine/block_pipeline.h"
#include "engine/change_guard.h"
#include "engine/echo_reflections.h"
#include "engine/page_walk.h"
#include "engine/recursive_filter.h"
#include "engine/sample_processor.h"

u64 echoHistoryBytes = 64u << 20;

namespace {
// acc[i] += g x t[i], two doubles at a time: the same sums as one by one.
inline void addScaled(f64* acc, const i16u* t, size_t n, f64 g) {
    const __m128d gg = _mm_set1_pd(g);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i x16 = _mm_loadl_epi64((const __m128i*)(t + i));
        const __m128i x32 = _mm_srai_epi32(_mm_unpacklo_epi16(x16, x16), 16);
        const __m128d a = _mm_mul_pd(_mm_cvtepi32_pd(x32), gg);
        const __m128d b = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(x32, 0xEE)), gg);
        _mm_storeu_pd(acc + i, _mm_add_pd(_mm_loadu_pd(acc + i), a));
        _mm_storeu_pd(acc + i + 2, _mm_add_pd(_mm_loadu_pd(acc + i + 2), b));
    }
    for (; i < n; ++i) acc[i] += g * (f64)t[i];
}
inline void addScaled(f64* acc, const i32u* t, size_t n, f64 g) {
    const __m128d gg = _mm_set1_pd(g);
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d a = _mm_mul_pd(_mm_cvtepi32_pd(_mm_loadl_epi64((const __m128i*)(t + i))), gg);
        _mm_storeu_pd(acc + i, _mm_add_pd(_mm_loadu_pd(acc + i), a));
    }
    for (; i < n; ++i) acc[i] += g * (f64)t[i];
}
inline void addScaled(f64* acc, const f32u* t, size_t n, f64 g) {
    const __m128d gg = _mm_set1_pd(g);
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128 x = _mm_castsi128_ps(_mm_loadl_epi64((const __m128i*)(t + i)));
        _mm_storeu_pd(acc + i, _mm_add_pd(_mm_loadu_pd(acc + i), _mm_mul_pd(_mm_cvtps_pd(x), gg)));
    }
    for (; i < n; ++i) acc[i] += g * (f64)t[i];
}
inline void addScaled(f64* acc, const f64u* t, size_t n, f64 g) {
    const __m128d gg = _mm_set1_pd(g);
    size_t i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd(acc + i, _mm_add_pd(_mm_loadu_pd(acc + i), _mm_mul_pd(_mm_loadu_pd((const f64*)(t + i)), gg)));
    for (; i < n; ++i) acc[i] += g * (f64)t[i];
}

// The rounded store of n sums, sample by sample; for 16 bits four at a time where none clips.
template <class Traits>
void storeSums(const f64* acc, Unaligned<typename Traits::Sample>* w, size_t n, u32* clipped) {
    for (size_t i = 0; i < n; ++i) Traits::storeRounded(acc[i], &w[i], clipped);
}
template <>
void storeSums<SampleInt16>(const f64* acc, i16u* w, size_t n, u32* clipped) {
    const __m128d half = _mm_set1_pd(0.5), high = _mm_set1_pd(32767.0), low = _mm_set1_pd(-32767.0);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128d a = _mm_loadu_pd(acc + i), b = _mm_loadu_pd(acc + i + 2);
        const __m128d inside = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(a, low), _mm_cmple_pd(a, high)),
                                          _mm_and_pd(_mm_cmpge_pd(b, low), _mm_cmple_pd(b, high)));
        if (_mm_movemask_pd(inside) != 3) {
            for (size_t k = i; k < i + 4; ++k) storeSampleInt16(acc[k], w + k, clipped);
            continue;
        }
        // floor(y + 0.5): truncate, then one down where the truncation went up.
        a = _mm_add_pd(a, half);
        b = _mm_add_pd(b, half);
        const __m128i ta = _mm_cvttpd_epi32(a), tb = _mm_cvttpd_epi32(b);
        const __m128i upA = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(ta), a)), 0x08);
        const __m128i upB = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(tb), b)), 0x08);
        const __m128i t = _mm_unpacklo_epi64(_mm_add_epi32(ta, upA), _mm_add_epi32(tb, upB));
        _mm_storel_epi64((__m128i*)(w + i), _mm_packs_epi32(t, t));
    }
    for (; i < n; ++i) storeSampleInt16(acc[i], w + i, clipped);
}

struct EchoTap {
    u64 delay = 0;  // frames before the tap starts reading
    f64 gain = 0.0;
    std::vector<BiquadState> shelves;  // one per selected track
    bool flat = true;                  // every shelf is the identity
    std::unique_ptr<PageWalk> reader;  // a far tap's own walk
    size_t farSlot = 0;                // a far tap's place among them
};

template <class Traits>
class EchoBlocks : public BlockPipeline::Work {
public:
    typedef typename Traits::Sample S;
    typedef Unaligned<S> U;

    EchoBlocks(SoundBlockProcessor& p, std::vector<EchoTap>& taps, PageWalk& in, PageWalk& out, size_t blockFrames,
               u32 slots, size_t ringBlocks, size_t farTaps, u32 stages, bool byTracks)
        : taps(taps), in(in), out(out), channels((size_t)p.channelCount), frameBytes((size_t)p.frameBytes),
          blockFrames(blockFrames), slots(slots), ringFrames(ringBlocks * blockFrames), farTaps(farTaps),
          stages(stages), byTracks(byTracks), mask(p.channelMask), all(p.selectedChannelCount == p.channelCount),
          ring(ringFrames * frameBytes), farData(slots * farTaps * blockFrames * frameBytes),
          written(slots * blockFrames * frameBytes), counts(slots), acc(stages * blockFrames * channels),
          clipped(stages, 0) {
        for (size_t c = 0, k = 0; c < channels; ++c) selectedIndex.push_back(mask[c] ? (i32)k++ : -1);
    }
    bool load(u64 k) override {
        const size_t slot = (size_t)(k % slots);
        const size_t n = readWalkFrames(in, (u8*)direct(k), blockFrames);
        counts[slot] = n;
        // A far tap's frames go where the frames they are added to lie in the block.
        const u64 first = k * blockFrames;
        for (EchoTap& tap : taps) {
            if (!tap.reader || first + n <= tap.delay) continue;
            const size_t m = (size_t)std::min<u64>(n, first + n - tap.delay);
            u8* to = farFrames(slot, tap.farSlot) + (n - m) * frameBytes;
            const size_t got = readWalkFrames(*tap.reader, to, m);
            memset(to + got * frameBytes, 0, (m - got) * frameBytes);
        }
        return n > 0;
    }
    void run(u32 stage, u64 k) override {
        const size_t slot = (size_t)(k % slots), n = counts[slot];
        if (byTracks) {
            for (size_t c = stage; c < channels; c += stages) addTrack(stage, k, slot, c, n);
        } else {
            addStretch(stage, k, slot, n * stage / stages, n * (stage + 1) / stages);
        }
    }
    bool store(u64 k) override {
        const size_t slot = (size_t)(k % slots);
        return writeWalkFrames(out, written.data() + slot * blockFrames * frameBytes, counts[slot]);
    }
    u32 clipFlags() const {
        u32 flags = 0;
        for (u32 c : clipped) flags |= c;
        return flags;
    }

private:
    U* direct(u64 k) { return (U*)(ring.data() + (size_t)(k * blockFrames % ringFrames) * frameBytes); }
    u8* farFrames(size_t slot, size_t index) {
        return farData.data() + (slot * farTaps + index) * blockFrames * frameBytes;
    }
    U* output(size_t slot) { return (U*)(written.data() + slot * blockFrames * frameBytes); }

    // The tap's old frames for frames [from, to) of block k, which it has reached (from on): each
    // piece as (frame in the block, samples, count of frames).
    template <class Piece>
    void tapFrames(const EchoTap& tap, u64 k, size_t slot, size_t from, size_t to, Piece piece) {
        const u64 first = k * blockFrames;
        if (first + to <= tap.delay) return;
        from = (size_t)std::max<u64>(from, tap.delay > first ? tap.delay - first : 0);
        if (tap.reader) return piece(from, (const U*)farFrames(slot, tap.farSlot) + from * channels, to - from);
        for (u64 g = first + from - tap.delay; from < to;) {
            const size_t at = (size_t)(g % ringFrames), m = std::min(to - from, ringFrames - at);
            piece(from, (const U*)(ring.data() + at * frameBytes), m);
            from += m;
            g += m;
        }
    }

    // Flat taps over frames [from, to) of every track (the shelves of a stretch would need the frames
    // before it: those lists go by tracks).
    void addStretch(u32 stage, u64 k, size_t slot, size_t from, size_t to) {
        if (from >= to) return;
        const size_t samples = (to - from) * channels;
        f64* sums = &acc[stage * blockFrames * channels];
        const U* x = direct(k) + from * channels;
        memset(sums, 0, samples * sizeof(f64));
        addScaled(sums, x, samples, 1.0);
        for (const EchoTap& tap : taps) {
            tapFrames(tap, k, slot, from, to, [&](size_t at, const U* t, size_t m) {
                addScaled(sums + (at - from) * channels, t, m * channels, tap.gain);
            });
        }
        U* w = output(slot) + from * channels;
        if (all) return storeSums<Traits>(sums, w, samples, &clipped[stage]);
        for (size_t i = 0, c = 0; i < samples; ++i) {
            if (mask[c]) Traits::storeRounded(sums[i], &w[i], &clipped[stage]);
            else w[i] = x[i];
            if (++c == channels) c = 0;
        }
    }

    // Every tap over the block's frames of track c, each through its shelf for the track.
    void addTrack(u32 stage, u64 k, size_t slot, size_t c, size_t n) {
        const U* x = direct(k) + c;
        U* w = output(slot) + c;
        const i32 kth = selectedIndex[c];
        if (kth < 0) {
            for (size_t f = 0; f < n; ++f) w[f * channels] = x[f * channels];
            return;
        }
        f64* sums = &acc[stage * blockFrames * channels];
        for (size_t f = 0; f < n; ++f) sums[f] = 0.0 + 1.0 * (f64)x[f * channels];
        for (EchoTap& tap : taps) {
            BiquadState& shelf = tap.shelves[(size_t)kth];
            tapFrames(tap, k, slot, 0, n, [&](size_t at, const U* t, size_t m) {
                t += c;
                if (tap.flat) {
                    for (size_t f = 0; f < m; ++f) sums[at + f] += tap.gain * (f64)t[f * channels];
                } else {
                    for (size_t f = 0; f < m; ++f) sums[at + f] += biquadStep(shelf, tap.gain * (f64)t[f * channels]);
                }
            });
        }
        for (size_t f = 0; f < n; ++f) Traits::storeRounded(sums[f], &w[f * channels], &clipped[stage]);
    }

    std::vector<EchoTap>& taps;
    PageWalk& in;
    PageWalk& out;
    const size_t channels, frameBytes, blockFrames;
    const u32 slots;
    const size_t ringFrames, farTaps;
    const u32 stages;
    const bool byTracks;
    const u8* mask;
    const bool all;
    std::vector<u8> ring;         // the old range's latest frames, block k at frame k x blockFrames
    std::vector<u8> farData;      // per slot, the far taps' frames
    std::vector<u8> written;      // per slot, the new frames
    std::vector<size_t> counts;   // frames of each slot's block
    std::vector<f64> acc;         // per stage
    std::vector<u32> clipped;     // per stage
    std::vector<i32> selectedIndex;
};

template <class Traits>
void runEcho(SoundBlockProcessor& p, const EchoReflectionList& list) {
    if (list.reflections.empty()) return;
    u32 minDelay = list.reflections[0].delay;
    for (const EchoReflection& r : list.reflections) minDelay = std::min(minDelay, r.delay);
    if (p.rangeStart + (u64)minDelay * (u64)p.frameBytes >= p.rangeEnd) {
        p.flags |= shortRangeFlag;
        return;
    }
    RangeChange change = p.openSameLengthChange(savedEdgeEnd);
    ChangeGuard guard(p.store, change);
    const i32 channels = p.channelCount;
    if (channels <= 0) return p.fillRestWithOld(change, 0);
    const u64 rangeFrames = change.newLength / (u64)p.frameBytes;

    // A repetition that would start past the range adds nothing and gets no tap.
    std::vector<EchoTap> taps;
    for (const EchoReflection& r : list.reflections) {
        for (u32 j = 0; j < r.repeats; ++j) {
            const u64 delay = (u64)r.delay + (u64)j * r.spacing;
            if (delay >= rangeFrames) break;
            EchoTap tap;
            tap.delay = delay;
            tap.gain = r.gain * std::pow(r.decay, (f64)j);
            tap.shelves.resize((size_t)p.selectedChannelCount);
            for (BiquadState& s : tap.shelves) {
                biquadCoefficients(&s, biquadLowShelf, r.shelfGain, r.shelfFrequency, r.shelfSlope, p.sampleRate,
                                   32767.0, nullptr);
                tap.flat = tap.flat && biquadIsIdentity(s);
            }
            taps.push_back(std::move(tap));
        }
    }
    std::stable_sort(taps.begin(), taps.end(), [](const EchoTap& a, const EchoTap& b) { return a.delay < b.delay; });

    // The ring holds the blocks in flight and the longest delay behind them, within its limit; taps
    // beyond that read for themselves.
    const size_t frameBytes = (size_t)p.frameBytes;
    const size_t blockFrames = std::clamp<size_t>((1u << 17) / frameBytes, 1024, 32768);
    const u32 slots = 8;
    const u64 inFlight = (slots + 2) * (u64)blockFrames;
    const u64 nearest = std::max<u64>(echoHistoryBytes / frameBytes, inFlight) - inFlight;
    u64 longest = 0;
    size_t farTaps = 0;
    bool shelved = false;
    for (EchoTap& tap : taps) {
        shelved = shelved || !tap.flat;
        if (tap.delay <= nearest) {
            longest = std::max(longest, tap.delay);
            continue;
        }
        tap.farSlot = farTaps++;
        tap.reader.reset(
            new PageWalk(openBlockReader, p.store, p.frameBytes, change.oldCursor, change.newLength, nullptr));
    }
    const size_t ringBlocks = slots + 2 + (size_t)((longest + blockFrames - 1) / blockFrames);
    const u32 cores = std::max(1u, std::thread::hardware_concurrency());
    const u32 stages = std::min<u32>(cores > 1 ? cores - 1 : 1, shelved ? (u32)channels : 8);

    PageWalk in(openBlockReader, p.store, p.frameBytes, change.oldCursor, change.newLength, nullptr);
    PageWalk out(openBlockWriter, p.store, p.frameBytes, change, p.progress);
    DenormalsFlushed flushed;
    EchoBlocks<Traits> blocks(p, taps, in, out, blockFrames, slots, ringBlocks, farTaps, stages, shelved);
    BlockPipeline(BlockPipeline::side(stages), slots, rangeFrames / blockFrames).run(blocks);
    out.finish();
    p.flags |= blocks.clipFlags();
    p.applyEdgeCrossfades(p.rangeStart, p.rangeEnd);
}
}  // namespace

template <class Traits>
void SampleProcessor<Traits>::echo() {
    const EchoReflectionList* list = dynamic_cast<const EchoReflectionList*>(auxObject);
    if (list) runEcho<Traits>(*this, *list);
}

#define RAVO_ECHO(T) template void SampleProcessor<T>::echo();
RAVO_FOR_EACH_SAMPLE_TYPE(RAVO_ECHO)
