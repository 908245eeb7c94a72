/*
 * Runs the echo slot over sounds held in a store and compares the stored samples exactly with
 * expected values, mostly taken from a slow reference model; the last test checks the presets and
 * the dialog conversion as plain numbers. The operation tests share one path: a sound is filled, a
 * processor is bound to a frame range, a reflection list is set with setAuxObject, runSlot does
 * the work and the samples are read back. The list has to be set before runSlot. Because
 * comparisons are exact, the model's order of additions and its single final rounding matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/biquad.h"
#include "engine/block_pipeline.h"
#include "engine/echo_reflections.h"
#include "engine/processor.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Halves go up, so 2.5 becomes 3 and -2.5 becomes -2, and doubles are rounded to whole numbers
// too. Only 16 bits clamp, symmetrically, so -32768 never comes out; 32 bits let larger values
// through.
f64 rounded(u32 encoding, f64 x) {
    f64 y = std::floor(x + 0.5);
    if (encoding == encodingInt16) return std::max(-32767.0, std::min(32767.0, y));
    if (encoding == encodingFloat) return (f32)y;
    return y;
}

// Shelf frequency and slope are left at the defaults of EchoReflection. The default shelfGain of
// 1.0 makes the shelf flat, so a repetition is then only scaled and delayed.
EchoReflection reflection(u32 delay, u32 spacing, f64 gain, f64 decay, u32 repeats, f64 shelfGain = 1.0) {
    EchoReflection r;
    r.delay = delay;
    r.spacing = spacing;
    r.gain = gain;
    r.decay = decay;
    r.repeats = repeats;
    r.shelfGain = shelfGain;
    return r;
}

// The tests do not delete the list once it is handed to setAuxObject, and they build a new one for
// every processor they run.
EchoReflectionList* listOf(const std::vector<EchoReflection>& reflections) {
    EchoReflectionList* list = new EchoReflectionList;
    list->reflections = reflections;
    return list;
}

// The echo sample by sample over the old samples: every repetition a tap with its own shelf per
// selected track, the taps added in delay order. Unselected tracks are copied.
std::vector<f64> echoModel(const std::vector<f64>& x, u32 channels, const std::vector<u8>& mask,
                           const std::vector<EchoReflection>& reflections, u32 rate, u32 encoding) {
    struct Tap {
        u64 delay;
        f64 gain;
        // Points into the caller's reflections, which must stay in place while the taps are in
        // use.
        const EchoReflection* r;
    };
    std::vector<Tap> taps;
    // One reflection unrolls into its repeats: delay 7, spacing 5, gain 0.6, decay 0.5 and 4
    // repeats give taps at 7, 12, 17 and 22 with gains 0.6, 0.3, 0.15 and 0.075. No repeats give
    // no tap. The product is taken in 64 bits so that a long echo cannot wrap.
    for (const EchoReflection& r : reflections)
        for (u32 j = 0; j < r.repeats; ++j)
            taps.push_back({r.delay + (u64)j * r.spacing, r.gain * std::pow(r.decay, j), &r});
    // The sort is stable so that taps of equal delay keep their list order; floating-point sums
    // depend on the order of addition, and the results are compared exactly.
    std::stable_sort(taps.begin(), taps.end(), [](const Tap& a, const Tap& b) { return a.delay < b.delay; });
    std::vector<f64> out = x;
    const size_t frames = x.size() / channels;
    for (u32 c = 0; c < channels; ++c) {
        if (!mask[c]) continue;
        // Made anew for each track, so no filter history passes from one track to the next.
        std::vector<BiquadState> shelves(taps.size());
        for (size_t t = 0; t < taps.size(); ++t)
            biquadCoefficients(&shelves[t], biquadLowShelf, taps[t].r->shelfGain, taps[t].r->shelfFrequency,
                               taps[t].r->shelfSlope, rate, 32767.0, nullptr);
        for (size_t f = 0; f < frames; ++f) {
            f64 acc = x[f * channels + c];
            for (size_t t = 0; t < taps.size(); ++t) {
                // Taps read x and not out, so repetitions are never echoed again. The test against
                // the delay also keeps the unsigned subtraction from wrapping; before that frame
                // the shelf is fed zeros.
                f64 v = f >= taps[t].delay ? x[(f - taps[t].delay) * channels + c] * taps[t].gain : 0.0;
                acc += biquadStep(shelves[t], v);
            }
            // Rounding and clamping happen once, after all taps are added; rounding each tap would
            // give other sums.
            out[f * channels + c] = rounded(encoding, acc);
        }
    }
    return out;
}

// Samples that change from one to the next, within +-amplitude.
std::vector<f64> noise(size_t n, f64 amplitude, u32 seed) {
    // The generator wraps in 32 bits and its top 24 bits are scaled to -1 up to but not including
    // 1. Seed 1 with amplitude 10000 starts at floor(-4861.3) = -4862. Whole numbers let all
    // encodings hold the same input.
    std::vector<f64> v(n);
    u32 s = seed;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        v[i] = std::floor(((f64)(s >> 8) / 16777216.0 * 2.0 - 1.0) * amplitude);
    }
    return v;
}

// The values in first are interleaved, one per track for frame 0, and must not outnumber frames *
// channels.
std::vector<f64> impulse(size_t frames, u32 channels, std::vector<f64> first) {
    std::vector<f64> v(frames * channels, 0.0);
    std::copy(first.begin(), first.end(), v.begin());
    return v;
}

struct EchoCase {
    const char* name;
    u32 channels;
    std::vector<u8> mask;
    std::vector<f64> input;
    std::vector<EchoReflection> reflections;
};

// Sample counts cover all tracks: noise(900, ...) on 3 channels is 300 frames. In the equal-delay
// case the taps fall at 50, 60, 70 and at 50, 70, so two delays coincide. In the last case the
// ninth repetition would start at 700 + 8 * 2900 = 23900, beyond the 20000 frames.
std::vector<EchoCase> echoCases() {
    return {
        {"flat single repeat: x[n] + 0.5 x[n-100]", 1, {1}, noise(300, 10000, 1), {reflection(100, 0, 0.5, 1.0, 1)}},
        {"impulse through shelved repeats", 2, {1, 1}, impulse(40, 2, {10000, -8000}),
         {reflection(7, 5, 0.6, 0.5, 4, 0.3)}},
        {"only the right track selected", 2, {0, 1}, noise(600, 12000, 2), {reflection(30, 40, 0.5, 0.7, 5, 0.2)}},
        {"the k-th selected track keeps its own shelf history", 3, {1, 0, 1}, noise(900, 9000, 3),
         {reflection(11, 13, 0.4, 0.9, 6, 0.25)}},
        {"equal delays both count; a reflection without repeats only sets the shortest delay", 1, {1},
         noise(400, 9000, 4),
         {reflection(50, 10, 0.3, 0.5, 3), reflection(3, 0, 0.9, 0.9, 0), reflection(50, 20, 0.2, 0.5, 2, 0.5)}},
        {"many pages and a repeat past the range", 2, {1, 1}, noise(2 * 20000, 8000, 5),
         {reflection(700, 2900, 0.5, 0.8, 9, 0.4), reflection(1200, 1200, 0.25, 0.5, 3)}},
    };
}
}  // namespace

TEST(EchoOperation, TapsAddShelvedRepetitionsOfTheOldRange) {
    for (const EchoCase& c : echoCases()) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << encodingName(encoding));
            FramedRangeSound f(encoding, c.channels, c.mask, c.input);
            const std::vector<f64> before = f.sound.samples();
            // Drops the guard frame on each side, so the model sees the range alone, just as the
            // bound processor should.
            const std::vector<f64> in(before.begin() + c.channels, before.end() - c.channels);
            f.p->setAuxObject(listOf(c.reflections));
            f.p->runSlot(Slot::echo);

            std::vector<f64> want = before;
            // The rate of 8000 must match the one TestSound gives its format, or the shelf
            // coefficients would differ.
            std::vector<f64> echoed = echoModel(in, c.channels, c.mask, c.reflections, 8000, encoding);
            std::copy(echoed.begin(), echoed.end(), want.begin() + c.channels);
            EXPECT_EQ(want, f.sound.samples());
            EXPECT_EQ(0u, f.p->flags);
            // An echo keeps the length, so old and new byte counts are equal. The first case in 16
            // bits reports position 44 + 2 = 46 and 600 bytes twice, followed by one finish
            // notice.
            const u64 bytes = in.size() * bytesPerSampleOf(encoding);
            const std::string range = "range " + std::to_string(f.sound.at(1)) + " " + std::to_string(bytes) + " " +
                                      std::to_string(bytes);
            EXPECT_EQ((std::vector<std::string>{range, "finished"}), f.owner.events);
            f.owner.undoAll();
            EXPECT_EQ(before, f.sound.samples()) << "undo";
        }
    }
}

TEST(EchoOperation, AnImpulseComesBackAtEachDelayThroughTheShelf) {
    // A flat shelf gives the gains themselves at 2 x delay samples (frame delay of track 0); a shelf
    // of gain 0.25 gives its impulse response from there, until the next repetition starts.
    for (f64 shelfGain : {1.0, 0.25}) {
        SCOPED_TRACE(shelfGain);
        // Doubles show the response without clamping, though the results are still whole numbers.
        // Three repetitions of gain 0.5 and decay 0.5 start at frames 10, 30 and 50 with 500, 250
        // and 125.
        TestSound s(encodingDouble, 2, impulse(60, 2, {1000, 0}));
        auto p = bindProcessor(s, 0, 60);
        p->setAuxObject(listOf({reflection(10, 20, 0.5, 0.5, 3, shelfGain)}));
        p->runSlot(Slot::echo);
        std::vector<f64> out = s.samples();
        EXPECT_EQ(1000.0, out[0]);
        for (u32 frame = 0; frame < 60; ++frame) EXPECT_EQ(0.0, out[2 * frame + 1]) << "a silent track stays silent";
        if (shelfGain == 1.0) {
            for (u32 frame = 1; frame < 60; ++frame) {
                const f64 want = frame == 10 ? 500 : frame == 30 ? 250 : frame == 50 ? 125 : 0;
                EXPECT_EQ(want, out[2 * frame]) << frame;
            }
        } else {
            BiquadState shelf;
            biquadCoefficients(&shelf, biquadLowShelf, 0.25, 500.0, 1.5, 8000, 32767.0, nullptr);
            // Stops before frame 30, where the second repetition would add to the first. The shelf
            // must be stepped once per frame in order, fed 1000 * 0.5 = 500 at frame 10 and zeros
            // afterwards.
            for (u32 frame = 10; frame < 30; ++frame)
                EXPECT_EQ(std::floor(biquadStep(shelf, frame == 10 ? 500.0 : 0.0) + 0.5), out[2 * frame]) << frame;
            EXPECT_NE(0.0, out[2 * 11]) << "the shelf rings on";
        }
    }
}

TEST(EchoOperation, NothingHappensWithoutReflectionsOrWithARangeShorterThanTheShortestDelay) {
    struct Case {
        const char* name;
        u32 frames;
        // Each list serves a single run, because a case is visited once and its pointer goes
        // straight to the processor.
        EchoReflectionList* list;
        u32 flags;
        bool changed;  // a change is made that leaves the samples as they were
    } cases[] = {
        {"no reflection", 2000, listOf({}), 0, false},
        {"150 ms with the weak echo of 200 ms", 1200, echoPreset(actionEchoWeak, 8000), shortRangeFlag, false},
        {"a range as long as the delay", 1600, echoPreset(actionEchoWeak, 8000), shortRangeFlag, false},
        {"a reflection without repeats counts for the shortest delay", 60,
         listOf({reflection(80, 0, 0.5, 0.5, 1), reflection(3, 0, 0.5, 0.5, 0)}), 0, true},
    };
    // At 8000 Hz the weak echo's 200 ms are 1600 frames, so ranges of 1200 and of exactly 1600 are
    // refused with the flag. In the last case the delay of 3 lets the 60 frames pass the check,
    // but the only tap, at 80, lies outside them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedRangeSound f(encodingInt16, 1, {1}, noise(c.frames, 5000, 6));
        const std::vector<f64> before = f.sound.samples();
        f.p->setAuxObject(c.list);
        f.p->runSlot(Slot::echo);
        EXPECT_EQ(c.flags, f.p->flags);
        EXPECT_EQ(before, f.sound.samples());
        // A change made brings two notices, the range and the finish; a refused or empty echo must
        // bring none.
        EXPECT_EQ(c.changed ? 2u : 0u, f.owner.events.size());
    }
}

TEST(EchoOperation, StrongEchoOfAFullScaleToneClipsIn16Bits) {
    // A square wave of 16 frames: the repetitions at 200 ms (1600 frames) fall in phase.
    std::vector<f64> tone(16000);
    // Eight frames high and eight low; 1600 is 100 whole periods, so a repetition adds to the tone
    // with the same sign everywhere.
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 8) % 2 ? -32767.0 : 32767.0;
    for (u32 encoding : {encodingInt16, encodingInt32}) {
        SCOPED_TRACE(encodingName(encoding));
        TestSound s(encoding, 1, tone);
        auto p = bindProcessor(s, 0, 16000);
        p->setAuxObject(echoPreset(actionEchoStrong, 8000));
        p->runSlot(Slot::echo);
        std::vector<f64> out = s.samples();
        if (encoding == encodingInt16) {
            EXPECT_EQ(clippedFlag, p->flags);
            // Every sum from here on exceeds the limit and is clamped back to plus or minus 32767,
            // which is the tone itself.
            for (size_t i = 1600; i < out.size(); ++i) ASSERT_EQ(tone[i], out[i]) << i;
        } else {
            EXPECT_EQ(0u, p->flags);
            // At frame 1600 only the first repetition, of gain 0.4, has arrived: 32767 * 1.4 =
            // 45873.8, rounded to 45874, which 32 bits hold without clipping.
            EXPECT_EQ(std::floor(32767 * 1.4 + 0.5), out[1600]);
        }
    }
}

// The old range lies in two files: its first half in the sound's source file, its second half
// rewritten into the work file, where it starts at the same file position as the first half. The
// repetition's reader follows the direct reader exactly as many bytes behind as the halves are apart,
// so both read the same positions of different files at the same moments.
TEST(EchoOperation, RepetitionsReadTheirOwnFileWhereTheRangeSpansSegments) {
    const u64 header = 48;  // a whole number of frames of every type
    for (u32 encoding : allEncodings) {
        SCOPED_TRACE(encodingName(encoding));
        const u32 frames = 24000, half = 12000;
        TestSound s(encoding, 1, noise(frames, 10000, 7), header);
        const u32 bytes = bytesPerSampleOf(encoding);
        SegmentCursor oldAt, newAt;
        // Old and new lengths are equal, so the second half is replaced in place and the sound
        // stays 24000 frames long.
        ASSERT_TRUE(s.store.beginChange(&oldAt, s.at(half), (u64)half * bytes, (u64)half * bytes, &newAt));
        std::vector<u8> rewritten = sampleBytes(encoding, noise(half, 10000, 8));
        s.store.writeRange(newAt, rewritten.size(), rewritten.data());
        // The test never undoes this rewrite, so its record is taken and dropped before the echo
        // makes a change of its own.
        delete s.store.takePendingChange();
        const i64 workStart = s.store.findSegment(s.at(half)).segment->start;
        // The two starts must differ by whole samples, or no whole-frame delay could line the
        // readers up.
        ASSERT_EQ(0, (i64)(header - workStart) % (i64)bytes);
        // At frame f the direct reader is at workStart + (f - half) * bytes and the repetition at
        // header + (f - delay) * bytes; this delay makes the two equal. With 2-byte samples and
        // workStart 0 it would be 12000 + 24 = 12024. The difference is signed because the work
        // position may lie beyond the header.
        const u32 delay = half + (u32)((i64)(header - workStart) / (i64)bytes);

        const std::vector<f64> before = s.samples();
        const std::vector<EchoReflection> reflections = {reflection(delay, 0, 0.5, 1.0, 1)};
        auto p = bindProcessor(s, 0, frames);
        p->setAuxObject(listOf(reflections));
        p->runSlot(Slot::echo);
        EXPECT_EQ(echoModel(before, 1, {1}, reflections, 8000, encoding), s.samples());
    }
}

TEST(EchoOperation, ACancelledEchoLeavesTheOldSamplesInTheRestOfTheRange) {
    const u32 frames = 40000;
    const std::vector<f64> input = noise(frames, 10000, 9);
    const std::vector<EchoReflection> reflections = {reflection(100, 100, 0.5, 0.5, 3)};
    TestSound s(encodingInt16, 1, input);
    RecordingOwner owner(&s);
    auto p = bindProcessor(s, 0, frames, 0, &owner);
    // Cancels at the second report, so that some of the range has been processed and some has not.
    CancellingProgress progress(2);
    progress.setTotal(p->rangeLength);
    p->progress = &progress;
    p->setAuxObject(listOf(reflections));
    p->runSlot(Slot::echo);

    const std::vector<f64> echoed = echoModel(input, 1, {1}, reflections, 8000, encodingInt16);
    const std::vector<f64> out = s.samples();
    ASSERT_TRUE(progress.isCancelled());
    // Finds the length of the echoed prefix. Where echo and input happen to agree the count may
    // run on past the cancel, which does no harm, as the remainder is compared with the input
    // anyway.
    size_t done = 0;
    while (done < frames && out[done] == echoed[done]) ++done;
    // The first 100 frames precede the shortest delay and equal the input even without an echo, so
    // only a longer match proves that echo was written.
    EXPECT_GT(done, 100u) << "the echo was written up to the cancel";
    EXPECT_LT(done, frames - 1000u) << "the cancel ended the walk";
    for (size_t i = done; i < frames; ++i) ASSERT_EQ(input[i], out[i]) << "the old sample, not an unwritten: " << i;
    owner.undoAll();
    EXPECT_EQ(input, s.samples());
}

// Ranges of many blocks from an odd offset, on threads and on the caller alone: flat repetitions
// (each thread a stretch of the blocks) and shelved ones (each thread its tracks), near the range
// and, with the history kept in memory lowered, far behind it reading for themselves, all give the
// sample-by-sample echo.
TEST(EchoOperation, LongRangesGiveTheSampleBySampleEchoOnAnyThread) {
    const u32 channels = 2, frames = 150001, from = 5;
    const std::vector<f64> input = noise(frames * channels, 9000, 10);
    const struct {
        const char* name;
        std::vector<EchoReflection> reflections;
        u64 history;
    } cases[] = {
        {"flat, near", {reflection(20000, 33000, 0.4, 0.4, 4), reflection(7, 0, 0.3, 1.0, 1)}, 64u << 20},
        {"flat, some far", {reflection(20000, 33000, 0.4, 0.4, 4), reflection(7, 0, 0.3, 1.0, 1)}, 1470720},
        {"shelved, some far", {reflection(30001, 40000, 0.5, 0.6, 3, 0.3), reflection(9, 0, 0.2, 1.0, 1)}, 1470720},
    };
    const u64 saved = echoHistoryBytes;
    for (const auto& c : cases) {
        for (u32 encoding : {encodingInt16, encodingDouble}) {
            // Passing the input through the encoding and back gives the values the sound will
            // really hold.
            const std::vector<f64> before = sampleValues(encoding, sampleBytes(encoding, input));
            std::vector<f64> want = before;
            // The model starts at the range, so its repetitions take nothing from the 5 frames
            // before it; those must come out unchanged.
            const std::vector<f64> range(before.begin() + from * channels, before.end());
            const std::vector<f64> echoed = echoModel(range, channels, {1, 1}, c.reflections, 8000, encoding);
            std::copy(echoed.begin(), echoed.end(), want.begin() + from * channels);
            // Both runs are held to the same expected samples, so the result may not depend on how
            // the work is divided.
            for (bool alone : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << encodingName(encoding)
                                                << (alone ? ", alone" : ""));
                BlockPipeline::setSequential(alone);
                echoHistoryBytes = c.history;
                // The odd header puts samples at unaligned file positions: frame 5 starts at byte
                // 45 + 5 * 4 = 65 in 16 bits and at 45 + 5 * 16 = 125 in doubles.
                TestSound s(encoding, channels, input, 45);
                auto p = bindProcessor(s, from, frames);
                p->setAuxObject(listOf(c.reflections));
                p->runSlot(Slot::echo);
                const std::vector<f64> got = s.samples();
                for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(want[i], got[i]) << "frame " << i / channels;
            }
        }
    }
    echoHistoryBytes = saved;
    BlockPipeline::setSequential(false);
}

TEST(EchoReflections, PresetsAndTheDialogEcho) {
    // Delays and spacings are frames at 44100 Hz: 8820 is 200 ms, 6615 is 150 ms, 4410 is 100 ms,
    // 2646 is 60 ms and 2205 is 50 ms.
    struct Case {
        u32 action;
        u32 delay, spacing;
        f64 gain, decay;
        u32 repeats;
        f64 shelfGain;
    } cases[] = {
        {actionEchoWeak, 8820, 8820, 0.1, 0.1, 1, 0.1},    {actionEchoMedium, 8820, 8820, 0.2, 0.4, 2, 1.0},
        {actionEchoStrong, 8820, 8820, 0.4, 0.4, 10, 1.0}, {actionReverWeak, 2646, 2646, 0.1, 0.1, 1, 0.1},
        {actionReverMedium, 2205, 6615, 0.5, 0.3, 2, 1.0}, {actionReverStrong, 2205, 4410, 0.7, 0.5, 3, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // No processor receives this list, so the test has to free it.
        std::unique_ptr<EchoReflectionList> list(echoPreset(c.action, 44100));
        ASSERT_TRUE(list);
        ASSERT_EQ(1u, list->reflections.size());
        const EchoReflection& r = list->reflections[0];
        EXPECT_EQ(c.delay, r.delay);
        EXPECT_EQ(c.spacing, r.spacing);
        EXPECT_EQ(c.gain, r.gain);
        EXPECT_EQ(c.decay, r.decay);
        EXPECT_EQ(c.repeats, r.repeats);
        EXPECT_EQ(c.shelfGain, r.shelfGain);
        EXPECT_EQ(500.0, r.shelfFrequency);
        EXPECT_EQ(1.5, r.shelfSlope);
    }
    EXPECT_EQ(nullptr, echoPreset(503, 44100)) << "the dialogs' actions have no preset";
    // 30 * 44100 / 1000 is exactly 1323, while 3 * 300 / 1000 is 0.9 and drops to 0.
    EXPECT_EQ(1323u, framesOfMilliseconds(30, 44100));
    EXPECT_EQ(0u, framesOfMilliseconds(3, 300)) << "rounded down";

    // 1000 samples at 22050 Hz are 45 ms (rounded down from 45.35), 1984 frames at 44100 Hz.
    EchoReflection d = dialogEcho(1000, 2205, 22050, 0.6, 0.5, 10, 25.0, 800, 44100);
    EXPECT_EQ(1984u, d.delay);
    // 2205 samples at 22050 Hz are exactly 100 ms. The delay above loses its fraction on the way
    // through whole milliseconds; scaled directly, it would be 2000 frames.
    EXPECT_EQ(4410u, d.spacing);
    // The 25.0 acts as a percentage taken off: 1 - 25 / 100.
    EXPECT_EQ(0.75, d.shelfGain);
    EXPECT_EQ(800.0, d.shelfFrequency);
    EXPECT_EQ(10u, d.repeats);
}
