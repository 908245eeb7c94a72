// Pitch, pitch scale and tempo: the phase vocoder shifts the pitch at the same length, the cubic
// resampler changes pitch and length together, tempo runs one after the other through a scratch
// area in the work file behind the change's new bytes.
//
// Fields: param1 the factor (pitch: frequency factor; pitch scale and tempo: input frames per output
// frame), periodFrames the vocoder's frame size, paramInt2 its oversampling, paramInt3 its window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/progress.h"
#include "engine/change_guard.h"
#include "engine/cubic_frames.h"
#include "engine/frame_feed.h"
#include "engine/block_pipeline.h"
#include "engine/phase_vocoder.h"
#include "engine/pitch_kernels.h"
#include "engine/pitch_plan.h"
#include "engine/sample_processor.h"
#include "engine/stage_clock.h"

namespace {
// A factor the operations can use: positive and finite.
bool usableFactor(f64 r) { return r > 0 && r < 1e300; }

// Sound frames are read and written at most this many bytes at once.
const size_t kPitchChunkBytes = 1u << 20;

// A pass's reports as its share of the whole run.
class PassProgress : public JobProgress {
public:
    PassProgress(JobProgress* whole, u64 base, u32 passes) : whole(whole), base(base), passes(passes) {}
    bool report(u64 done, const char* newText) override {
        if (!whole->report(base + done / passes, newText)) return false;
        cancel();
        return true;
    }

private:
    JobProgress* whole;
    u64 base;
    u32 passes;
};
}  // namespace

// The frames of a range the kernels refuse: under 4.
bool rangeTooShortToResample(const SoundBlockProcessor& p) {
    return p.frameBytes <= 0 || (p.rangeEnd - p.rangeStart) / (u64)p.frameBytes < 4;
}

// ---- the kernels ----

// Unselected tracks come from `old`, the range before the operation; after the resampled frames,
// when the length is kept, the selected tracks hold silence. The writer carries the progress: a
// cancel ends it at its next page (the rest of a change gets the fill rule).
template <class Traits>
void resampleCubicKernel(SoundBlockProcessor& p, const KernelSource& from, const KernelSource& old,
                         const KernelTarget& to, f64 ratio) {
    const u64 inFrames = from.bytes / (u64)p.frameBytes;
    const u64 scaled = (u64)std::floor((f64)inFrames / ratio + 0.5);
    const u64 outFrames = to.bytes / (u64)p.frameBytes;
    const u64 interpolated = std::min(scaled, outFrames);
    StageTimer timer(StageWork::resampleStep);
    std::unique_ptr<FrameFeed> in(from.feed(p, nullptr)), keep;
    if (p.selectedChannelCount != p.channelCount || interpolated < outFrames) keep.reset(old.feed(p, nullptr));
    std::unique_ptr<PageWalk> out(to.writer(p, p.progress));
    resampleFrames<Traits>(p, *in, inFrames, keep.get(), *out, outFrames, interpolated, ratio);
}

// The vocoder in blocks of frames on threads of their own. Per track either every step of a block's
// frames on one stage (whole lanes, where the tracks alone give the threads work), or: the analysis
// on `analysers` stages (each a stretch of the frames, working out again the phases of the frame
// before, unless one analyser carries them from the block before), the phase sums on one, the
// synthesis on `synthesisers` stages, the overlap of the frames' outputs on one. The same steps as
// PhaseVocoder takes frame after frame, with the same results. Block k takes the inputs from frames x
// step onwards and gives the vocoder's outputs for them.
template <class Traits>
class PitchBlocks : public BlockPipeline::Work {
public:
    typedef typename Traits::Sample S;
    typedef Unaligned<S> U;

