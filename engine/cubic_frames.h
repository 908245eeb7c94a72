#pragma once
// The walk of the cubic resampler and the vibrato: output frame k of the writer's range reads the
// source at position(k) through the four-frame window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/block_pipeline.h"
#include "engine/cubic_interpolate.h"
#include "engine/frame_feed.h"
#include "engine/sample_processor.h"
#include "engine/stage_clock.h"

// The frame after the four that position x >= 0 of a source of `frames` frames (4 or more) reads,
// and in *t the position within them (see CubicWindow).
inline u64 cubicWindowEnd(f64 x, u64 frames, f64* t) {
    f64 fl = floorExact(x);
    f64 top = fl + 3;
    *t = x - fl + 1;
    if (fl <= 0) {
        *t = x < 0 ? 0 : x;
        top = 4;
    }
    if (top > (f64)frames) {
        *t += top - (f64)frames;
        top = (f64)frames;
    }
    return (u64)top;
}

// The four frames of a source of `frames` frames that a read position x >= 0 takes, and the position
// within them: the window covers floor(x) - 1 .. floor(x) + 2; at the start frames 0..3; near the end
// it stays on the last four frames and the position moves on within it. Positions must not fall; the
// frames come from the feed in blocks, those behind the window are dropped.
template <class Traits>
class CubicWindow {
public:
    typedef typename Traits::Sample Sample;

    CubicWindow(i32 channels, u64 frames) : channels((size_t)channels), frames(frames) {}

    // Moves the window to x, reading on from the feed as far as it needs; answers the position
    // within the window.
    f64 moveTo(f64 x, FrameFeed& feed) {
        f64 t;
        const u64 end = cubicWindowEnd(x, frames, &t);
        if (end > first + count) take(end, feed);
        at = held.data() + (size_t)(end - 4 - first) * channels;
        return t;
    }
    // The window's four frames.
    const Sample* fourFrames() const { return at; }

private:
    // Frames up to `end` (exclusive), and a block more; the four before `end` stay.
    void take(u64 end, FrameFeed& feed) {
        const u64 keepFrom = end < 4 ? 0 : end - 4;
        const size_t kept = keepFrom < first + count ? (size_t)(first + count - keepFrom) : 0;
        if (kept) {
            const Sample* from = held.data() + (size_t)(keepFrom - first) * channels;
            memmove(held.data(), from, kept * channels * sizeof(Sample));
        }
        // A window that leaps past every frame held skips the frames between.
        for (u64 skip = keepFrom > first + count ? keepFrom - (first + count) : 0; skip > 0;) {
            const size_t n = (size_t)std::min<u64>(skip, block);
            held.resize(n * channels);
            feed.read((u8*)held.data(), n);
            skip -= n;
        }
        first = keepFrom;
        count = kept;
        const size_t more = (size_t)std::max<u64>(end - (first + count), block);
        held.resize((count + more) * channels);
        feed.read((u8*)(held.data() + count * channels), more);
        count += more;
    }

    static constexpr size_t block = 4096;
    size_t channels;
    u64 frames;
    u64 first = 0, count = 0;  // the frames held, from the source's frame `first`
    std::vector<Sample> held;
    const Sample* at = nullptr;
};

// The interpolated value (whole in the integer types) held to the type's range: the cubic can
// overshoot full scale, which sets the clip flag in 16 bits.
template <class Traits>
void storeInterpolated(f64 v, Unaligned<typename Traits::Sample>* place, u32* flags) {
    if (Traits::encoding == encodingInt16 && !(v > -32768.0 && v < 32768.0)) {
        *flags |= clippedFlag;
        *place = (typename Traits::Sample)(v > 0 ? 32767 : v < 0 ? -32767 : 0);
        return;
    }
    *place = Traits::truncated(v);
}

// storeInterpolated of two tracks side by side; the 16-bit stores two at a time where neither clips.
template <class Traits>
void storeInterpolatedPair(__m128d v, Unaligned<typename Traits::Sample>* w, u32* flags) {
    if constexpr (Traits::encoding == encodingInt16) {
        const __m128d inside = _mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), v), _mm_set1_pd(32768.0));
        if (_mm_movemask_pd(inside) == 3) {
            const __m128i t = _mm_cvttpd_epi32(v);
            const i32 both = _mm_cvtsi128_si32(_mm_packs_epi32(t, t));
            memcpy((void*)w, &both, 4);
            return;
        }
    }
    alignas(16) f64 lanes[2];
    _mm_store_pd(lanes, v);
    storeInterpolated<Traits>(lanes[0], w, flags);
    storeInterpolated<Traits>(lanes[1], w + 1, flags);
}

