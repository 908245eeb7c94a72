#pragma once
// The phase vocoder of pitch and tempo: shifts the pitch of one or two tracks (lanes) by a factor,
// frame by frame, keeping their length. Two lanes share one complex transform each way; one lane
// goes through a transform of half the frame as its even and odd samples, in the steps of
// VocoderSteps, which the vocoder in blocks on threads (engine/pitch_ops.cpp) takes one by one. Made
// for one operation and deleted after it.
#include <memory>
#include <vector>

#include "core/types.h"
#include "engine/fft.h"
#include "engine/window_functions.h"

// The largest frame size: the vocoder's arrays are held for this many bins.
const u32 vocoderMaxFrameSize = 8192;

// frameSize a power of two from 4 to vocoderMaxFrameSize, oversampling from 1 to frameSize.
bool vocoderSettingsValid(u32 frameSize, u32 oversampling);

// The steps of one frame of one lane. Spectra and bin arrays hold `bins` entries (n/2 + 2, the last a
// bin of silence, so that bins go in pairs); a frame's samples n. Const: threads share one, each with
// scratch of its own.
class VocoderSteps {
public:
    VocoderSteps(u32 frameSize, u32 oversampling, WindowFunction window);
    VocoderSteps(const VocoderSteps&) = delete;
    VocoderSteps& operator=(const VocoderSteps&) = delete;

    struct Scratch {
        explicit Scratch(const VocoderSteps& steps) : z(steps.n / 2), x(steps.bins) {}
        std::vector<Complex> z, x;
    };
    // The frame's n samples windowed and transformed: each bin's magnitude and phase.
    void analyse(const f64* in, f64* magnitude, f64* phase, Scratch& s) const;
    // The bins' true frequencies from their phases and those of the frame before.
    void trueBins(const f64* phase, const f64* previous, f64* trueBin) const;
    // Each bin's magnitude and true frequency moved to bin trunc(k x factor); the last one there wins.
    void shift(const f64* magnitude, const f64* trueBin, f64 factor, f64* synMagnitude, f64* synBin) const;
    // The phase sums advanced by the moved true frequencies: sumPhase then holds the frame's phases.
    void advance(const f64* synBin, f64* sumPhase) const;
    // The frame's output: the moved magnitudes at the phases back to n samples, windowed and scaled, to
    // be added to the outputs of the frames it overlaps.
    void synthesise(const f64* synMagnitude, const f64* phase, f64* out, Scratch& s) const;
    // A frame's output added to the sums of the output samples it overlaps (n of them).
    void overlap(f64* sums, const f64* out) const;

    const u32 n, step, osamp, bins;
    const bool wide;  // the four-wide bin loops

private:
    FftPlan plan;                // n/2 points
    std::vector<Complex> turns;  // e^(-2 pi i k/n) for k < n/2
    std::vector<f64> window;
    f64 outputGain;

    friend class PhaseVocoder;
};

class PhaseVocoder {
public:
    PhaseVocoder(u32 frameSize, u32 oversampling, u32 sampleRate, WindowFunction window, u32 lanes);

    // Replaces count samples of each lane in place by the vocoder's output for them (b: the second
    // lane, null with one). The output lags the input by latency() samples.
    void process(f64 pitchFactor, f64* a, f64* b, size_t count);
    // The frame size: a frame is taken when its last sample is in, and its first output sample
    // leaves with the next input sample (the fifos are offset by frameSize - step only).
    static u32 latency(u32 frameSize) { return frameSize; }

private:
    void processFrame(f64 pitchFactor);
    // Analysis and synthesis of one lane's spectrum x (bins 0 .. n/2), into the synthesis spectrum.
    void shiftLane(u32 lane, const Complex* x, f64 pitchFactor, Complex* out);
    // One lane's frame through the steps.
    void processSingleLane(f64 pitchFactor);
    // Two lanes in one transform of n points.
    void processPair(f64 pitchFactor);

    VocoderSteps steps;
    VocoderSteps::Scratch scratch;
    u32 n, step, osamp, lanes;
    bool wide;
    u32 rover;
    FftPlan pairPlan;  // n points, for two lanes
    std::vector<f64> inFifo[2], outFifo[2], accum[2], lastPhase[2], sumPhase[2], phase;
    std::vector<Complex> work, spectrum[2], synthesis[2];
    std::vector<f64> synMagnitude, synBin, magnitude, trueBin, frameOut;
};
