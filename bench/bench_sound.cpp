/*
 * Makes test sounds of sines and times one engine action over such a sound from open to save. The
 * writers share one path: a second rendered in memory is written over and over, raw or behind a
 * WAVE header. runBenchAction opens an input file into a store, runs the action on it and saves
 * the result; measureBenchAction repeats that and prints medians. The input has to be on disk
 * before measureBenchAction is called, since neither of the two writes it. A failed run leaves its
 * total negative, which ends the series without figures.
 */
#include "bench/bench_sound.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "bench/memory_watch.h"
#include "core/paths.h"
#include "core/progress.h"
#include "engine/stage_clock.h"
#include "mm/sound_file.h"
#include "mm/sound_format.h"

bool writeHourOfSines(GFile& f) { return writeSines(f, benchHourSeconds); }

// Only one second is held in memory, 176400 bytes for stereo, however long the sound. Every
// frequency is a whole number of Hz, so each sine ends the second on a full cycle and the repeats
// join without a click. The largest amplitude, 30000, fits in an i16.
bool writeSines(GFile& f, u64 seconds, u32 tracks) {
    const f64 twoPi = 6.283185307179586;
    // Two sines of 440 and 441 Hz, then one of 220 + 37 t Hz on track t.
    const f64 amplitudes[] = {20000, 30000, 25000}, hertz[] = {440, 441};
    std::vector<i16> second((size_t)benchRate * tracks);
    for (u32 i = 0; i < benchRate; ++i) {
        for (u32 t = 0; t < tracks; ++t) {
            // The tables hold only the first entries: from track 2 on the frequency is computed
            // and the amplitude index stays at 2. Track 2 gets 220 + 74 = 294 Hz at 25000.
            const f64 h = t < 2 ? hertz[t] : 220.0 + 37 * t, a = amplitudes[std::min(t, 2u)];
            second[(size_t)tracks * i + t] = (i16)std::lround(a * std::sin(twoPi * h * i / benchRate));
        }
    }
    bool ok = true;
    // The first failed write ends the loop; zero seconds write nothing and succeed.
    for (u64 s = 0; s < seconds && ok; ++s) ok = fileWrite(f, second.data(), second.size() * sizeof(i16));
    return ok;
}

// CreateDirectoryA fails when the folder is already there, so its result is not looked at.
std::string benchDataFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, n);
    folder = folder.substr(0, folder.find_last_of('\\')) + "\\bench_data";
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

namespace {
// Low byte first, as WAVE files store numbers. Bits above the sixteenth are dropped, which put32
// relies on when it passes the whole value for the lower half.
void put16(u8* at, u32 v) {
    at[0] = (u8)v;
    at[1] = (u8)(v >> 8);
}
void put32(u8* at, u32 v) {
    put16(at, v);
    put16(at + 2, v >> 16);
}

// Both sizes are 32-bit fields, so bytes + 36 must stay below 2^32; an hour of stereo is
// 635040000.
bool writeWaveHeader(GFile& f, u64 bytes, u32 tracks) {
    u8 h[benchHeaderBytes];
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header, plus the samples.
    put32(h + 4, (u32)(bytes + 36));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, tracks);
    put32(h + 24, benchRate);
    put32(h + 28, benchRate * 2 * tracks);
    put16(h + 32, 2 * tracks);
    put16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put32(h + 40, (u32)bytes);
    return fileWrite(f, h, benchHeaderBytes);
}
}  // namespace

bool writeHourWave(const std::string& path) { return writeSinesWave(path, benchHourSeconds); }

bool writeSinesWave(const std::string& path, u64 seconds, u32 tracks) {
    GFile f;
    if (!fileOpen(f, path.c_str(), FileMode::Write)) return false;
    bool ok = writeWaveHeader(f, seconds * benchRate * 2 * tracks, tracks) && writeSines(f, seconds, tracks);
    // The stream's buffer has to reach the system first, as FlushFileBuffers only writes out what
    // the system already holds.
    ok = ok && fileFlush(f) && FlushFileBuffers((HANDLE)_get_osfhandle(_fileno(f.fp)));
    // The close comes first in the condition so that it also happens after a failed write.
    return fileClose(f) && ok;
}

