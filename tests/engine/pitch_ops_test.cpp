#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/block_pipeline.h"
#include "engine/cubic_frames.h"
#include "engine/fft.h"
#include "engine/phase_vocoder.h"
#include "engine/pitch_plan.h"
#include "engine/processor.h"
#include "engine/window_functions.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/held_memory.h"

namespace {
const f64 pi = 3.14159265358979323846;

void vocoderDefaults(SoundBlockProcessor& p) {
    p.periodFrames = 2048;
    p.paramInt2 = 4;
    p.paramInt3 = windowTypeHann;
}

std::vector<f64> ramp(size_t n, f64 step) {
    std::vector<f64> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = step * (f64)i;
    return v;
}

std::vector<f64> sine(size_t frames, f64 cyclesPerFrame, f64 amplitude) {
    std::vector<f64> v(frames);
    for (size_t i = 0; i < frames; ++i) v[i] = std::floor(amplitude * std::sin(2 * pi * cyclesPerFrame * (f64)i));
    return v;
}

// The strongest frequency of the samples, in cycles per frame: the peak of a Hann-windowed
// transform, refined by a parabola through its neighbours.
f64 strongestFrequency(const std::vector<f64>& x) {
    const i32 n = (i32)x.size();
    std::vector<Complex> c((size_t)n);
    for (i32 i = 0; i < n; ++i) c[(size_t)i] = {x[(size_t)i] * windowHann(i, n), 0.0};
    fft(c.data(), n, false);
    i32 best = 1;
    auto mag = [&](i32 k) { return std::hypot(c[(size_t)k].re, c[(size_t)k].im); };
    for (i32 k = 1; k < n / 2; ++k) {
        if (mag(k) > mag(best)) best = k;
    }
    f64 a = std::log(mag(best - 1)), b = std::log(mag(best)), g = std::log(mag(best + 1));
    return (best + 0.5 * (a - g) / (a - 2 * b + g)) / n;
}

std::vector<f64> middle(const std::vector<f64>& v, size_t n) {
    size_t from = (v.size() - n) / 2;
    return std::vector<f64>(v.begin() + (long)from, v.begin() + (long)(from + n));
}
}  // namespace

// Result lengths, in whole frames of 64-bit arithmetic, in every type; a partial selection keeps
// its length when it shortens.
TEST(PitchOperations, ResultLengths) {
    const struct {
        Slot slot;
        f64 ratio;
        u32 channels;
        std::vector<u8> mask;
        u64 frames, newFrames;
    } cases[] = {
        {Slot::pitchScale, 2.0, 1, {1}, 1001, 501},    {Slot::pitchScale, 0.5, 1, {1}, 1001, 2002},
        {Slot::pitchScale, 2.0, 2, {1, 0}, 1000, 1000}, {Slot::pitchScale, 0.5, 2, {1, 0}, 1000, 2000},
        {Slot::tempo, 1.25, 2, {1, 1}, 1000, 800},     {Slot::tempo, 0.8, 1, {1}, 1000, 1250},
        {Slot::pitch, 1.5, 2, {1, 1}, 1000, 1000},
    };
    for (const auto& c : cases) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << "slot " << (u32)c.slot << " ratio " << c.ratio << ", " << encodingName(encoding));
            FramedRangeSound f(encoding, c.channels, c.mask, ramp(c.frames * c.channels, 3.0), 8);
            vocoderDefaults(*f.p);
            f.p->param1 = c.ratio;
            f.p->runSlot(c.slot);
            const u64 bytes = c.newFrames * f.sound.frameBytes();
            EXPECT_EQ(f.sound.at(c.newFrames + 2), f.sound.end());
            ASSERT_EQ(2u, f.owner.events.size());
            EXPECT_EQ("range " + std::to_string(f.sound.at(1)) + " " + std::to_string(c.frames * f.sound.frameBytes()) +
                          " " + std::to_string(bytes),
                      f.owner.events[0]);
            // The neighbours are untouched, and undo gives the old sound back.
            std::vector<f64> s = f.sound.samples();
            for (u32 ch = 0; ch < c.channels; ++ch) {
                EXPECT_EQ(7.0, s[ch]);
                EXPECT_EQ(7.0, s[s.size() - 1 - ch]);
            }
            if (c.slot != Slot::pitch) {
                EXPECT_EQ(f.sound.at(1), f.p->extraPositions[newSelectionStart]);
                EXPECT_EQ(f.sound.at(1) + bytes, f.p->extraPositions[newSelectionEnd]);
            }
            f.owner.undoAll();
            EXPECT_EQ(sampleValues(encoding, sampleBytes(encoding, framedRange(ramp(c.frames * c.channels, 3.0), c.channels))),
                      f.sound.samples());
        }
    }
}