    PitchBlocks(SoundBlockProcessor& p, const std::vector<i32>& selected, const VocoderSteps& steps, f64 factor,
                FrameFeed& in, FrameFeed* keep, PageWalk& out, u64 inputs, const PitchPlan& plan)
        : p(p), selected(selected), steps(steps), factor(factor), in(in), keep(keep), out(out),
          channels((size_t)p.channelCount), inputs(inputs), whole(plan.whole), analysers(whole ? 1 : plan.each),
          synthesisers(whole ? 1 : plan.each), slots(plan.slots), frames(plan.blockFrames),
          samples((size_t)frames * steps.step),
          chunk(std::max<size_t>(1, std::min<size_t>(samples, kPitchChunkBytes / (size_t)p.frameBytes))),
          raw(chunk * (size_t)p.frameBytes), written(chunk * (size_t)p.frameBytes), clipped(0) {
        for (size_t i = 0; i < selected.size(); ++i) lanes.emplace_back(new Lane(*this));
    }
    // Per track: its stages, the first after the read.
    std::vector<std::vector<i32>> stages() const {
        if (whole) return BlockPipeline::side((u32)lanes.size());
        std::vector<std::vector<i32>> after;
        for (size_t i = 0; i < lanes.size(); ++i) {
            const i32 base = (i32)after.size(), sums = base + (i32)analysers, overlap = sums + 1 + (i32)synthesisers;
            for (u32 j = 0; j < analysers; ++j) after.push_back({});
            after.push_back({});
            for (u32 j = 0; j < analysers; ++j) after.back().push_back(base + (i32)j);
            for (u32 j = 0; j < synthesisers; ++j) after.push_back({sums});
            after.push_back({});
            for (i32 j = sums + 1; j < overlap; ++j) after.back().push_back(j);
        }
        return after;
    }
    u64 blocks() const { return inputs / samples; }
    bool load(u64 k) override {
        if (k * samples >= inputs) return false;
        StageTimer timer(StageWork::reading);
        const size_t slot = (size_t)(k % slots), n = steps.n;
        for (size_t i = 0; i < lanes.size(); ++i) {
            f64* to = lanes[i]->input(slot);
            // The frame size of inputs before the block's own, as the frames reach back.
            if (k == 0) std::fill(to, to + n, 0.0);
            else memcpy(to, lanes[i]->input((size_t)((k - 1) % slots)) + samples, n * sizeof(f64));
        }
        for (size_t done = 0; done < samples; done += chunk) {
            const size_t c = std::min(chunk, samples - done);
            in.read(raw.data(), c);
            for (size_t i = 0; i < lanes.size(); ++i) {
                f64* to = lanes[i]->input(slot) + n + done;
                const U* from = (const U*)raw.data() + selected[i];
                for (size_t j = 0; j < c; ++j, from += channels) to[j] = (f64)*from;
            }
        }
        return true;
    }
    void run(u32 stage, u64 k) override {
        const size_t slot = (size_t)(k % slots);
        if (whole) {
            StageTimer timer(StageWork::lanes);
            lanes[stage]->process(k, slot);
            return;
        }
        const u32 perLane = analysers + synthesisers + 2;
        Lane& lane = *lanes[stage / perLane];
        const u32 s = stage % perLane;
        if (s < analysers) {
            StageTimer timer(StageWork::analysis);
            lane.analyse(s, k, slot);
        } else if (s == analysers) {
            StageTimer timer(StageWork::phaseSums);
            lane.advance(slot);
        } else if (s < perLane - 1) {
            StageTimer timer(StageWork::synthesis);
            lane.synthesise(s - analysers - 1, slot);
        } else {
            StageTimer timer(StageWork::overlap);
            lane.overlap(slot);
        }
    }
    // The outputs of inputs from the frame size on are the range's frames (the vocoder lags by that).
    bool store(u64 k) override {
        const u64 first = k * samples, lag = steps.n, end = std::min<u64>((k + 1) * samples, inputs);
        if (end <= lag) return true;
        StageTimer timer(StageWork::writing);
        const size_t from = (size_t)(std::max(first, lag) - first), count = (size_t)(end - first) - from;
        U* w = (U*)written.data();
        for (size_t done = 0; done < count; done += chunk) {
            const size_t c = std::min(chunk, count - done);
            if (keep) keep->read((u8*)w, c);
            for (size_t i = 0; i < lanes.size(); ++i) {
                const f64* y = lanes[i]->emitted((size_t)(k % slots)) + from + done;
                U* to = w + selected[i];
                for (size_t j = 0; j < c; ++j, to += channels) Traits::storeRounded(y[j], to, &clipped);
            }
            if (!writeWalkFrames(out, written.data(), c)) return false;
        }
        return true;
    }
    u32 clipFlags() const { return clipped; }

private:
    // One track's blocks and the state its stages carry from block to block. Whole lanes keep one
    // frame between the steps, split ones every frame of the blocks in flight.
    struct Lane {
        struct Analysis {
            explicit Analysis(const VocoderSteps& steps)
                : scratch(steps), magnitude(steps.bins), phase(steps.bins), previous(steps.bins), trueBin(steps.bins) {}
            VocoderSteps::Scratch scratch;
            std::vector<f64> magnitude, phase, previous, trueBin;
        };
        explicit Lane(PitchBlocks& b)
            : b(b), bins(b.steps.bins), kept(b.whole ? 1 : b.slots * b.frames),
              inputs(b.slots * (b.steps.n + b.samples)), magnitudes(kept * bins), phases(kept * bins),
              outputs(kept * b.steps.n), emits(b.slots * b.samples), sum(bins, 0.0), sums(b.steps.n, 0.0),
              pending(b.steps.step, 0.0) {
            for (u32 j = 0; j < b.analysers; ++j) analysis.emplace_back(new Analysis(b.steps));
            if (!b.whole)
                for (u32 j = 0; j < b.synthesisers; ++j) synthesis.emplace_back(new VocoderSteps::Scratch(b.steps));
        }
        f64* input(size_t slot) { return inputs.data() + slot * (b.steps.n + b.samples); }
        f64* magnitude(size_t slot, size_t f) { return magnitudes.data() + (slot * b.frames + f) * bins; }
        f64* phase(size_t slot, size_t f) { return phases.data() + (slot * b.frames + f) * bins; }
        f64* output(size_t slot, size_t f) { return outputs.data() + (slot * b.frames + f) * b.steps.n; }
        f64* emitted(size_t slot) { return emits.data() + slot * b.samples; }

