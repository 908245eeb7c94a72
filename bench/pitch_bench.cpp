// PITCH by +200 cents and TEMPO 1.25 over ten minutes of stereo 16-bit 44.1 kHz sound, as the Editor
// runs them with the default analysis settings (2048 points, overlap 4, Hann), the median of three
// runs; the same over a minute of 32 tracks, with the heap each run held, and pitch at overlap 8
// there. The inputs stay in "bench_data", where "./dev bench pitch" times the same work by sox.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_sound.h"
#include "core/paths.h"
#include "engine/phase_vocoder.h"
#include "engine/window_functions.h"

RAVO_BENCH(pitch) {
    const std::string folder = benchDataFolder();
    ensureDataFolder();
    if (!keepOrWriteSinesWave(folder + "\\pitch_in.wav", 600)) {
        printf("pitch: cannot write the input\n");
        return;
    }
    const u32 tracks = 32;
    if (!keepOrWriteSinesWave(folder + "\\pitch32_in.wav", 60, tracks)) {
        printf("pitch: cannot write the input of %u tracks\n", tracks);
        return;
    }
    const f64 cents200 = std::pow(2.0, 200.0 / 1200);
    const struct {
        const char* name;
        const char* verb;
        const char* stem;
        u32 actionId;
        f64 factor;
        u32 oversampling;
    } actions[] = {
        {"pitch +200 cents", "pitch", "pitch", 403, cents200, 4},  // PITCH
        {"tempo 1.25", "tempo", "pitch", 404, 1.25, 4},            // TEMPO
        {"change rate 1.25", "change rate", "pitch", 402, 1.25, 4},  // PITCH_SCALE
        {"pitch +200 cents, 32 tracks", "pitch", "pitch32", 403, cents200, 4},
        {"tempo 1.25, 32 tracks", "tempo", "pitch32", 404, 1.25, 4},
        {"pitch +200 cents, 32 tracks, overlap 8", "pitch", "pitch32", 403, cents200, 8},
    };
    for (const auto& a : actions) {
        const f64 factor = a.factor;
        const u32 oversampling = a.oversampling;
        const BenchPrepare prepare = [factor, oversampling](SoundBlockProcessor& p) {
            p.param1 = factor;
            p.periodFrames = 2048;
            p.paramInt2 = oversampling;
            p.paramInt3 = windowTypeHann;
        };
        const double heap = measureBenchAction(a.name, a.verb, folder, a.stem, a.actionId, prepare);
        // The vocoder's state of many tracks is bounded: so is the run's heap.
        if (heap >= 0 && strcmp(a.stem, "pitch32") == 0)
            benchGoal((std::string(a.name) + ", heap peak").c_str(), heap / 1048576.0, "MB", 48);
    }
}

// The vocoder alone, without the store: one and two lanes of a minute of sound (in blocks of 1024
// frames, as the operation feeds it), in nanoseconds per frame.
RAVO_BENCH(vocoder) {
    const u32 frames = 60 * 44100, block = 1024;
    std::vector<f64> a(block), b(block), tone(block);
    for (u32 i = 0; i < block; ++i) tone[i] = 9000 * std::sin(0.03 * i);
    for (u32 lanes = 1; lanes <= 2; ++lanes) {
        const double ms = medianMilliseconds([&] {
            PhaseVocoder v(2048, 4, 44100, windowFunctionOf(windowTypeHann), lanes);
            for (u32 done = 0; done < frames; done += block) {
                a = tone;
                b = tone;
                v.process(1.25, a.data(), lanes == 2 ? b.data() : nullptr, block);
            }
        });
        benchResult(lanes == 1 ? "vocoder, one lane, per frame" : "vocoder, two lanes, per frame", ms * 1e6 / frames, "ns");
    }
}