// The cubic reproduces a line exactly, so every output frame k holds the input line at k x ratio:
// the window's start, middle and end handling shows in each frame. Unselected tracks keep their own
// frames while there are any, then 0; a kept length holds silence after the resampled frames.
TEST(PitchOperations, PitchScaleReadsFrameKAtKTimesTheRatio) {
    for (u32 encoding : allEncodings) {
        for (f64 ratio : {0.5, 0.75, 1.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << encodingName(encoding) << " ratio " << ratio);
            const u64 frames = 40;
            std::vector<f64> input(2 * frames);
            for (u64 i = 0; i < frames; ++i) {
                input[2 * i] = 100.0 * (f64)i;
                input[2 * i + 1] = -5.0 * (f64)i - 1;
            }
            FramedRangeSound f(encoding, 2, {1, 0}, input);
            f.p->param1 = ratio;
            f.p->runSlot(Slot::pitchScale);
            const u64 resampled = (u64)std::floor(frames / ratio + 0.5);
            const u64 out = ratio >= 1 ? frames : resampled;
            std::vector<f64> s = f.sound.samples(1, 1 + out);
            ASSERT_EQ(2 * out, s.size());
            for (u64 k = 0; k < out; ++k) {
                const f64 left = k < resampled ? std::trunc(100.0 * (f64)k * ratio + 1e-9) : 0.0;
                EXPECT_NEAR(left, s[2 * k], 1.0) << k;
                EXPECT_EQ(k < frames ? -5.0 * (f64)k - 1 : 0.0, s[2 * k + 1]) << k;
            }
        }
    }
}

TEST(PitchOperations, PitchShiftMovesASineByTheFactor) {
    for (u32 encoding : {encodingInt16, encodingFloat}) {
        for (f64 factor : {1.5, 0.75, 1.0}) {
            SCOPED_TRACE(testing::Message() << encodingName(encoding) << " factor " << factor);
            const f64 frequency = 0.05;  // cycles per frame
            std::vector<f64> input = sine(16384, frequency, 10000);
            FramedRangeSound f(encoding, 1, {1}, input);
            vocoderDefaults(*f.p);
            f.p->param1 = factor;
            f.p->runSlot(Slot::pitch);
            std::vector<f64> out = f.sound.samples(1, 1 + input.size());
            EXPECT_NEAR(frequency * factor, strongestFrequency(middle(out, 8192)), frequency * 0.005);
            if (factor == 1.0) {
                // Aligned with the input: the vocoder's latency was read ahead and dropped.
                std::vector<f64> a = middle(input, 4096), b = middle(out, 4096);
                f64 worst = 0;
                for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
                EXPECT_LT(worst, 200.0);
            }
        }
    }
}

// Tempo changes the length and keeps the pitch, through the scratch area, in both directions.
TEST(PitchOperations, TempoKeepsThePitch) {
    for (f64 ratio : {1.25, 0.8}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        const f64 frequency = 0.04;
        std::vector<f64> input(2 * 16384);
        std::vector<f64> mono = sine(16384, frequency, 12000);
        for (size_t i = 0; i < mono.size(); ++i) input[2 * i] = input[2 * i + 1] = mono[i];
        FramedRangeSound f(encodingInt16, 2, {1, 1}, input);
        vocoderDefaults(*f.p);
        f.p->param1 = ratio;
        f.p->runSlot(Slot::tempo);
        const u64 frames = (u64)std::floor(16384 / ratio + 0.5);
        std::vector<f64> out = f.sound.samples(1, 1 + frames), left(frames), right(frames);
        for (u64 i = 0; i < frames; ++i) {
            left[i] = out[2 * i];
            right[i] = out[2 * i + 1];
        }
        EXPECT_NEAR(frequency, strongestFrequency(middle(left, 8192)), frequency * 0.005);
        // Both tracks hold the same sound: each track's vocoder gives the same result.
        for (u64 i = 0; i < frames; ++i) ASSERT_NEAR(left[i], right[i], 1.0) << i;
        EXPECT_EQ(ratio, f.p->param1);
    }
}