        // Every step of the block's frames in turn: the frame before's phases carried over.
        void process(u64 k, size_t slot) {
            Analysis& a = *analysis[0];
            const VocoderSteps& steps = b.steps;
            const f64* in = input(slot);
            if (k == 0) std::fill(a.previous.begin(), a.previous.end(), 0.0);
            begin(slot);
            for (size_t f = 0; f < b.frames; ++f) {
                analyseFrame(a, in + (f + 1) * steps.step, magnitudes.data(), phases.data());
                steps.advance(phases.data(), sum.data());
                steps.synthesise(magnitudes.data(), sum.data(), outputs.data(), a.scratch);
                overlapFrame(slot, f, outputs.data());
            }
        }
        // Frames of stretch j: their moved magnitudes and true bins (in the phases' place). The phases
        // of the frame before the first: carried by a single analyser, else worked out again.
        void analyse(u32 j, u64 k, size_t slot) {
            Analysis& a = *analysis[j];
            const size_t f0 = b.frames * j / b.analysers, f1 = b.frames * (j + 1) / b.analysers;
            if (f0 == f1) return;
            const f64* in = input(slot);
            const VocoderSteps& steps = b.steps;
            if (k == 0 && f0 == 0) std::fill(a.previous.begin(), a.previous.end(), 0.0);
            else if (b.analysers > 1)
                steps.analyse(in + f0 * steps.step, a.magnitude.data(), a.previous.data(), a.scratch);
            for (size_t f = f0; f < f1; ++f)
                analyseFrame(a, in + (f + 1) * steps.step, magnitude(slot, f), phase(slot, f));
        }
        // One frame's moved magnitudes and true bins; its phases become the frame before's.
        void analyseFrame(Analysis& a, const f64* in, f64* synMagnitude, f64* synBin) {
            const VocoderSteps& steps = b.steps;
            steps.analyse(in, a.magnitude.data(), a.phase.data(), a.scratch);
            steps.trueBins(a.phase.data(), a.previous.data(), a.trueBin.data());
            steps.shift(a.magnitude.data(), a.trueBin.data(), b.factor, synMagnitude, synBin);
            std::swap(a.phase, a.previous);
        }
        // The phase sums, frame after frame; each frame keeps its phases.
        void advance(size_t slot) {
            for (size_t f = 0; f < b.frames; ++f) {
                b.steps.advance(phase(slot, f), sum.data());
                std::copy(sum.begin(), sum.end(), phase(slot, f));
            }
        }
        void synthesise(u32 j, size_t slot) {
            for (size_t f = b.frames * j / b.synthesisers; f < b.frames * (j + 1) / b.synthesisers; ++f)
                b.steps.synthesise(magnitude(slot, f), phase(slot, f), output(slot, f), *synthesis[j]);
        }
        // The outputs of the block's inputs: the last step of the frame before it, then those of its
        // frames but the last, whose step goes to the next block.
        void overlap(size_t slot) {
            begin(slot);
            for (size_t f = 0; f < b.frames; ++f) overlapFrame(slot, f, output(slot, f));
        }
        void begin(size_t slot) { std::copy(pending.begin(), pending.end(), emitted(slot)); }
        void overlapFrame(size_t slot, size_t f, const f64* frameOutput) {
            const size_t step = b.steps.step, n = b.steps.n;
            b.steps.overlap(sums.data(), frameOutput);
            f64* to = f + 1 < b.frames ? emitted(slot) + (f + 1) * step : pending.data();
            memcpy(to, sums.data(), step * sizeof(f64));
            memmove(sums.data(), sums.data() + step, (n - step) * sizeof(f64));
            memset(sums.data() + n - step, 0, step * sizeof(f64));
        }

