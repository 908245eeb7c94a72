/*
 * Splits each per-bin loop between a four-wide body, which takes the leading bins when the caller
 * passes wide, and an SSE2 pair loop that carries on from the index where it stopped. Analysis
 * turns a spectrum into magnitudes, phases and fractional bin numbers; synthesis turns moved bins
 * back into a spectrum. Between frames only lastPhase and sumPhase carry state, so frames must be
 * passed in order with the same arrays.
 */
#include "engine/phase_kernels.h"

#include <emmintrin.h>

#include <algorithm>

#include "engine/fast_trig.h"
#include "engine/phase_kernels_wide.h"

namespace {
const f64 pi = 3.14159265358979323846, twoPi = 2 * pi;

bool forcedNarrow = false;

// The static local runs the processor query once, on the first call, and later calls reuse the
// answer.
bool processorHasWide() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}
}  // namespace

bool wideBinKernels() { return !forcedNarrow && processorHasWide(); }

void forceNarrowBinKernels(bool narrow) { forcedNarrow = narrow; }

void binPhases(bool wide, const Complex* x, u32 count, f64* magnitude, f64* phase) {
    u32 k = 0;
    if (wide) {
        // Rounds down to a multiple of four: 514 bins give 512 wide and one pair after them. The
        // pair loop touches k + 1, so an odd count would run one element past the arrays.
        k = count & ~3u;
        binPhasesWide(&x[0].re, k, magnitude, phase);
    }
    const __m128d two = _mm_set1_pd(2.0);
    for (; k < count; k += 2) {
        const __m128d a = _mm_loadu_pd(&x[k].re), b = _mm_loadu_pd(&x[k + 1].re);
        const __m128d re = _mm_unpacklo_pd(a, b), im = _mm_unpackhi_pd(a, b);
        _mm_storeu_pd(magnitude + k, _mm_mul_pd(two, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im)))));
        _mm_storeu_pd(phase + k, fastAtan2Pair(im, re));
    }
}

void trueBins(bool wide, const f64* phase, const f64* previous, u32 count, f64 expected, u32 osamp, f64* trueBin) {
    u32 k = 0;
    if (wide) {
        k = count & ~3u;
        trueBinsWide(phase, previous, k, expected, osamp / twoPi, trueBin);
    }
    const __m128d oneOverPi = _mm_set1_pd(1 / pi), piV = _mm_set1_pd(pi);
    const __m128d expectedV = _mm_set1_pd(expected), binsPerRadian = _mm_set1_pd(osamp / twoPi);
    const __m128i one = _mm_set1_epi32(1);
    for (; k < count; k += 2) {
        // The high lane comes first in the argument list, so bin k sits in the low lane, matching
        // the loads.
        const __m128d kk = _mm_set_pd(k + 1, k);
        __m128d d = _mm_sub_pd(_mm_sub_pd(_mm_loadu_pd(phase + k), _mm_loadu_pd(previous + k)), _mm_mul_pd(kk, expectedV));
        // The deviation from the bin's expected advance, brought into (-pi, pi]: q = d / pi toward
        // zero, moved away from zero to the even number.
        __m128i q = _mm_cvttpd_epi32(_mm_mul_pd(d, oneOverPi));
        const __m128i negative = _mm_srai_epi32(q, 31);
        // Adds the odd bit with q's own sign: 1 becomes 2, -1 becomes -2, 2 stays. A deviation of
        // 4 gives q = 1, then 2, and 4 - 2 pi = -2.28.
        q = _mm_add_epi32(q, _mm_sub_epi32(_mm_xor_si128(_mm_and_si128(q, one), negative), negative));
        d = _mm_sub_pd(d, _mm_mul_pd(piV, _mm_cvtepi32_pd(q)));
        // With osamp 4, a deviation of pi / 2 is one whole bin above k.
        _mm_storeu_pd(trueBin + k, _mm_add_pd(kk, _mm_mul_pd(d, binsPerRadian)));
    }
}

void advancePhases(bool wide, const f64* synBin, u32 count, f64 expected, u32 osamp, f64* sum) {
    u32 k = 0;
    if (wide) {
        k = count & ~3u;
        advancePhasesWide(synBin, k, expected, twoPi / osamp, sum);
    }
    const __m128d expectedV = _mm_set1_pd(expected), radiansPerBin = _mm_set1_pd(twoPi / osamp);
    const __m128d turn = _mm_set1_pd(twoPi), perTurn = _mm_set1_pd(1 / twoPi);
    for (; k < count; k += 2) {
        const __m128d kk = _mm_set_pd(k + 1, k);
        __m128d phase = _mm_add_pd(_mm_loadu_pd(sum + k),
                                   _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(synBin + k), kk), radiansPerBin),
                                              _mm_mul_pd(kk, expectedV)));
        // Takes off the nearest whole number of turns, so the stored sum stays within about half a
        // turn of zero however many frames run, and the conversion to 32-bit integers keeps its
        // range.
        phase = _mm_sub_pd(phase, _mm_mul_pd(turn, _mm_cvtepi32_pd(_mm_cvtpd_epi32(_mm_mul_pd(phase, perTurn)))));
        _mm_storeu_pd(sum + k, phase);
    }
}

void binSpectrum(bool wide, const f64* synMagnitude, const f64* phase, u32 count, Complex* out) {
    u32 k = 0;
    if (wide) {
        k = count & ~3u;
        binSpectrumWide(synMagnitude, phase, k, &out[0].re);
    }
    for (; k < count; k += 2) {
        __m128d sine, cosine;
        fastSinCosPair(_mm_loadu_pd(phase + k), &sine, &cosine);
        const __m128d m = _mm_loadu_pd(synMagnitude + k);
        const __m128d re = _mm_mul_pd(m, cosine), im = _mm_mul_pd(m, sine);
        // Interleaves the two lanes back into re, im order, one bin per store.
        _mm_storeu_pd(&out[k].re, _mm_unpacklo_pd(re, im));
        _mm_storeu_pd(&out[k + 1].re, _mm_unpackhi_pd(re, im));
    }
}

void analyseBins(bool wide, const Complex* x, u32 count, f64 expected, u32 osamp, const BinArrays& a) {
    binPhases(wide, x, count, a.magnitude, a.phase);
    trueBins(wide, a.phase, a.lastPhase, count, expected, osamp, a.trueBin);
    // Must follow trueBins: copied earlier, the phase difference would be zero for every bin.
    std::copy(a.phase, a.phase + count, a.lastPhase);
}

void synthesiseBins(bool wide, const f64* synMagnitude, const f64* synBin, u32 count, f64 expected, u32 osamp,
                    const BinArrays& a, Complex* out) {
    // Updates sumPhase in place, so a second call for the same frame would advance the phases
    // twice.
    advancePhases(wide, synBin, count, expected, osamp, a.sumPhase);
    binSpectrum(wide, synMagnitude, a.sumPhase, count, out);
}