// Runs that change nothing: they either open no change at all, or copy the old bytes exactly.
TEST(PitchOperations, RefusalsAndCopies) {
    const struct {
        const char* name;
        Slot slot;
        f64 ratio;
        u32 frameSize;
        std::vector<u8> mask;
        u64 frames;
        bool opensChange;
    } cases[] = {
        {"3 frames of pitch scale", Slot::pitchScale, 2.0, 2048, {1}, 3, false},
        {"3 frames of pitch", Slot::pitch, 2.0, 2048, {1}, 3, false},
        {"3 frames of tempo", Slot::tempo, 2.0, 2048, {1}, 3, false},
        {"3 frames of vibrato", Slot::vibrato, 1.1, 2048, {1}, 3, false},
        {"frame size above 8192", Slot::pitch, 2.0, 16384, {1}, 100, false},
        {"frame size not a power of two", Slot::tempo, 2.0, 1000, {1}, 100, false},
        {"factor 0", Slot::pitch, 0.0, 2048, {1}, 100, false},
        {"negative factor", Slot::pitchScale, -1.0, 2048, {1}, 100, false},
        {"NaN factor", Slot::tempo, std::nan(""), 2048, {1}, 100, false},
        {"tempo 1 copies", Slot::tempo, 1.0, 2048, {1}, 100, true},
        {"pitch of no track copies", Slot::pitch, 2.0, 2048, {0}, 100, true},
        {"vibrato of depth 0 (ratio 1)", Slot::vibrato, 1.0, 2048, {1}, 100, true},
        {"random vibrato of depth 0", Slot::vibratoRandom, 1.0, 2048, {1}, 100, true},
    };
    for (const auto& c : cases) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << encodingName(encoding));
            std::vector<f64> input = ramp(c.frames, 37.0);
            FramedRangeSound f(encoding, 1, c.mask, input, 4);
            f.p->param1 = c.ratio;
            f.p->periodFrames = c.frameSize;
            if (c.slot == Slot::vibrato || c.slot == Slot::vibratoRandom) f.p->periodFrames = 30;
            f.p->paramInt2 = 4;
            f.p->runSlot(c.slot);
            EXPECT_EQ(c.opensChange ? 2u : 0u, f.owner.events.size());
            EXPECT_EQ(sampleValues(encoding, sampleBytes(encoding, framedRange(input, 1))), f.sound.samples());
        }
    }
}

TEST(VibratoOperations, DelayIsZeroAtTheEndsAndUnselectedTracksStay) {
    for (Slot slot : {Slot::vibrato, Slot::vibratoRandom}) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << encodingName(encoding) << " slot " << (u32)slot);
            const u64 frames = 250;  // 2.5 periods
            std::vector<f64> input(2 * frames);
            std::vector<f64> wave = sine(frames, 0.03, 20000);
            for (u64 i = 0; i < frames; ++i) {
                input[2 * i] = wave[i];
                input[2 * i + 1] = (f64)((i * 7919) % 30001) - 15000.0;
            }
            FramedRangeSound f(encoding, 2, {1, 0}, input);
            f.p->param1 = std::pow(2.0, 2.0 / 12);
            f.p->periodFrames = 100;
            KnownGenerator generator;
            f.p->runSlot(slot);
            std::vector<f64> s = f.sound.samples(1, 1 + frames);
            EXPECT_EQ(std::trunc(input[0]), s[0]);
            // The last frame is read a hundredth of a frame early at most.
            EXPECT_NEAR(input[2 * (frames - 1)], s[2 * (frames - 1)], 60.0);
            bool changed = false;
            for (u64 i = 0; i < frames; ++i) {
                EXPECT_EQ(input[2 * i + 1], s[2 * i + 1]) << i;
                changed |= std::fabs(input[2 * i] - s[2 * i]) > 100;
            }
            EXPECT_TRUE(changed);
            EXPECT_EQ(f.sound.at(1), f.p->extraPositions[newSelectionStart]);
            EXPECT_EQ(f.sound.at(1 + frames), f.p->extraPositions[newSelectionEnd]);
        }
    }
}

// Below 0.5 the reading would run backwards: such a ratio works as 0.5.
TEST(VibratoOperations, RatiosBelowOneHalfAreClamped) {
    std::vector<f64> wave = sine(400, 0.02, 20000);
    std::vector<std::vector<f64>> results;
    for (f64 ratio : {0.5, 0.1}) {
        FramedRangeSound f(encodingDouble, 1, {1}, wave);
        f.p->param1 = ratio;
        f.p->periodFrames = 100;
        f.p->runSlot(Slot::vibrato);
        results.push_back(f.sound.samples());
    }
    EXPECT_EQ(results[0], results[1]);
}

// The vocoder reads on past the range into the sound after it, so the range's last frames are whole;
// at the end of the sound it reads zeros.
TEST(PitchOperations, PitchReadsTheSoundAfterTheRange) {
    std::vector<f64> input = sine(16384, 0.05, 10000);
    TestSound s(encodingDouble, 1, input);
    auto p = bindProcessor(s, 4096, 8192);
    vocoderDefaults(*p);
    p->param1 = 1.0;
    p->runSlot(Slot::pitch);
    std::vector<f64> out = s.samples();
    f64 worst = 0;
    for (size_t i = 8192 - 64; i < 8192; ++i) worst = std::max(worst, std::fabs(out[i] - input[i]));
    EXPECT_LT(worst, 200.0);
    EXPECT_EQ(std::vector<f64>(input.begin() + 8192, input.end()), std::vector<f64>(out.begin() + 8192, out.end()));
}