        PitchBlocks& b;
        const size_t bins, kept;
        std::vector<f64> inputs, magnitudes, phases, outputs, emits;
        std::vector<f64> sum, sums, pending;  // carried: the phase sums, the overlapping outputs, a step
        std::vector<std::unique_ptr<Analysis>> analysis;
        std::vector<std::unique_ptr<VocoderSteps::Scratch>> synthesis;
    };

    SoundBlockProcessor& p;
    const std::vector<i32>& selected;
    const VocoderSteps& steps;
    const f64 factor;
    FrameFeed& in;
    FrameFeed* keep;
    PageWalk& out;
    const size_t channels;
    const u64 inputs;
    const bool whole;
    const u32 analysers, synthesisers, slots;
    const size_t frames, samples;  // per block
    const size_t chunk;            // sound frames read or written at once
    std::vector<u8> raw, written;
    std::vector<std::unique_ptr<Lane>> lanes;
    u32 clipped;
};

PitchPlan::PitchPlan(const VocoderSteps& steps, size_t tracks, u32 processors)
    : n(steps.n), bins(steps.bins), step(steps.step), frameBytes(8 * (2 * bins + n)),
      cores(std::max(1u, processors ? processors : std::thread::hardware_concurrency())), whole(tracks >= cores),
      slots(whole ? 4 : 16) {
    blockFrames = (u32)std::max<size_t>(1, std::min<size_t>(8192 / step, (1u << 20) / frameBytes));
    // Split lanes hand every block from stage to stage and analyse again before each stretch: their
    // blocks stay 4 frames at least.
    const u32 shortest = whole ? 1 : std::min(4u, blockFrames);
    group = tracks;
    while (blockFrames > shortest && bytes(group) > pitchStateBytes)
        blockFrames = std::max(shortest, (blockFrames + 1) / 2);
    while (group > 1 && bytes(group) > pitchStateBytes) --group;
    each = whole ? 1 : threadsEach(group);
}

// No more analysers or synthesisers than a block has frames.
u32 PitchPlan::threadsEach(size_t tracks) const {
    return std::max<u32>(1, std::min<u32>(blockFrames, (cores + 1) / (2 * (u32)tracks)));
}

u64 PitchPlan::laneBytes(size_t tracks) const {
    const u64 samples = (u64)blockFrames * step, scratch = 8 * (u64)n + 16 * (u64)bins;
    const u64 carried = 8 * (u64)(bins + n + step), blocks = slots * 8 * (n + 2 * samples);
    // A scratch, the analysis's four arrays and one frame between the steps.
    if (whole) return blocks + scratch + 32 * (u64)bins + frameBytes + carried;
    return blocks + slots * (u64)blockFrames * frameBytes + threadsEach(tracks) * (2 * scratch + 32 * (u64)bins) +
           carried;
}

