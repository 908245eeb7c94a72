/*
 * Exercises the chorus from its parts up to whole runs: the interpolation and the setup on their
 * own, then the processor slot on small sounds in several sample encodings. Expected output comes
 * from a closed formula worked out sample by sample, or from a stored list of results. The setup
 * draws from a shared generator, so a test that predicts its choices fixes the start state and
 * repeats the same draws in the same order. The operation tests hand the parameters to a bound
 * processor before running the slot, and then compare the samples of the sound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/chorus_params.h"
#include "engine/cubic_interpolate.h"
#include "engine/processor.h"
#include "engine/random.h"
#include "tests/engine/engine_fixture.h"

namespace {
// Builds parameters with the voice count set and the rest left as constructed. The tests hand the
// object to setAuxObject and never delete it themselves.
ChorusParams* chorusOf(i32 voices) {
    ChorusParams* c = new ChorusParams;
    c->voices = voices;
    return c;
}

// Frame n holds n + 1 in every track, the second track negated, starting again after `period` frames.
std::vector<f64> ramp(size_t n, u32 channels, size_t period) {
    std::vector<f64> v(n * channels);
    // Samples are interleaved, so i / channels is the frame and i % channels the track: with two
    // tracks, i = 7 is frame 3 of the second track and gives -4.
    for (size_t i = 0; i < v.size(); ++i) v[i] = (f64)((i / channels) % period + 1) * (i % channels ? -1 : 1);
    return v;
}
}  // namespace

// Positions count in points from the first one given, so 1.5 lies midway between the second and
// the third. A cubic reproduces a line and a parabola exactly, which is why 25 and 2.25 can be
// compared without a tolerance.
TEST(CubicInterpolate, ThroughFourPointsAndTruncatedForIntegers) {
    const i16 line[] = {10, 20, 30, 40};
    const f64 square[] = {0.0, 1.0, 4.0, 9.0};
    const f32 spread[] = {0, 100, 0, 100, 7, 100, 0, 100};  // every second value, stride 2
    EXPECT_EQ(25.0, cubicInterpolate<SampleInt16>(line, 1, 1.5));
    EXPECT_EQ(2.25, cubicInterpolate<SampleDouble>(square, 1, 1.5));
    // With stride 2 the points are 0, 0, 7, 0; a stride that was ignored would pick up one of the
    // 100s.
    EXPECT_EQ(7.0, cubicInterpolate<SampleFloat>(spread, 2, 2.0)) << "a node gives its point";
    // The two positions mirror each other, so the results differ in sign alone. Rounding down
    // would give -547 for the second, and rounding to nearest 547 for the first.
    const i32 wave[] = {0, 1000, -1000, 0};
    // 546.875 at 1.25 and -546.875 at 1.75.
    EXPECT_EQ(546.0, cubicInterpolate<SampleInt32>(wave, 1, 1.25)) << "toward zero";
    EXPECT_EQ(-546.0, cubicInterpolate<SampleInt32>(wave, 1, 1.75));
    // Midway, the weights are -1/16, 9/16, 9/16, -1/16, so the curve overshoots to 32767 * 9 / 8 =
    // 36862.875. The result has to stay wide, since limiting it is left to whoever stores it.
    const i16 loud[] = {0, 32767, 32767, 0};
    EXPECT_EQ(36862.0, cubicInterpolate<SampleInt16>(loud, 1, 1.5)) << "beyond the type, not wrapped";
}

// Each stage can double the voices, so the count is the smallest power of two that reaches them: 5
// voices need 3 stages, as 2 stages give 4. One voice or fewer needs none.
TEST(ChorusSetup, StagesPerVoices) {
    const std::pair<i32, u32> cases[] = {{-1, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {8, 3}, {9, 4}};
    for (auto c : cases) EXPECT_EQ(c.second, chorusStageCount(c.first)) << c.first;
}

// The draws in their order: every all-pass frequency (stage by stage, every track), then per stage
// the delay (one stage only), the level spread, the modulation period and its depth (two or more).
TEST(ChorusSetup, DrawsFromTheSharedGeneratorInOrder) {
    // These give one, two and three stages, covering the single stage, which takes several values
    // as they are, and the case where those values are drawn per stage.
    for (i32 voices : {2, 3, 8}) {
        SCOPED_TRACE(voices);
        ChorusParams params;
        params.voices = voices;
        params.maxDelay = 900;
        params.lfoPeriod = 4000;
        params.lfoDepth = 0.4;
        params.levelSpread = 0.5;
        params.gain = 0.5;
        params.useDelay = params.useLfo = params.useLevelSpread = params.useGain = params.usePhaseFilters = 1;
        KnownGenerator generator;
        const ChorusSetup setup = makeChorusSetup(params, 44100, 2, 22050);

        // The local state starts where the known generator does and advances with each draw below.
        // Reordering these lines would change every later expected value, even with the ranges
        // unchanged.
        const u32 stages = chorusStageCount(voices);
        u64 state = 0;
        ASSERT_EQ(stages * 2, setup.phaseFilters.size());
        for (const BiquadState& f : setup.phaseFilters) {
            BiquadState want;
            const f64 frequency = randomInRange(&state, 200.0, 600.0);
            biquadCoefficients(&want, biquadAllPass, 0.0, frequency, 1.0, 44100, 0.0, nullptr);
            EXPECT_EQ(want.b0, f.b0);
            EXPECT_EQ(want.a1, f.a1);
            EXPECT_EQ(want.a2, f.a2);
        }
        ASSERT_EQ(stages, setup.stages.size());
        // The total delay is split evenly: 900, 450 or 300 frames per stage. A single stage draws
        // its delay from the upper half of its share, 450 to 900, while several stages use the
        // share itself and draw nothing for it.
        const u32 share = 900 / stages;
        for (const ChorusStage& s : setup.stages) {
            const i32 delay = stages == 1 ? (i32)randomBelow(&state, share / 2, share) : (i32)share;
            const f64 spread = stages == 1 ? 0.5 : randomInRange(&state, 0.0, 0.5);
            const u32 period = stages == 1 ? 4000 : randomBelow(&state, 2000, 4000);
            const f64 depth = stages == 1 ? 0.4 : randomInRange(&state, 0.2, 0.4);
            EXPECT_EQ(delay, s.delay);
            EXPECT_EQ(delay, s.currentDelay);
            // The level drops by half the spread and is then scaled by 1 + gain: a spread of 0.5
            // gives 0.75 * 1.5 = 1.125.
            EXPECT_EQ((1.0 - spread / 2.0) * 1.5, s.dry);
            EXPECT_EQ(s.dry, s.wet);
            // The step is the phase advance per frame in radians, so one full turn takes the drawn
            // period.
            EXPECT_EQ(6.283185307179586 / period, s.lfoStep);
            EXPECT_EQ(depth, s.lfoDepth);
        }
        // Equal end states show that the setup consumed exactly the draws repeated here. An extra
        // draw would shift the random choices of whatever uses the generator next.
        EXPECT_EQ(state, randomState()) << "no other draw";
    }
}

// The last argument of makeChorusSetup is the block length, here 1000 frames. A drifting delay
// stops one frame short of it, at 999, where a fixed one may use it all. Four voices make two
// stages, so the delay is not drawn and can be stated exactly: 6 is shared as 3 and raised to 4,
// 5000 as 2500 and cut to the block.
TEST(ChorusSetup, DelaysStayInsideOneBlockAndDriftingOnesAtFourOrMore) {
    struct Case {
        const char* name;
        i32 maxDelay;
        u8 useDelay, driftDelay;
        i32 delay;
    } cases[] = {
        {"no delay", 0, 0, 0, 0},
        {"a drifting delay without the fixed one", 0, 0, 1, 4},
        {"a drifting delay below four", 6, 1, 1, 4},
        {"a fixed delay longer than a block", 5000, 1, 0, 1000},
        {"a drifting delay longer than a block", 5000, 1, 1, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChorusParams params;
        params.voices = 4;
        params.maxDelay = c.maxDelay;
        params.useDelay = c.useDelay;
        params.driftDelay = c.driftDelay;
        const ChorusSetup setup = makeChorusSetup(params, 2000, 1, 1000);
        for (const ChorusStage& s : setup.stages) EXPECT_EQ(c.delay, s.delay);
    }
}

// Without delay, the stage adds its input at the wet level squared: with every switch off each stage
// doubles the signal.
TEST(ChorusOperation, StagesWithoutDelayDoubleTheSignal) {
    // The factor is two to the power of the stage count, so 3 and 4 voices share a factor.
    struct Case {
        i32 voices;
        f64 factor;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}};
    const std::vector<f64> input = {1000, -3000, 20000, 5, -6000, 7};
    for (const Case& c : cases) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << c.voices << " voices, " << encodingName(encoding));
            FramedRangeSound f(encoding, 2, {1, 0}, input);
            // The whole sound, with the frame before the range, so that the comparisons also catch
            // writes outside it.
            const std::vector<f64> before = f.sound.samples();
            f.p->setAuxObject(chorusOf(c.voices));
            f.p->runSlot(Slot::chorus);
            std::vector<f64> want = before;
            bool clips = false;
            for (size_t i = 0; i < input.size(); i += 2) {
                f64 v = input[i] * c.factor;
                clips |= encoding == encodingInt16 && std::fabs(v) > 32767;
                // The offset of 2 skips the one frame that lies before the range, and stepping i
                // by 2 leaves the unselected track as it was. For 16 bits the lower bound is
                // -32767, not -32768: -6000 with factor 8 is stored as -32767.
                want[2 + i] = encoding == encodingInt16 ? std::max(-32767.0, std::min(32767.0, v)) : v;
            }
            EXPECT_EQ(want, f.sound.samples());
            EXPECT_EQ(clips ? clippedFlag : 0u, f.p->flags);
            EXPECT_EQ(c.voices > 1 ? 2u : 0u, f.owner.events.size()) << "no change for one voice";
            f.owner.undoAll();
            EXPECT_EQ(before, f.sound.samples());
        }
    }
}

// One stage with a fixed delay d: y[n] = x[n] + x[n - d], silence before the range. At 11025 Hz a
// block is 5512 frames of both tracks; the range spans three blocks and a piece.
TEST(ChorusOperation, AFixedDelayReachesIntoThePreviousBlock) {
    struct Case {
        const char* name;
        i32 maxDelay;
        i32 lowest, highest;
    } cases[] = {
        {"a delay drawn from 300 to 600 frames", 600, 300, 600},
        {"a delay longer than a block reads the whole block back", 50000, 5512, 5512},
    };
    const u32 frames = 3 * 5512 + 700;
    // Restarting the ramp after 9000 frames keeps the sum of two samples at 18000 or less, so
    // 16-bit output never clips. An unbroken ramp of 17236 frames with a delay of 300 would reach
    // 34172.
    const std::vector<f64> input = ramp(frames, 2, 9000);
    for (const Case& c : cases) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << encodingName(encoding));
            KnownGenerator generator;
            TestSound s(encoding, 2, input);
            s.format.sampleRate = 11025;
            ChorusParams* params = chorusOf(2);
            params->maxDelay = c.maxDelay;
            params->useDelay = 1;
            // Taken before the processor gets the object, because the setup is computed again from
            // it after the run.
            ChorusParams copy = *params;
            auto p = bindProcessor(s, 0, frames);
            p->setAuxObject(params);
            p->runSlot(Slot::chorus);

            // The run has advanced the generator; going back to the start state makes the setup
            // below draw the same delay again.
            setRandomState(0);
            const i32 d = makeChorusSetup(copy, 11025, 2, 5512).stages[0].delay;
            EXPECT_LE(c.lowest, d);
            EXPECT_GE(c.highest, d);
            std::vector<f64> want = input;
            // The delay counts frames and the index counts samples, hence d * 2. Earlier samples
            // stay as they are, since silence is added to them.
            for (size_t i = (size_t)d * 2; i < want.size(); ++i) want[i] += input[i - (size_t)d * 2];
            EXPECT_EQ(want, s.samples());
        }
    }
}

// One stage with level spread, gain and the level modulation, with and without a fixed delay:
// y[n] = x[n] dry + (1 + depth sin((n - d) 2 pi / period)) wet x[n - d], and wet twice over x[n] for d = 0.
TEST(ChorusOperation, OneStageMixesItsLevelsAndModulation) {
    for (i32 maxDelay : {0, 30}) {
        for (u32 encoding : allEncodings) {
            SCOPED_TRACE(testing::Message() << "delay up to " << maxDelay << ", " << encodingName(encoding));
            KnownGenerator generator;
            const u32 frames = 700;
            std::vector<f64> input(frames);
            // At full modulation without delay the sum stays near 9000 * (1.0625 + 1.5 * 1.129),
            // about 24800, so 16-bit output does not clip and one formula serves all encodings.
            for (u32 n = 0; n < frames; ++n) input[n] = std::floor(9000 * std::sin(0.05 * n));
            TestSound s(encoding, 1, input);
            ChorusParams* params = chorusOf(2);
            params->maxDelay = maxDelay;
            params->lfoPeriod = 160;
            params->lfoDepth = 0.5;
            params->levelSpread = 0.3;
            params->gain = 0.25;
            params->useDelay = maxDelay > 0;
            params->useLfo = params->useLevelSpread = params->useGain = 1;
            auto p = bindProcessor(s, 0, frames);
            p->setAuxObject(params);
            p->runSlot(Slot::chorus);

            u64 state = 0;
            // The delay is the one draw here: a single stage takes spread, period and depth as
            // given. Its range is half the maximum up to the maximum.
            const i32 d = maxDelay > 0 ? (i32)randomBelow(&state, 15, 30) : 0;
            const f64 level = (1.0 - 0.3 / 2.0) * 1.25;
            std::vector<f64> want(frames);
            for (u32 n = 0; n < frames; ++n) {
                // The modulation phase follows the delayed frame, not the output frame, so it is
                // zero where the first input frame comes back.
                const f64 m = 0.5 * std::sin(((f64)n - d) * (6.283185307179586 / 160));
                const f64 y = d == 0 ? (1.0 + m) * level * level * input[n]
                                     : (1.0 + m) * level * (n >= (u32)d ? input[n - d] : 0.0);
                // Output is rounded to whole numbers in every encoding, floating point included,
                // with halves going up: -2.5 becomes -2.
                f64 v = std::floor(input[n] * level + y + 0.5);
                want[n] = encoding == encodingFloat ? (f32)v : v;
            }
            EXPECT_EQ(want, s.samples());
        }
    }
}

// A delay drifting up to the ceiling of a block at 48 kHz, where a segment is up to 96000 frames and
// the delay moves by up to 23999: frames into the segment times the move pass 2^31. On a ramp the
// interpolated copy is exact, so each output tells the delay in effect.
TEST(ChorusOperation, ADriftingDelayGlidesInsideTheBlockOverLongSegments) {
    // A start state whose first segment, drawn after the delay, is one of the longest.
    u64 start = 0;
    // Repeats the first two draws of the run on a copy: the delay from 20 to 40, then the segment
    // length from half a second to two seconds. Beyond 93000 frames the product with a move of
    // almost 23999 is about 2.23e9, past 2^31 = 2147483648.
    for (u64 s = 1;; ++s) {
        u64 probe = s;
        randomBelow(&probe, 20, 40);
        if (randomBelow(&probe, 24000, 96000) > 93000) {
            start = s;
            break;
        }
    }
    KnownGenerator generator(start);
    const u32 frames = 120000;
    // The period equals the length, so the ramp never restarts; a jump in it would spoil the delay
    // read back from the output.
    TestSound s(encodingDouble, 1, ramp(frames, 1, frames));
    s.format.sampleRate = 48000;
    ChorusParams* params = chorusOf(2);
    params->maxDelay = 40;
    params->useDelay = params->driftDelay = 1;
    params->driftRatio = 1e9;  // each segment moves by its whole length, held at the ceiling
    auto p = bindProcessor(s, 0, frames);
    p->setAuxObject(params);
    p->runSlot(Slot::chorus);

    const std::vector<f64> out = s.samples();
    f64 previous = 0, highest = 0;
    // Before frame 24000 a delay near the ceiling could reach ahead of the sound, where silence
    // breaks the formula below.
    for (u32 n = 24000; n < frames; ++n) {
        // The output is (n + 1) + (n + 1 - delay), solved here for the delay. The bounds below
        // allow half a frame each way for the rounding of the output.
        const f64 delay = 2.0 * (n + 1) - out[n];
        ASSERT_GE(delay, 3.5) << n;
        ASSERT_LE(delay, 23999.5) << n;
        // The first frame examined has no predecessor to compare with.
        if (n > 24000) {
            ASSERT_LE(std::fabs(delay - previous), 1.5) << "a glide, not a jump: " << n;
        }
        previous = delay;
        highest = std::max(highest, delay);
    }
    // Without this, a delay that never left its start of 20 to 40 frames would satisfy all the
    // checks above.
    EXPECT_GT(highest, 23000.0) << "the glide reached the ceiling";
}

// Every switch on, two tracks of which one is selected, from generator state 0 at 200 Hz (blocks of
// 100 frames).
TEST(ChorusOperation, GoldenRunFromStateZero) {
    // One value per frame of the selected track. They depend on the order of the draws as well as
    // on the arithmetic, so a change to either shows up here.
    const std::vector<f64> golden = {
        112, 1922, 3032, 2389, 476, -1483, -2993, -2581, -1104, 1083, 2762, 2765, 1661,
        -661, -2378, -2946, -2067, 151, 1942, 3058, 2342, 460, -1529, -3002, -2548, -1086,
        1147, 2761, 2765, 1630, -715, -2379, -3165, -911, 2401, 1406, -2269, -7682, -12075,
        -12284, -9634, -3968, 1023, 3222, 2695, -1305, -5299, -8536, -8975, -6491, -2543, 1670,
        3409, 2072, -2377, -7877, -11794, -11959, -8170, -2221, 2936, 4035, 1194, -5114, -10774,
        -14633, -13548, -6971, -2177, -538, -2842, -8300, -13034, -15963, -15159, -10710, -5262, 153,
        2132, 61, -5017, -11986, -16017, -16459, -11950, -4590, 905, 3213, -980, -8345, -15984,
        -20083, -17763, -11235, -2600, 2894, 3023, -2075, -10503, -17311, -20062, -17286, -10102, -2445,
        2729, 3016, -1837, -8754, -14930, -17138, -14250, -8155, -1301, 2783, 2177, -2725, -10062,
        -16543, -18830, -16510, -9758, -2253, 2021, 2096, -3991, -11310, -17415, -19308, -14964, -8891,
        -1761, 1273, -46, -4102, -9816, -12790, -13146, -10437, -6024, -2555, -445, -1299, -4351,
        -8642, -12945, -14845, -14063, -10280, -5392, -2320, -1920, -5266, -10023, -13457, -14626, -12081,
        -8374, -4662, -2689, -2891, -4322, -6376, -7982, -8962, -9000, -8417, -6843, -5442, -4234,
        -4464, -6656, -9070, -12100, -12504, -10781, -7972, -4983, -4736, -5605, -7463, -9054, -9194,
        -9110, -8429, -7502, -6837, -5612, -5052, -5176, -5688, -7153, -8132, -9112, -9980, -10054,
        -10170, -8741, -7327, -5820, -5459, -6560, -7753, -8842, -8014, -6448, -4448, -3332, -3879,
        -5491, -8325, -10907, -12630, -12708, -10486, -7184, -4192, -4182, -6787, -11081, -13954, -13316,
        -9890, -4642, -1509, -1134, -3739, -7599, -9867, -10244, -7747, -4167, -1261, -281, -3282,
        -9030, -15595, -20039, -18854, -13203, -5588, -475, -957, -5778, -12121, -15369, -13991, -8703,
        -2237, 1820, 2400, -1179, -6793, -11992, -14814, -12982, -8146, -1996, 1708, -283, -6471,
    };
    std::vector<f64> input(2 * 260);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::floor(8000 * std::sin(0.37 * (f64)i) + 300 * std::cos(1.3 * (f64)i));
    KnownGenerator generator;
    TestSound s(encodingInt16, 2, input);
    s.format.sampleRate = 200;
    s.select({1, 0});
    // Three voices give two stages of 30 frames each before drift, and 260 frames cover two full
    // blocks and part of a third, so state has to carry over between blocks.
    ChorusParams* params = chorusOf(3);
    params->maxDelay = 60;
    params->lfoPeriod = 40;
    params->driftRatio = 1.05;
    params->lfoDepth = 0.3;
    params->levelSpread = 0.4;
    // A negative gain lowers the levels, here by a factor of 0.7.
    params->gain = -0.3;
    params->useDelay = params->driftDelay = params->useLfo = params->useLevelSpread = params->useGain =
        params->usePhaseFilters = 1;
    auto p = bindProcessor(s, 0, 260);
    p->setAuxObject(params);
    p->runSlot(Slot::chorus);
    const std::vector<f64> out = s.samples();
    std::vector<f64> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    for (size_t i = 1; i < out.size(); i += 2) ASSERT_EQ(input[i], out[i]) << "the unselected track";
    EXPECT_EQ(golden, left);
}