// With only some tracks selected a shorter tempo or pitch scale keeps the length: the selected
// track's frames after the resampled ones hold silence (the material does not repeat), the other
// track is untouched.
TEST(PitchOperations, ShorterResultsOfSomeTracksKeepTheLengthWithSilenceAfter) {
    for (Slot slot : {Slot::tempo, Slot::pitchScale}) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << encodingName(encoding) << ", slot " << (u32)slot);
            const u64 frames = 1000;
            std::vector<f64> input(2 * frames);
            for (u64 i = 0; i < frames; ++i) {
                input[2 * i] = std::floor(8000 * std::sin(0.05 * (f64)i));
                input[2 * i + 1] = (f64)((i * 7919) % 30001) - 15000.0;
            }
            FramedRangeSound f(encoding, 2, {1, 0}, input);
            vocoderDefaults(*f.p);
            f.p->param1 = 1.25;
            f.p->runSlot(slot);
            std::vector<f64> s = f.sound.samples(1, 1 + frames);
            ASSERT_EQ(2 * frames, s.size());
            for (u64 i = 0; i < frames; ++i) {
                EXPECT_EQ(input[2 * i + 1], s[2 * i + 1]) << i;
                if (i >= 800) {
                    EXPECT_EQ(0.0, s[2 * i]) << i;
                }
            }
        }
    }
}