// The vocoder's output is aligned with its input: as many frames as it lags are read past the source
// (the sound after it, then zeros) and dropped at the start.
template <class Traits>
void pitchShiftKernel(SoundBlockProcessor& p, const KernelSource& from, const KernelTarget& to, f64 factor) {
    StageTimer timer(StageWork::vocoderStep);
    const i32 channels = p.channelCount;
    std::vector<i32> selected;
    for (i32 c = 0; c < channels; ++c) {
        if (p.channelMask[c]) selected.push_back(c);
    }
    const VocoderSteps steps(p.periodFrames, p.paramInt2, windowFunctionOf(p.paramInt3));
    const u32 latency = PhaseVocoder::latency(steps.n);
    const u64 frames = from.bytes / (u64)p.frameBytes;
    if (selected.empty()) {
        std::unique_ptr<FrameFeed> keep(from.feed(p, nullptr));
        std::unique_ptr<PageWalk> out(to.writer(p, nullptr));
        const size_t most = std::max<size_t>(1, kPitchChunkBytes / (size_t)p.frameBytes);
        std::vector<u8> block(most * (size_t)p.frameBytes);
        for (u64 done = 0; done < frames;) {
            const size_t n = (size_t)std::min<u64>(most, frames - done);
            keep->read(block.data(), n);
            if (!writeWalkFrames(*out, block.data(), n)) break;
            done += n;
        }
        out->finish();
        return;
    }
    const PitchPlan plan(steps, selected.size());
    const u64 inputs = frames + latency;
    const size_t group = plan.group;
    const u32 passes = (u32)((selected.size() + group - 1) / group);
    for (u32 pass = 0; pass < passes; ++pass) {
        // Stopped: the tracks of later passes stay as the first pass left them (as they were).
        if (pass > 0 && p.progress && p.progress->isCancelled()) break;
        const std::vector<i32> tracks(selected.begin() + (size_t)pass * group,
                                      selected.begin() + std::min(selected.size(), (size_t)(pass + 1) * group));
        PassProgress share(p.progress, from.bytes * pass / passes, passes);
        JobProgress* progress = passes == 1 || !p.progress ? p.progress : &share;
        std::unique_ptr<FrameFeed> in(from.feedWithTail(p, progress, (u64)latency * p.frameBytes));
        // After the first pass the target holds the tracks done so far and every other one.
        std::unique_ptr<FrameFeed> keep(pass > 0                               ? to.feed(p)
                                        : tracks.size() < (size_t)channels ? from.feed(p, nullptr)
                                                                           : nullptr);
        std::unique_ptr<PageWalk> out(to.writer(p, nullptr));
        PitchBlocks<Traits> blocks(p, tracks, steps, factor, *in, keep.get(), *out, inputs, plan);
        BlockPipeline(blocks.stages(), plan.slots, blocks.blocks()).run(blocks);
        out->finish();
        p.flags |= blocks.clipFlags();
    }
}

// ---- the sources and targets: a range of the store, or the scratch area of the work file ----

FrameFeed* KernelSource::feed(SoundBlockProcessor& p, JobProgress* progress) const {
    FrameFeed* f = new FrameFeed((size_t)p.frameBytes);
    if (scratch) f->then(new PageWalk(openBlockReader, p.store->workFile, p.frameBytes, scratchStart, bytes, progress));
    else f->then(new PageWalk(openBlockReader, p.store, p.frameBytes, cursor, bytes, progress));
    return f;
}

FrameFeed* KernelSource::feedWithTail(SoundBlockProcessor& p, JobProgress* progress, u64 tailBytes) const {
    FrameFeed* f = feed(p, progress);
    // The sound after the range, up to its end as the change left it.
    const u64 after = p.rangeStart + tailFrom, soundEnd = p.store->soundEnd();
    if (after < soundEnd) {
        const u64 n = std::min(tailBytes, soundEnd - after);
        f->then(new PageWalk(openBlockReader, p.store, p.frameBytes, p.store->findSegment(after), n, nullptr));
    }
    return f;
}

FrameFeed* KernelTarget::feed(SoundBlockProcessor& p) const {
    FrameFeed* f = new FrameFeed((size_t)p.frameBytes);
    if (change) f->then(new PageWalk(openBlockReader, p.store, p.frameBytes, change->newCursor, bytes, nullptr));
    else f->then(new PageWalk(openBlockReader, p.store->workFile, p.frameBytes, scratchStart, bytes, nullptr));
    return f;
}

PageWalk* KernelTarget::writer(SoundBlockProcessor& p, JobProgress* progress) const {
    if (change) return new PageWalk(openBlockWriter, p.store, p.frameBytes, *change, progress);
    return new PageWalk(openBlockWriter, p.store->workFile, p.frameBytes, scratchStart, bytes, progress);
}

