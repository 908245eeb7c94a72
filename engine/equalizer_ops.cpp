// The graphic equalizer: every selected track through a chain of peaking sections, one per band,
// each band's f64 output feeding the next; only the last is stored as a sample. An output beyond the
// peak limit after any band sets the clip flag (the sections' markers).
#include <cmath>
#include <vector>

#include "engine/biquad.h"
#include "engine/filters.h"
#include "engine/recursive_filter.h"

namespace {
// A track's bands; the sections live in the run's table, the track only points at its own.
struct EqualizerTrack {
    void prime(const f64* first) {
        for (BiquadState* s = bands; s != end; ++s) biquadPrime(*s, first[1]);
    }
    f64 operator()(f64 x) {
        for (BiquadState* s = bands; s != end; ++s) x = biquadStep(*s, x);
        return x;
    }
    // No band: the track keeps its bytes.
    bool passes() const { return bands == end; }
    size_t sections() const { return (size_t)(end - bands); }
    BiquadState* section(size_t b) { return bands + b; }
    BiquadState* bands;
    BiquadState* end;
};
}  // namespace

// The bands come from the EqParams in auxObject (none: nothing happens). A band of gain exactly 1 is
// left out: it passes its input unchanged. Nothing for a range shorter than two frames; the first
// two frames never change, and the bands start from the second held still.
template <class Traits>
void SampleProcessor<Traits>::equalizer() {
    const EqParams* eq = dynamic_cast<const EqParams*>(auxObject);
    if (!eq || rangeEnd - rangeStart < 2 * (u64)(i64)frameBytes) return;
    const f64 octaves = std::log2(eq->bandRatio);
    std::vector<BiquadState> design;
    f64 f = eq->startFrequency;
    for (i32 gain : eq->bandGains) {
        BiquadState s;
        biquadCoefficients(&s, biquadPeak, std::pow(10.0, gain / 10.0), f, octaves, sampleRate, peakLimit, nullptr);
        if (!biquadIsIdentity(s)) design.push_back(s);
        f *= eq->bandRatio;
    }
    const size_t n = design.size(), tracks = (size_t)std::max(channelCount, 0);
    std::vector<BiquadState> table(n * tracks);
    std::vector<u8> markers(n * tracks, 0);  // a section's own, for the threads
    u32 clipped = runRecursiveFilter<Traits>(*this, 2, 1, [&](i32 c) {
        BiquadState* bands = table.data() + (size_t)c * n;
        for (size_t b = 0; b < n; ++b) {
            bands[b] = design[b];
            bands[b].clipMarker = &markers[(size_t)c * n + b];
        }
        return EqualizerTrack{bands, bands + n};
    });
    for (u8 m : markers) clipped |= m ? clippedFlag : 0u;
    flags |= clipped;
}

#define INSTANTIATE_EQUALIZER(T) template void SampleProcessor<T>::equalizer();
RAVO_FOR_EACH_SAMPLE_TYPE(INSTANTIATE_EQUALIZER)