// A cancel does not stop pitch or vibrato: the whole range is written as without it, and undo
// restores it. (Cancel of the resampling operations: tests/engine/stop_test.cpp.)
TEST(PitchOperations, CancelRunsToTheEnd) {
    for (Slot slot : {Slot::pitch, Slot::vibrato}) {
        SCOPED_TRACE(testing::Message() << "slot " << (u32)slot);
        std::vector<f64> input = sine(20000, 0.01, 9000);
        std::vector<std::vector<f64>> results;
        for (bool cancel : {false, true}) {
            FramedRangeSound f(encodingInt16, 1, {1}, input);
            vocoderDefaults(*f.p);
            f.p->param1 = 1.25;
            if (slot == Slot::vibrato) f.p->periodFrames = 1000;
            CancellingProgress progress(1);
            progress.setTotal(f.p->rangeLength);
            if (cancel) f.p->progress = &progress;
            f.p->runSlot(slot);
            EXPECT_TRUE(!cancel || progress.isCancelled());
            results.push_back(f.sound.samples());
            f.owner.undoAll();
            EXPECT_EQ(sampleValues(encodingInt16, sampleBytes(encodingInt16, framedRange(input, 1))), f.sound.samples());
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

// Pitch over more tracks than one pass takes (they go through in groups): a stop in a pass ends the
// run with that pass, in the first one or in the middle of the run. No later pass reads the sound (the
// run reports no more than the passes up to the stop), the tracks of the later passes are as they
// were, and the run goes back whole.
TEST(PitchOperations, AStopInAPassEndsARunOfSeveralPasses) {
    const u32 tracks = 400;
    const VocoderSteps steps(2048, 4, windowFunctionOf(windowTypeHann));
    const size_t group = PitchPlan(steps, tracks).group;
    const u32 passes = (u32)((tracks + group - 1) / group);
    ASSERT_GE(passes, 3u);
    const size_t frames = 20000;
    const std::vector<f64> one = sine(frames, 0.013, 9000);
    std::vector<f64> input(tracks * frames);
    for (size_t i = 0; i < frames; ++i)
        for (u32 t = 0; t < tracks; ++t) input[i * tracks + t] = one[(i + 37 * t) % frames];
    u32 wholeReports = 0;
    {
        FramedRangeSound f(encodingInt16, tracks, std::vector<u8>(tracks, 1), input);
        vocoderDefaults(*f.p);
        f.p->param1 = 1.25;
        CancellingProgress never(~0u);
        never.setTotal(f.p->rangeLength);
        f.p->progress = &never;
        f.p->runSlot(Slot::pitch);
        wholeReports = never.reports;
    }
    // Each pass reads the whole range: as many reports each.
    ASSERT_EQ(wholeReports % passes, 0u);
    const u32 each = wholeReports / passes;
    ASSERT_GT(each, 2u);
    for (u32 stopped : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "stopped in pass " << stopped << " of " << passes);
        FramedRangeSound f(encodingInt16, tracks, std::vector<u8>(tracks, 1), input);
        vocoderDefaults(*f.p);
        f.p->param1 = 1.25;
        CancellingProgress progress((stopped - 1) * each + 2);
        progress.setTotal(f.p->rangeLength);
        f.p->progress = &progress;
        f.p->runSlot(Slot::pitch);
        EXPECT_TRUE(progress.isCancelled());
        EXPECT_LE(progress.reports, stopped * each);
        const std::vector<f64> got = f.sound.samples();
        ASSERT_EQ(got.size(), (frames + 2) * tracks);
        size_t wrong = 0, moved = 0;
        for (size_t i = 0; i < frames; ++i) {
            for (u32 t = 0; t < tracks; ++t) {
                const bool same = got[(i + 1) * tracks + t] == input[i * tracks + t];
                if (t < stopped * group) moved += !same;
                else if (!same && ++wrong < 4)
                    ADD_FAILURE() << "frame " << i << " track " << t << ": " << got[(i + 1) * tracks + t];
            }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(moved, frames * stopped * group / 2) << "the passes up to the stop ran";
        f.owner.undoAll();
        EXPECT_TRUE(f.sound.samples() == framedRange(input, tracks));
    }
}

// Two tracks, each through its own vocoder: each moves by the factor, neither takes the other's sound.
TEST(PitchOperations, PitchShiftKeepsTracksApart) {
    const f64 left = 0.03, right = 0.07;
    std::vector<f64> l = sine(16384, left, 9000), r = sine(16384, right, 5000), input(2 * 16384);
    for (size_t i = 0; i < l.size(); ++i) {
        input[2 * i] = l[i];
        input[2 * i + 1] = r[i];
    }
    FramedRangeSound f(encodingFloat, 2, {1, 1}, input);
    vocoderDefaults(*f.p);
    f.p->param1 = 1.25;
    f.p->runSlot(Slot::pitch);
    std::vector<f64> out = f.sound.samples(1, 1 + l.size()), a(l.size()), b(l.size());
    for (size_t i = 0; i < l.size(); ++i) {
        a[i] = out[2 * i];
        b[i] = out[2 * i + 1];
    }
    EXPECT_NEAR(left * 1.25, strongestFrequency(middle(a, 8192)), left * 0.005);
    EXPECT_NEAR(right * 1.25, strongestFrequency(middle(b, 8192)), right * 0.005);
}

// Every track has a vocoder of its own, whichever thread runs it: each track of a three-track pitch
// shift over several blocks equals the shift of that track alone, to the bit.
TEST(PitchOperations, TracksShiftAloneOnAnyThread) {
    const size_t frames = 40000;
    const f64 rates[] = {0.011, 0.023, 0.041};
    std::vector<f64> input(3 * frames);
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < 3; ++c) input[3 * i + c] = std::floor(8000 * std::sin(2 * pi * rates[c] * (f64)i)) + (f64)(i % (7 + c));
    }
    FramedRangeSound all(encodingFloat, 3, {1, 1, 1}, input);
    vocoderDefaults(*all.p);
    all.p->param1 = 1.2;
    all.p->runSlot(Slot::pitch);
    const std::vector<f64> together = all.sound.samples(1, 1 + frames);
    for (size_t c = 0; c < 3; ++c) {
        std::vector<f64> one(frames);
        for (size_t i = 0; i < frames; ++i) one[i] = input[3 * i + c];
        FramedRangeSound alone(encodingFloat, 1, {1}, one);
        vocoderDefaults(*alone.p);
        alone.p->param1 = 1.2;
        alone.p->runSlot(Slot::pitch);
        const std::vector<f64> got = alone.sound.samples(1, 1 + frames);
        for (size_t i = 0; i < frames; ++i) ASSERT_EQ(got[i], together[3 * i + c]) << "track " << c << " frame " << i;
    }
}

// One lane goes through a transform of half the frame: it gives what the two-lane transform gives
// with a silent second lane, within rounding, at every frame size, overlap and factor.
TEST(PitchOperations, OneLaneMatchesAPairWithASilentSecondLane) {
    const struct {
        u32 frameSize, oversampling;
        f64 factor;
    } cases[] = {{4, 1, 1.0}, {8, 2, 0.8}, {64, 4, 1.25}, {2048, 4, 1.0 / 1.25}, {8192, 8, 1.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameSize << " points, overlap " << c.oversampling << ", factor " << c.factor);
        const size_t frames = 3 * c.frameSize + 777;
        std::vector<f64> one(frames), pair(frames), silent(frames, 0.0);
        for (size_t i = 0; i < frames; ++i) one[i] = pair[i] = 9000 * std::sin(0.05 * (f64)i) + 3000 * std::sin(0.31 * (f64)i) + (f64)(i % 13);
        PhaseVocoder single(c.frameSize, c.oversampling, 44100, windowFunctionOf(windowTypeHann), 1);
        PhaseVocoder both(c.frameSize, c.oversampling, 44100, windowFunctionOf(windowTypeHann), 2);
        // Uneven blocks, as the operation's pages may end anywhere.
        for (size_t at = 0, block = 1; at < frames; at += block, block = block * 3 % 1031 + 1) {
            const size_t n = std::min(block, frames - at);
            single.process(c.factor, one.data() + at, nullptr, n);
            both.process(c.factor, pair.data() + at, silent.data() + at, n);
        }
        f64 largest = 0, worst = 0;
        for (size_t i = 0; i < frames; ++i) {
            largest = std::max(largest, std::fabs(pair[i]));
            worst = std::max(worst, std::fabs(one[i] - pair[i]));
        }
        EXPECT_GT(largest, 1000.0);
        EXPECT_LT(worst, 1e-9 * largest);
        for (f64 v : silent) ASSERT_LT(std::fabs(v), 1e-9 * largest) << "the second lane stays silent";
    }
}

namespace {
// Output frames of a resampling over memory, and the clip flag last: the frames of a source, the old
// frames kept for unselected tracks, the writer's range of outFrames, its first `interpolated` frames
// resampled; through the window frame by frame (cubicFrames) or in blocks (resampleFrames).
template <class Traits>
std::vector<f64> resampledInMemory(bool blocks, u32 channels, const std::vector<u8>& mask,
                                   const std::vector<f64>& input, u64 outFrames, u64 interpolated, f64 ratio) {
    typedef typename Traits::Sample S;
    std::vector<u8> in = sampleBytes(Traits::encoding, input), old = in, out(outFrames * channels * sizeof(S));
    std::unique_ptr<SoundBlockProcessor> p(createProcessorForEncoding(Traits::encoding, nullptr));
    p->channelCount = (i32)channels;
    p->channelMask = const_cast<u8*>(mask.data());
    p->frameBytes = (i32)(channels * sizeof(S));
    FrameFeed source((size_t)p->frameBytes), keep((size_t)p->frameBytes);
    source.then(new PageWalk(openBlockReader, in.data(), p->frameBytes, in.size()));
    keep.then(new PageWalk(openBlockReader, old.data(), p->frameBytes, old.size()));
    PageWalk writer(openBlockWriter, out.data(), p->frameBytes, out.size());
    const u64 frames = input.size() / channels;
    if (blocks) {
        resampleFrames<Traits>(*p, source, frames, &keep, writer, outFrames, interpolated, ratio);
    } else {
        cubicFrames<Traits>(*p, source, frames, &keep, writer, interpolated,
                            [ratio](u64 k) { return (f64)k * ratio; });
    }
    std::vector<f64> got = sampleValues(Traits::encoding, out);
    got.push_back((f64)p->flags);
    return got;
}

// The same sample by sample: each selected track's cubic at k x ratio over its four frames, stored by
// the rule of the interpolations; the unselected tracks' old samples (0 past them); silence after the
// interpolated frames.
template <class Traits>
std::vector<f64> resampledBySample(u32 channels, const std::vector<u8>& mask, const std::vector<f64>& input,
                                   u64 outFrames, u64 interpolated, f64 ratio) {
    typedef typename Traits::Sample S;
    const std::vector<u8> bytes = sampleBytes(Traits::encoding, input);
    std::vector<S> x(input.size());
    memcpy(x.data(), bytes.data(), bytes.size());
    const u64 frames = input.size() / channels;
    std::vector<S> out(outFrames * channels);
    u32 flags = 0;
    for (u64 k = 0; k < outFrames; ++k) {
        for (u32 c = 0; c < channels; ++c) {
            Unaligned<S>& w = out[k * channels + c];
            if (!mask[c]) {
                w = k < frames ? x[k * channels + c] : S(0);
            } else if (k >= interpolated) {
                w = S(0);
            } else {
                f64 t;
                const u64 end = cubicWindowEnd((f64)k * ratio, frames, &t);
                const f64 v = cubicInterpolate<Traits>(&x[(end - 4) * channels + c], channels, t);
                storeInterpolated<Traits>(v, &w, &flags);
            }
        }
    }
    std::vector<u8> outBytes(out.size() * sizeof(S));
    memcpy(outBytes.data(), out.data(), outBytes.size());
    std::vector<f64> got = sampleValues(Traits::encoding, outBytes);
    got.push_back((f64)flags);
    return got;
}
}  // namespace

// The resampler in blocks on threads and the window frame by frame give the samples one by one, the
// clip flag included: ratios that skip source frames and that stretch, source lengths that end blocks
// anywhere, tracks left out, clipping overshoots, frames past the resampled ones, on threads and on the
// caller alone.
TEST(PitchOperations, ResamplingInBlocksOrFrameByFrameGivesTheCubicOfEverySample) {
    const struct {
        f64 ratio;
        u64 frames;
        std::vector<u8> mask;
    } cases[] = {{1.25, 70001, {1, 1}}, {0.37, 20011, {1, 0, 1}}, {6.5, 300007, {0, 1}}, {1.0, 16384, {1}},
                 {2.999, 99999, {1, 1, 1}}};
    for (const auto& c : cases) {
        const u32 channels = (u32)c.mask.size();
        std::vector<f64> input(c.frames * channels);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = std::floor(32000 * std::sin(0.0031 * (f64)i * (1 + i % channels))) + (f64)(i % 3);
        for (size_t i = 100; i < input.size(); i += 997) input[i] = i % 2 ? 32767 : -32768;  // overshoots
        const u64 resampled = (u64)std::floor((f64)c.frames / c.ratio + 0.5);
        const u64 outFrames = std::max(resampled, c.frames);
        const std::vector<f64> want16 =
            resampledBySample<SampleInt16>(channels, c.mask, input, outFrames, resampled, c.ratio);
        const std::vector<f64> want64 =
            resampledBySample<SampleDouble>(channels, c.mask, input, outFrames, resampled, c.ratio);
        EXPECT_EQ(clippedFlag, want16.back());
        for (bool alone : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", " << channels << " tracks"
                                            << (alone ? ", alone" : ""));
            BlockPipeline::setSequential(alone);
            for (bool blocks : {false, true}) {
                SCOPED_TRACE(blocks ? "in blocks" : "frame by frame");
                EXPECT_EQ(want16,
                          resampledInMemory<SampleInt16>(blocks, channels, c.mask, input, outFrames, resampled, c.ratio));
                EXPECT_EQ(want64,
                          resampledInMemory<SampleDouble>(blocks, channels, c.mask, input, outFrames, resampled, c.ratio));
            }
        }
        BlockPipeline::setSequential(false);
    }
}

