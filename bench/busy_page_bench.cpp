// One page's sound read at once by its peak worker, its player and its view: ten minutes of stereo
// 16-bit WAVE, the player's reads of 0.1 s buffers on a thread of its own and the view's fills of
// one screen (1500 columns of 16 frames) on this thread, while the peaks of the whole sound are
// computed round after round; each timed alone first. Also AMPLIFY of 0.5 s and its undo on an
// unedited page.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "bench/bench.h"
#include "bench/bench_page.h"
#include "bench/bench_peaks.h"
#include "bench/bench_sound.h"
#include "editor/editor_window.h"
#include "editor/wave_data_source.h"
#include "editor/wave_pane.h"
#include "gui/menus/action_table.h"
#include "mm/sound_file.h"
#include "mm/sound_format.h"
#include "mm/sound_store.h"

namespace {
const u32 kColumns = 1500, kFramesPerColumn = 16;
const u64 kSeconds = 600;
const u32 kPlayerBuffer = benchRate / 10 * benchFrameBytes;  // 17 640 bytes

FrameAxisView screenAt(u64 firstFrame, u64 frames) {
    FrameAxisView v;
    v.pixelsPerFrame = 1.0 / kFramesPerColumn;
    v.firstColumn = 0;
    v.origin = -(f64)firstFrame / kFramesPerColumn;
    v.firstFrame = (f64)firstFrame;
    v.endFrame = std::min<f64>((f64)frames, (f64)firstFrame + kFramesPerColumn * kColumns);
    v.columnCount = kColumns;
    return v;
}

void printSpread(const char* name, std::vector<double> ms) {
    if (ms.empty()) {
        benchResult((std::string(name) + ": nothing measured").c_str(), 0, "");
        return;
    }
    std::sort(ms.begin(), ms.end());
    benchResult((std::string(name) + ", median").c_str(), ms[ms.size() / 2], "ms");
    benchResult((std::string(name) + ", 95th percentile").c_str(), ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], "ms");
    benchResult((std::string(name) + ", worst").c_str(), ms.back(), "ms");
}

// The player: 0.1 s buffers read in order from the start, one every 20 ms, each read timed.
void playerReads(SoundStore& store, u64 start, u64 length, std::atomic<bool>& stop, std::vector<double>& ms) {
    StoreReader reader;
    std::vector<u8> buffer(kPlayerBuffer);
    for (u64 at = 0; !stop && at + kPlayerBuffer <= length; at += kPlayerBuffer) {
        const double t = benchSeconds();
        store.readPages(buffer.data(), start + at, start + at + kPlayerBuffer, reader);
        ms.push_back((benchSeconds() - t) * 1000);
        Sleep(20);
    }
    closeStoreReader(reader);
}

// The view: a whole fill of one screen at the i-th of spread positions, timed.
double viewFill(WaveDataSource& view, WaveViewData& data, u64 frames, int i) {
    const u64 first = (u64)(i * 7919 % 97) * (frames / 100);
    FrameAxisView screen = screenAt(first, frames);
    const double t = benchSeconds();
    view.fillWhole(screen, data);
    return (benchSeconds() - t) * 1000;
}
}  // namespace

RAVO_BENCH(busy_page) {
    const std::string path = benchFolder() + "\\busy.wav";
    SoundStore store;
    SoundFormat format;
    BenchErrorPrinter handler("busy_page");
    if (!writeSinesWave(path, kSeconds) || !openSoundFile(path.c_str(), &format, &store, &handler, nullptr)) {
        benchResult("busy_page: the sound did not open", 0, "");
        return;
    }
    const u64 start = store.dataOffset, length = store.length, frames = length / benchFrameBytes;
    PerformanceSettings saved = appSettings.Editor.Performance;
    appSettings.Editor.Performance.cache2Level = 1;
    {
        // Alone: the view without peaks (one read per column), then the player.
        WaveDataSource view;
        view.setFormat(&store, 2, 2, start, length);
        WaveViewData data;
        std::vector<double> fills;
        for (int i = 0; i < 9; ++i) fills.push_back(viewFill(view, data, frames, i));
        printSpread("busy_page: view fill of one screen, alone", fills);
        std::atomic<bool> stop{false};
        std::vector<double> player;
        std::thread play([&] { playerReads(store, start, std::min<u64>(length, 100 * (u64)kPlayerBuffer), stop, player); });
        play.join();
        printSpread("busy_page: player read of 0.1 s, alone", player);
    }
    {
        // Busy: rounds of the peaks of the whole sound computed anew (a new peak file each), this
        // thread merging them as the pane would between the view's fills, the player reading
        // throughout; at least three rounds and five seconds.
        WaveDataSource view;
        view.setFormat(&store, 2, 2, start, length);
        WaveViewData data;
        std::atomic<bool> stop{false};
        std::vector<double> player, fills;
        std::thread play([&] { playerReads(store, start, length, stop, player); });
        const double begin = benchSeconds(), limit = begin + 120;
        int rounds = 0;
        bool complete = true;
        while (complete && (rounds < 3 || benchSeconds() < begin + 5)) {
            BenchPeakSource peaks;
            peaks.setFormat(&store, 2, 2, start, length);
            WaveViewData whole;
            FrameAxisView all = screenAt(0, frames);
            all.pixelsPerFrame = (f64)kColumns / (f64)frames;
            all.origin = 0;
            all.endFrame = (f64)frames;
            peaks.fill(all, whole);
            while (peaks.loadProgress() != 100) {
                if (benchSeconds() > limit) {
                    complete = false;
                    break;
                }
                // The view reads the sound: a peak entry of its own would keep the round's peaks.
                appSettings.Editor.Performance.cache2Level = 0;
                fills.push_back(viewFill(view, data, frames, (int)fills.size()));
                appSettings.Editor.Performance.cache2Level = 1;
                if (WaitForSingleObject(peaks.news, 0) == WAIT_OBJECT_0) {
                    ResetEvent(peaks.news);
                    peaks.fill(all, whole);
                }
            }
            ++rounds;
        }
        stop = true;
        play.join();
        if (!complete) benchResult("busy_page: the peaks did not complete", 0, "");
        benchResult("busy_page: rounds of the peaks of the whole sound, busy", rounds, "");
        printSpread("busy_page: view fill of one screen, busy", fills);
        printSpread("busy_page: player read of 0.1 s, busy", player);
        benchGoal("busy_page: player read of 0.1 s, busy, 95th percentile",
                  player.empty() ? 0 : [&] {
                      std::sort(player.begin(), player.end());
                      return player[std::min(player.size() - 1, player.size() * 95 / 100)];
                  }(),
                  "ms", 10, player.empty() ? "nothing read" : nullptr);
    }
    appSettings.Editor.Performance = saved;
}