// The interpolations of the selected tracks for one output frame (two at a time), and the clip flags
// of their stores; w holds the frame.
template <class Traits>
void interpolateFrame(const typename Traits::Sample* window, size_t channels, const u8* mask, f64 t,
                      Unaligned<typename Traits::Sample>* w, u32* clipped) {
    for (size_t c = 0; c < channels; ++c) {
        if (!mask[c]) continue;
        if (c + 1 < channels && mask[c + 1]) {
            storeInterpolatedPair<Traits>(cubicInterpolatePair<Traits>(window + c, channels, t), w + c, clipped);
            ++c;
        } else {
            storeInterpolated<Traits>(cubicInterpolate<Traits>(window + c, channels, t), w + c, clipped);
        }
    }
}

// Unselected tracks are copied from keep (the old frames in step with the writer, zeros past them;
// null when every track is selected and no frame lies past `interpolated`); from `interpolated` on the
// selected tracks hold silence. The writer is finished.
template <class Traits, class Position>
void cubicFrames(SoundBlockProcessor& p, FrameFeed& in, u64 inFrames, FrameFeed* keep, PageWalk& out,
                 u64 interpolated, Position position) {
    typedef typename Traits::Sample S;
    typedef Unaligned<S> U;
    const i32 channels = p.channelCount;
    const u8* mask = p.channelMask;
    CubicWindow<Traits> window(channels, inFrames);
    u32 clipped = 0;
    u64 k = 0;
    while (nextPages(out, {})) {
        for (size_t n = out.framesLeft(); n > 0; --n, ++k) {
            U* w = (U*)out.take(out.frameSize);
            const U* old = keep ? (const U*)keep->next() : nullptr;
            if (k >= interpolated) {
                for (i32 c = 0; c < channels; ++c) w[c] = mask[c] ? S(0) : old[c];
                continue;
            }
            const f64 t = window.moveTo(position(k), in);
            for (i32 c = 0; c < channels; ++c) {
                if (!mask[c]) w[c] = old[c];
            }
            interpolateFrame<Traits>(window.fourFrames(), (size_t)channels, mask, t, w, &clipped);
        }
    }
    out.finish();
    p.flags |= clipped;
}

// cubicFrames at the positions k x ratio, in blocks on threads of their own, each a stretch of every
// block (the frames of a block read once by the calling thread, with the writing).
template <class Traits>
class ResampleBlocks : public BlockPipeline::Work {
public:
    typedef typename Traits::Sample S;
    typedef Unaligned<S> U;

    ResampleBlocks(SoundBlockProcessor& p, FrameFeed& in, u64 inFrames, FrameFeed* keep, PageWalk& out,
                   u64 outFrames, u64 interpolated, f64 ratio, u32 stages, u32 slots)
        : in(in), keep(keep), out(out), channels((size_t)p.channelCount), frameBytes((size_t)p.frameBytes),
          blockFrames(blockFramesFor(frameBytes, ratio)), skipFrames(blockFramesFor(frameBytes, 1.0)),
          mask(p.channelMask), inFrames(inFrames), outFrames(outFrames), interpolated(interpolated), ratio(ratio),
          stages(stages), slots(slots), source(slots), first(slots), written(slots * blockFrames * frameBytes),
          counts(slots), clipped(stages, 0) {}