// The pitch shift in blocks on threads (each track's analysis, phase sums, synthesis and overlap on
// threads of their own) gives, bit for bit, the vocoder frame after frame: for several frame sizes and
// overlaps, over ranges of many blocks with a track left out and the sound after the range read on,
// on threads and on the caller alone.
TEST(PitchOperations, BlocksOnThreadsGiveTheVocoderFrameByFrame) {
    const struct {
        u32 frameSize, oversampling;
        f64 factor;
        size_t frames;
    } cases[] = {{2048, 4, 0.8, 90001}, {256, 8, 1.3, 60011}, {16, 16, 0.5, 2003}, {8192, 2, 1.25, 70000}};
    for (const auto& c : cases) {
        const u32 channels = 3, from = 3, after = 500;
        const size_t total = from + c.frames + after;
        std::vector<f64> input(total * channels);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = (f64)(f32)(9000 * std::sin(0.013 * (f64)i * (1 + i % channels)) + (f64)((i * 7919) % 601));
        // Each selected track alone through the vocoder: the range, then the sound after it, then zeros.
        std::vector<f64> want = input;
        const u32 lag = PhaseVocoder::latency(c.frameSize);
        for (u32 track : {0u, 2u}) {
            PhaseVocoder v(c.frameSize, c.oversampling, 8000, windowFunctionOf(windowTypeHann), 1);
            std::vector<f64> x(c.frames + lag, 0.0);
            for (size_t i = 0; i < x.size() && from + i < total; ++i) x[i] = input[(from + i) * channels + track];
            v.process(c.factor, x.data(), nullptr, x.size());
            for (size_t i = 0; i < c.frames; ++i)
                want[(from + i) * channels + track] = (f64)(f32)std::floor(x[lag + i] + 0.5);
        }
        for (bool alone : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.frameSize << " points, overlap " << c.oversampling
                                            << (alone ? ", alone" : ""));
            BlockPipeline::setSequential(alone);
            TestSound s(encodingFloat, channels, input, 45);
            s.select({1, 0, 1});
            auto p = bindProcessor(s, from, from + c.frames);
            p->periodFrames = c.frameSize;
            p->paramInt2 = c.oversampling;
            p->paramInt3 = windowTypeHann;
            p->param1 = c.factor;
            p->runSlot(Slot::pitch);
            const std::vector<f64> got = s.samples();
            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(want[i], got[i]) << "frame " << i / channels << " track " << i % channels;
        }
        BlockPipeline::setSequential(false);
    }
}