bool BenchErrorPrinter::report(const char* text, int) {
    printf("%s: %s\n", name, text);
    return false;
}

// The path is set only after a complete write, so a failed attempt is made again at the next call.
// The reference stays valid until the program exits.
const std::string& hourOfSoundFile() {
    static std::string path;
    if (!path.empty()) return path;
    std::string name = benchFolder() + "\\hour.raw";
    GFile f;
    bool ok = fileOpen(f, name.c_str(), FileMode::Write);
    ok = ok && writeHourOfSines(f);
    ok = fileClose(f) && ok;
    if (ok) path = name;
    else printf("cannot write %s\n", name.c_str());
    return path;
}

// The raw file has no header to read, so size, frame and format come from the constants it was
// written with. On success the store is left locked for the caller.
bool openHourOfSound(SoundStore& store, SoundFormat& format) {
    const std::string& input = hourOfSoundFile();
    if (input.empty()) return false;
    ensureDataFolder();
    StoreSource source;
    source.size = benchHourBytes;
    source.frameSize = benchFrameBytes;
    if (!store.open(input.c_str(), source, nullptr) || !store.lock(nullptr)) return false;
    format.setPcm(benchChannels, benchRate, encodingInt16);
    return true;
}

BenchTiming runBenchAction(const char* name, const std::string& input, const std::string& output, u32 actionId,
                           const BenchPrepare& prepare) {
    BenchErrorPrinter handler(name);
    BenchTiming t;
    double t0 = benchSeconds();
    SoundStore store;
    SoundFormat format;
    if (!openSoundFile(input.c_str(), &format, &store, &handler, nullptr) || !store.lock(&handler)) return t;
    // Declared after the store, so the change record it holds and the processor below are
    // destroyed before the store.
    ChangeKeeper owner(&store);
    JobProgress progress;
    SlotCall call;
    slotForAction(actionId, &call);
    std::unique_ptr<SoundBlockProcessor> p(createProcessorForEncoding(format.encoding, &handler));
    u64 start = store.dataOffset, end = store.soundEnd();
    p->bind(actionId, &format, &store, start, start, end, end,
            edgeFadeBytesFor(true, 0.01, format.sampleRate, format.bytesPerFrame));
    p->owner = &owner;
    p->progress = &progress;
    prepare(*p);
    // Read after prepare, so a range changed there is the one counted.
    progress.setTotal(p->rangeLength);
    // The processor clock is read before the wall clock here and after it at the end, so its span
    // encloses the timed run.
    const double c1 = benchProcessorSeconds();
    double t1 = benchSeconds();
    // Locking, binding and prepare count as opening, not as the action.
    t.open = t1 - t0;
    // Forgets the peak reached while opening; the peak is read again before the save, so that
    // stays out too.
    benchMemoryReset();
    p->runSlot(call.slot, call.argument, call.argument2);
    double t2 = benchSeconds();
    t.processor = benchProcessorSeconds() - c1;
    t.heap = benchMemoryPeak();
    bool saved = saveSoundFile(output.c_str(), soundFileWave, &format, &store, nullptr, &handler, nullptr, nullptr);
    double t3 = benchSeconds();
    store.unlock();
    if (!saved) {
        printf("%s: the result could not be saved\n", name);
        return t;
    }
    // Set only once the save has succeeded: until here run and total keep their -1, by which the
    // caller knows a failure.
    t.run = t2 - t1;
    t.save = t3 - t2;
    t.total = t3 - t0;
    t.bytes = end - start;
    return t;
}

