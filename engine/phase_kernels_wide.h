#pragma once
// The four-wide bodies of the vocoder's bin loops, compiled for AVX2 and FMA alone: call them only
// where the processor has both. Spectra are re, im pairs; count a multiple of 4.
#include "core/types.h"

void binPhasesWide(const f64* x, u32 count, f64* magnitude, f64* phase);
void trueBinsWide(const f64* phase, const f64* previous, u32 count, f64 expected, f64 binsPerRadian, f64* trueBin);
void advancePhasesWide(const f64* synBin, u32 count, f64 expected, f64 radiansPerBin, f64* sumPhase);
void binSpectrumWide(const f64* synMagnitude, const f64* phase, u32 count, f64* out);