    bool load(u64 k) override {
        const size_t slot = (size_t)(k % slots);
        const u64 from = k * blockFrames;
        const size_t n = (size_t)std::min<u64>(blockFrames, outFrames - std::min(outFrames, from));
        counts[slot] = n;
        if (!n) return false;
        StageTimer timer(StageWork::reading);
        U* w = output(slot);
        if (keep) keep->read((u8*)w, n);
        const u64 last = std::min<u64>(from + n, interpolated);
        if (from >= last) return true;
        // The source frames the block's windows cover.
        f64 t;
        const u64 lo = cubicWindowEnd((f64)from * ratio, inFrames, &t) - 4;
        const u64 hi = cubicWindowEnd((f64)(last - 1) * ratio, inFrames, &t);
        std::vector<S>& frames = source[slot];
        frames.resize((size_t)(hi - lo) * channels);
        first[slot] = lo;
        size_t at = 0;
        if (lo < streamed) {
            at = (size_t)(streamed - lo);
            memcpy(frames.data(), carry.data() + (carry.size() / channels - at) * channels, at * channels * sizeof(S));
        }
        for (u64 skip = lo > streamed ? lo - streamed : 0; skip > 0;) {
            const size_t m = (size_t)std::min<u64>(skip, skipFrames);
            std::vector<S> dropped(m * channels);
            in.read((u8*)dropped.data(), m);
            skip -= m;
        }
        const size_t fresh = (size_t)(hi - std::max(lo, streamed));
        in.read((u8*)(frames.data() + at * channels), fresh);
        streamed = hi;
        const size_t held = std::min<size_t>(4, (size_t)(hi - lo));
        carry.assign(frames.end() - (std::ptrdiff_t)(held * channels), frames.end());
        return true;
    }
    void run(u32 stage, u64 k) override {
        StageTimer timer(StageWork::interpolation);
        const size_t slot = (size_t)(k % slots), n = counts[slot];
        const u64 from = k * blockFrames;
        U* w = output(slot) + n * stage / stages * channels;
        for (size_t j = n * stage / stages; j < n * (stage + 1) / stages; ++j, w += channels) {
            if (from + j >= interpolated) {
                for (size_t c = 0; c < channels; ++c)
                    if (mask[c]) w[c] = S(0);
                continue;
            }
            f64 t;
            const u64 end = cubicWindowEnd((f64)(from + j) * ratio, inFrames, &t);
            const S* window = source[slot].data() + (size_t)(end - 4 - first[slot]) * channels;
            interpolateFrame<Traits>(window, channels, mask, t, w, &clipped[stage]);
        }
    }
    bool store(u64 k) override {
        StageTimer timer(StageWork::writing);
        const size_t slot = (size_t)(k % slots);
        return writeWalkFrames(out, (const u8*)output(slot), counts[slot]);
    }
    u32 clipFlags() const {
        u32 all = 0;
        for (u32 c : clipped) all |= c;
        return all;
    }

    // Up to 16384 frames a block, fewer of wide frames or of a ratio above 1: a slot's output and the
    // source frames it reads stay within about 2 MB each whatever the track count and the ratio.
    static size_t blockFramesFor(size_t frameBytes, f64 ratio) {
        const f64 perFrame = (f64)std::max<size_t>(frameBytes, 1) * std::max(1.0, ratio);
        return (size_t)std::max(1.0, std::min(16384.0, std::floor((f64)(2u << 20) / perFrame)));
    }
    size_t framesPerBlock() const { return blockFrames; }

private:
    U* output(size_t slot) { return (U*)(written.data() + slot * blockFrames * frameBytes); }

    FrameFeed& in;
    FrameFeed* keep;
    PageWalk& out;
    const size_t channels, frameBytes, blockFrames;
    const size_t skipFrames;  // source frames dropped at once
    const u8* mask;
    const u64 inFrames, outFrames, interpolated;
    const f64 ratio;
    const u32 stages, slots;
    std::vector<std::vector<S>> source;  // per slot, the source frames from first[slot] on
    std::vector<u64> first;
    std::vector<u8> written;     // per slot, the output frames
    std::vector<size_t> counts;  // output frames of each slot's block
    std::vector<u32> clipped;    // per stage
    std::vector<S> carry;        // the last source frames read
    u64 streamed = 0;            // source frames read so far
};

template <class Traits>
void resampleFrames(SoundBlockProcessor& p, FrameFeed& in, u64 inFrames, FrameFeed* keep, PageWalk& out,
                    u64 outFrames, u64 interpolated, f64 ratio) {
    const u32 cores = std::max(1u, std::thread::hardware_concurrency());
    const u32 stages = cores > 1 ? cores - 1 : 1, slots = 8;
    ResampleBlocks<Traits> blocks(p, in, inFrames, keep, out, outFrames, interpolated, ratio, stages, slots);
    const u64 blockCount = outFrames / blocks.framesPerBlock();
    BlockPipeline(BlockPipeline::side(stages), slots, blockCount).run(blocks);
    out.finish();
    p.flags |= blocks.clipFlags();
}