// A run's memory does not grow with the track count nor with the factor: pitch and tempo over 32, 64
// and 1023 tracks (the last in several passes), and pitch scale by the largest factor the dialog
// allows (ten octaves up) over 80 MB of sound, stay under 64 MB; pitch and tempo on threads and on the
// caller alone.
// Every selected track gets what its sound gets alone, the unselected ones (one early, one near where
// the first pass ends, the last) stay untouched, and no track takes another's sound.
TEST(PitchOperations, ManyTracksEachGetWhatTheyGetAloneInBoundedMemory) {
    const struct {
        u32 tracks;
        size_t frames;
        u32 encoding;
        std::vector<Slot> slots;
        f64 factor;
    } cases[] = {
        {32, 30000, encodingInt16, {Slot::pitch, Slot::tempo}, 1.25},
        {64, 30000, encodingInt16, {Slot::pitch, Slot::tempo}, 1.25},
        {1023, 3000, encodingInt16, {Slot::pitch, Slot::tempo}, 1.25},
        {32, 320000, encodingDouble, {Slot::pitchScale}, 1024.0},
    };
    const f64 rates[] = {0.013, 0.021, 0.034, 0.055, 0.089};
    const size_t sounds = sizeof rates / sizeof rates[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tracks << " tracks, factor " << c.factor);
        const VocoderSteps steps(2048, 4, windowFunctionOf(windowTypeHann));
        const u32 edge = (u32)std::min<size_t>(PitchPlan(steps, c.tracks - 3).group, c.tracks - 2);
        std::vector<u8> mask(c.tracks, 1);
        mask[1] = mask[edge] = mask[c.tracks - 1] = 0;
        // Track t sounds rates[t % 5], plus t: tracks that share a rate still differ.
        std::vector<std::vector<f64>> one;
        for (f64 r : rates) one.push_back(sine(c.frames, r, 9000));
        std::vector<f64> input((size_t)c.tracks * c.frames);
        for (size_t i = 0; i < c.frames; ++i)
            for (u32 t = 0; t < c.tracks; ++t)
                input[i * c.tracks + t] = mask[t] ? one[t % sounds][i] : (f64)(i % 101 + t);
        for (Slot slot : c.slots) {
            SCOPED_TRACE(slot == Slot::pitch ? "pitch" : slot == Slot::tempo ? "tempo" : "pitch scale");
            std::vector<std::vector<f64>> want;
            for (const std::vector<f64>& sound : one) {
                TestSound alone(c.encoding, 1, sound);
                auto single = bindProcessor(alone, 0, c.frames);
                vocoderDefaults(*single);
                single->param1 = c.factor;
                single->runSlot(slot);
                want.push_back(alone.samples());
            }
            // (The resampler's blocks alone: ResamplingInBlocksOrFrameByFrameGivesTheCubicOfEverySample.)
            for (u32 run = 0; run < (slot == Slot::pitchScale ? 1u : 2u); ++run) {
                const bool sequential = run == 1;
                SCOPED_TRACE(sequential ? "on the caller alone" : "on threads");
                BlockPipeline::setSequential(sequential);
                std::vector<f64> got;
                {
                    TestSound s(c.encoding, c.tracks, input);
                    s.select(mask);
                    auto p = bindProcessor(s, 0, c.frames);
                    vocoderDefaults(*p);
                    p->param1 = c.factor;
                    HeldMemory held;
                    p->runSlot(slot);
                    EXPECT_LT(held.peak(), 64u << 20);
                    got = s.samples();
                }
                BlockPipeline::setSequential(false);
                // A partial selection keeps the length: after a shorter result the selected tracks are silent.
                ASSERT_EQ(got.size(), input.size());
                size_t wrong = 0;
                for (size_t i = 0; i < c.frames; ++i) {
                    for (u32 t = 0; t < c.tracks; ++t) {
                        const std::vector<f64>& w = want[t % sounds];
                        const f64 expected = !mask[t] ? input[i * c.tracks + t] : i < w.size() ? w[i] : 0.0;
                        // Floating samples may differ in their last bits: two tracks are interpolated at once.
                        if (std::fabs(got[i * c.tracks + t] - expected) > 1e-9 * std::max(1.0, std::fabs(expected)) &&
                            ++wrong < 4)
                            ADD_FAILURE() << "frame " << i << " track " << t << ": " << got[i * c.tracks + t]
                                          << " for " << expected;
                    }
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

// The plan's state stays under its bound counted in 64 bits, where a pass over many tracks of large
// frames passes 4 GB before blocks shorten and tracks group (a count in 32 bits wraps below the bound
// and keeps every track in one pass), and each group is the largest that fits: with steps split over
// stages (few tracks for the cores) and whole (many).
TEST(PitchOperations, ThePlanFitsItsBoundPast4GB) {
    const struct {
        u32 frameSize, oversampling;
        size_t tracks;
    } cases[] = {{2048, 4, 32}, {2048, 4, 395}, {2048, 4, 1023}, {8192, 1, 1023}, {8192, 8192, 1023}, {4, 1, 1023}};
    for (const auto& c : cases) {
        for (u32 cores : {8u, 2048u}) {
            SCOPED_TRACE(testing::Message() << "frame " << c.frameSize << " x " << c.oversampling << ", " << c.tracks
                                            << " tracks, " << cores << " cores");
            const VocoderSteps steps(c.frameSize, c.oversampling, windowFunctionOf(windowTypeHann));
            const PitchPlan plan(steps, c.tracks, cores);
            EXPECT_EQ(plan.whole, c.tracks >= cores);
            ASSERT_GE(plan.group, 1u);
            ASSERT_LE(plan.group, c.tracks);
            ASSERT_GE(plan.blockFrames, 1u);
            EXPECT_LE((u64)plan.group * plan.laneBytes(plan.group), pitchStateBytes)
                << plan.group << " tracks in blocks of " << plan.blockFrames << " frames";
            if (plan.group < c.tracks) {
                EXPECT_GT((u64)(plan.group + 1) * plan.laneBytes(plan.group + 1), pitchStateBytes);
            }
        }
    }
}

// Many tracks cost per track what few do: at the default analysis on 8 cores, up to 64 tracks go
// through in one pass of blocks of 8 frames or more, a track's steps on one stage, and 1023 in few
// passes; fewer tracks than cores keep blocks of 4 frames or more, a track's steps on stages of their
// own.
TEST(PitchOperations, ThePlanTakesManyTracksInFewPassesOfLongBlocks) {
    const struct {
        size_t tracks;
        bool whole;
        u32 shortest, passes;
    } cases[] = {{2, false, 16, 1}, {7, false, 4, 1}, {8, true, 16, 1}, {32, true, 16, 1}, {64, true, 8, 1},
                 {1023, true, 1, 6}};
    const VocoderSteps steps(2048, 4, windowFunctionOf(windowTypeHann));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tracks << " tracks");
        const PitchPlan plan(steps, c.tracks, 8);
        EXPECT_EQ(plan.whole, c.whole);
        EXPECT_GE(plan.blockFrames, c.shortest);
        EXPECT_LE((c.tracks + plan.group - 1) / plan.group, c.passes);
    }
}