// Only the size is compared, not the content. An hour of stereo must be 44 + 635040000 = 635040044
// bytes; a file cut short by an interrupted write differs and is written anew.
bool keepOrWriteSinesWave(const std::string& path, u64 seconds, u32 tracks) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    const u64 size = benchHeaderBytes + seconds * benchRate * 2 * tracks;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) &&
        ((u64)a.nFileSizeHigh << 32 | a.nFileSizeLow) == size)
        return true;
    return writeSinesWave(path, seconds, tracks);
}

double measureBenchAction(const char* name, const char* verb, const std::string& folder, const char* stem,
                          u32 actionId, const BenchPrepare& prepare) {
    const char* only = getenv("RAVO_BENCH_ACTION");
    if (only && strcmp(only, name) != 0) return -1;
    const char* runsText = getenv("RAVO_BENCH_RUNS");
    // Text that is not a number gives 0 from atoi and so measures nothing.
    const int count = runsText ? atoi(runsText) : 3;
    if (count < 1) return -1;
    const std::string input = folder + "\\" + stem + "_in.wav", output = folder + "\\" + stem + "_out.wav";
    std::vector<double> runs, totals, processor, opens, saves;
    std::vector<std::vector<double>> stages((u32)StageWork::kinds);
    u64 bytes = 0, heap = 0;
    StageClock clock;
    // The clock is a local of this function, so the shared pointer is set back to null once the
    // runs are over.
    stageClock = &clock;
    for (int k = 0; k < count; ++k) {
        clock.clear();
        BenchTiming t = runBenchAction(name, input, output, actionId, prepare);
        if (t.total < 0) break;
        runs.push_back(t.run);
        totals.push_back(t.total);
        processor.push_back(t.processor);
        opens.push_back(t.open);
        saves.push_back(t.save);
        for (u32 w = 0; w < (u32)StageWork::kinds; ++w) stages[w].push_back(clock.seconds((StageWork)w));
        bytes = t.bytes;
        heap = std::max(heap, t.heap);
    }
    stageClock = nullptr;
    // One failed run discards the whole series, so a median never rests on fewer runs than the
    // printed count.
    if ((int)runs.size() < count) return -1;
    const double run = benchMedian(runs);
    // Two bytes make a sample and each track counts: an hour of stereo is 317.52 million samples,
    // so a run of 2 s prints 158.8 Msamples/s.
    printf("%s through the store: %.3f s (%.1f Msamples/s), %.3f s of processor time on all threads\n", name, run,
           bytes / 2 / run / 1e6, benchMedian(processor));
    // Where the time went, where the engine says: the steps from start to end, the kinds of work as
    // the time of all threads that did them.
    static const char* const kinds[] = {"vocoder step", "resampling step", "analysis",  "phase sums",
                                        "synthesis",    "overlap-add",     "whole lanes", "interpolation",
                                        "filtering",    "page walks reading", "page walks writing"};
    static_assert(sizeof kinds / sizeof kinds[0] == (size_t)StageWork::kinds, "a name for every kind of work");
    std::string line;
    for (u32 w = 0; w < (u32)StageWork::kinds; ++w) {
        const double s = benchMedian(stages[w]);
        // Leaves out work the action did not do, and work seen in only one run of three, whose
        // median is 0.
        if (s <= 0) continue;
        char part[80];
        snprintf(part, sizeof part, "%s%s %.3f s", line.empty() ? "" : ", ", kinds[w], s);
        line += part;
    }
    if (!line.empty()) printf("%s, stages (medians; steps from start to end, work on all threads): %s\n", name, line.c_str());
    // Each median is taken on its own, so open, action and save may come from different runs and
    // need not add up to the median total.
    printf("%s, open %.3f s, save %.3f s (medians)\n", name, benchMedian(opens), benchMedian(saves));
    printf("%s, heap peak of the %s (the most of the runs): %.1f MB\n", name, verb, heap / 1048576.0);
    printf("%s, open + %s + save (median of %d): %.3f s\n", name, verb, count, benchMedian(totals));
    fflush(stdout);
    return (double)heap;
}
