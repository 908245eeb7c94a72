#pragma once
// The phase vocoder's per-bin loops: analysis (magnitude, phase, true bin) and synthesis (phase sums
// back to a spectrum), two bins at a time with SSE2, four with AVX2 and FMA where the processor has
// them. Plain functions over arrays the vocoder owns.
#include "core/types.h"
#include "engine/fft.h"

// The analysis in two steps: the magnitude (twice the bin's modulus) and phase of every bin; then the
// bin's frequency in bins from its phase and the phase of the frame before. count bins from 0 (even):
// x the spectrum, expected the phase advance of bin 1 in one step, osamp the oversampling.
void binPhases(bool wide, const Complex* x, u32 count, f64* magnitude, f64* phase);
void trueBins(bool wide, const f64* phase, const f64* previous, u32 count, f64 expected, u32 osamp, f64* trueBin);
// The synthesis in two steps: the phase sums advance by the moved true bins (sumPhase then holds the
// frame's phases); then the spectrum of the moved magnitudes at those phases.
void advancePhases(bool wide, const f64* synBin, u32 count, f64 expected, u32 osamp, f64* sumPhase);
void binSpectrum(bool wide, const f64* synMagnitude, const f64* phase, u32 count, Complex* out);

struct BinArrays {
    f64* lastPhase;  // per bin, carried from frame to frame
    f64* sumPhase;
    f64* magnitude;  // analysis output: twice the bin's magnitude
    f64* trueBin;    // analysis output: the bin's frequency in bins
    f64* phase;      // the frame's phases, between the steps
};

// Both steps of each, with the phases carried in the arrays. Results differ between the bodies by
// rounding only.
void analyseBins(bool wide, const Complex* x, u32 count, f64 expected, u32 osamp, const BinArrays& a);
void synthesiseBins(bool wide, const f64* synMagnitude, const f64* synBin, u32 count, f64 expected, u32 osamp,
                    const BinArrays& a, Complex* out);

// Whether the four-wide bodies run here: chosen once from the processor, unless a test forced the
// two-wide ones.
bool wideBinKernels();
// True: every vocoder made afterwards runs the two-wide bodies (for tests); false: the processor decides.
void forceNarrowBinKernels(bool narrow);