// ---- the operations ----

namespace {
// Edges saved, the change opened and both slots told; false when the store refused it.
bool openResizingChange(SoundBlockProcessor& p, u64 newLength, RangeChange* change) {
    if (p.edgeFadeBytes) {
        p.readContextSamples(p.rangeStart);
        p.readEndContextSamples(p.rangeEnd);
    }
    const u64 length = p.rangeEnd - p.rangeStart;
    *change = p.openChange(p.rangeStart, length, newLength);
    p.notifyChangeFinished();
    return change->oldLength == length;
}

bool vocoderReady(const SoundBlockProcessor& p) {
    return usableFactor(p.param1) && vocoderSettingsValid(p.periodFrames, p.paramInt2) && !rangeTooShortToResample(p);
}
}  // namespace

template <class Traits>
void SampleProcessor<Traits>::pitch() {
    if (!vocoderReady(*this)) return;
    RangeChange change = openSameLengthChange();
    ChangeGuard guard(store, change);
    const u64 length = rangeEnd - rangeStart;
    if (change.oldLength != length) return;
    pitchShiftKernel<Traits>(*this, KernelSource::range(change.oldCursor, length, length),
                             KernelTarget::newBytes(change), param1);
    applyEdgeCrossfades(rangeStart, rangeEnd);
}

template <class Traits>
void SampleProcessor<Traits>::pitchScale() {
    if (!usableFactor(param1) || rangeTooShortToResample(*this)) return;
    const u64 length = rangeEnd - rangeStart, newLength = resultRangeLength();
    RangeChange change;
    if (!openResizingChange(*this, newLength, &change)) return;
    ChangeGuard guard(store, change);
    const KernelSource old = KernelSource::range(change.oldCursor, length, newLength);
    resampleCubicKernel<Traits>(*this, old, old, KernelTarget::newBytes(change), param1);
    extraPositions[newSelectionStart] = rangeStart;
    extraPositions[newSelectionEnd] = rangeStart + newLength;
    applyEdgeCrossfades(rangeStart, rangeStart + newLength);
}

// Longer: resampled into the scratch area, then the pitch raised back into the new bytes. Shorter:
// the pitch lowered into the scratch area, then resampled into the new bytes. A factor of exactly 1
// copies the old bytes.
template <class Traits>
void SampleProcessor<Traits>::tempo() {
    if (!vocoderReady(*this)) return;
    const f64 r = param1;
    const u64 length = rangeEnd - rangeStart, newLength = resultRangeLength();
    RangeChange change;
    if (!openResizingChange(*this, newLength, &change)) return;
    ChangeGuard guard(store, change);
    const u64 scratchStart = (u64)store->workEnd;
    const KernelSource old = KernelSource::range(change.oldCursor, length, newLength);
    if (r == 1.0) {
        PageWalk(openBlockWriter, store, frameBytes, change, nullptr).finish();
    } else if (r > 1.0) {
        pitchShiftKernel<Traits>(*this, old, KernelTarget::scratchArea(scratchStart, length), 1.0 / r);
        if (progress) progress->commit();
        resampleCubicKernel<Traits>(*this, KernelSource::scratchArea(scratchStart, length), old,
                                    KernelTarget::newBytes(change), r);
    } else {
        resampleCubicKernel<Traits>(*this, old, old, KernelTarget::scratchArea(scratchStart, newLength), r);
        if (progress) progress->commit();
        // Cancelled: the scratch area holds only part of the frames; the range keeps the old ones.
        if (progress && progress->isCancelled()) {
            fillRestWithOld(change, 0);
        } else {
            pitchShiftKernel<Traits>(*this, KernelSource::scratchArea(scratchStart, newLength, newLength),
                                     KernelTarget::newBytes(change), 1.0 / r);
        }
    }
    extraPositions[newSelectionStart] = rangeStart;
    extraPositions[newSelectionEnd] = rangeStart + newLength;
    applyEdgeCrossfades(rangeStart, rangeStart + newLength);
}

#define INSTANTIATE_PITCH(T)                          \
    template void SampleProcessor<T>::pitch();        \
    template void SampleProcessor<T>::pitchScale();   \
    template void SampleProcessor<T>::tempo();
RAVO_FOR_EACH_SAMPLE_TYPE(INSTANTIATE_PITCH)
