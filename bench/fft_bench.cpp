// The transform of lengths from 2^10 to 2^22 and of a prime near a million (the chirp-z path):
// the median time of one forward transform and the time per point; real input at 2^16 to 2^22.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_sound.h"
#include "bench/memory_watch.h"
#include "core/progress.h"
#include "engine/analysis_requests.h"
#include "engine/fft.h"
#include "mm/sound_format.h"

namespace {
// Median seconds of one transform of n points over `runs` runs of `repeat` transforms each (real:
// forward transforms of real input).
double medianSeconds(i32 n, int runs, int repeat, bool real = false) {
    std::vector<Complex> data((size_t)n);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        for (i32 i = 0; i < n; ++i) data[(size_t)i] = {(f64)(i % 17) - 8.0, (f64)(i % 5)};
        double t0 = benchSeconds();
        for (int k = 0; k < repeat; ++k) {
            if (real) fftReal(data.data(), n);
            else fft(data.data(), n, (k & 1) != 0);
        }
        times.push_back((benchSeconds() - t0) / repeat);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}  // namespace

RAVO_BENCH(fft) {
    const struct {
        const char* name;
        i32 n;
        int repeat;
    } sizes[] = {
        {"fft 2^10", 1 << 10, 2000}, {"fft 2^13", 1 << 13, 200}, {"fft 2^16", 1 << 16, 20},
        {"fft 2^20", 1 << 20, 2},    {"fft 2^22", 1 << 22, 1},   {"fft 999983 (prime)", 999983, 1},
    };
    double perPoint[6];
    for (size_t i = 0; i < 6; ++i) {
        double seconds = medianSeconds(sizes[i].n, 5, sizes[i].repeat);
        char line[100];
        snprintf(line, sizeof line, "%s, per point", sizes[i].name);
        benchResult(sizes[i].name, seconds * 1e6, "us");
        perPoint[i] = seconds * 1e9 / sizes[i].n;
        if (i == 2) benchGoal(line, perPoint[i], "ns", 15);  // 5 ns, within 3x
        else benchResult(line, perPoint[i], "ns");
    }
    benchGoal("fft 2^20 per point / 2^16 per point", perPoint[3] / perPoint[2], "x", 2);
    benchGoal("fft 2^22 per point / 2^16 per point", perPoint[4] / perPoint[2], "x", 2);
    benchGoal("fft 999983 per point / 2^20 per point", perPoint[5] / perPoint[3], "x", 6);
    for (i32 order : {16, 20, 22}) {
        const i32 n = 1 << order;
        char line[100];
        snprintf(line, sizeof line, "fft real 2^%d, per point", (int)order);
        benchResult(line, medianSeconds(n, 5, order == 16 ? 20 : 2, true) * 1e9 / n, "ns");
    }

    // The plan alone, as the phase vocoder runs it: 2048 points, forward and inverse.
    FftPlan plan(11);
    std::vector<Complex> block(2048, Complex{0.5, -0.25});
    const int rounds = 20000;
    double t0 = benchSeconds();
    for (int r = 0; r < rounds; r += 2) {
        plan.forward(block.data());
        plan.inverse(block.data());
        for (Complex& c : block) c = {c.re / 2048, c.im / 2048};  // back to the start, within rounding
    }
    benchResult("fft plan 2^11, per transform", (benchSeconds() - t0) / rounds * 1e6, "us");
}

// The analysis of the range as the Editor runs it, over 2^20 frames of the hour: its time, and the
// most memory it holds per frame (the transform works in the range's own array).
RAVO_BENCH(fft_analysis) {
    SoundStore store;
    SoundFormat format;
    if (!openHourOfSound(store, format)) return;
    const u64 frames = 1 << 20;
    for (u8 refine : {0, 1}) {
        std::unique_ptr<SoundBlockProcessor> p(createProcessorForEncoding(format.encoding, nullptr));
        const u64 start = store.dataOffset;
        p->bind(523, &format, &store, start, start, start + frames * benchFrameBytes, store.soundEnd(), 0);
        JobProgress progress;
        p->progress = &progress;
        auto* analysis = new FftAnalysis;
        analysis->sumChannels = 1;
        analysis->phaseRefine = refine;
        analysis->peakThreshold = 1000.0;
        p->setAuxObject(analysis);
        benchMemoryReset();
        const double t0 = benchSeconds();
        p->runSlot(ProcessorSlot::fftRepeat);
        const double seconds = benchSeconds() - t0;
        const u64 held = benchMemoryPeak();
        const char* how = refine ? "fft analysis of 2^20 frames, phase refined" : "fft analysis of 2^20 frames";
        benchResult(how, seconds * 1000, "ms");
        benchGoal((std::string(how) + ": most memory held per frame").c_str(), (double)held / frames, "bytes",
                  refine ? 33 : 17);
    }
    store.unlock();
}
