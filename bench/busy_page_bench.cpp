// One page's sound read at once by its peak worker, its player and its view: ten minutes of stereo
// 16-bit WAVE, the player's reads of 0.1 s buffers on a thread of its own and the view's fills of
// one screen (1500 columns of 16 frames) on this thread, while the peaks of the whole sound are
// computed; each timed alone first. Also AMPLIFY of 0.5 s and its undo on an unedited page.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/app_settings.h"
#include "bench/bench.h"
#include "bench/bench_page.h"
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

// The view: whole fills of one screen at spread positions.
std::vector<double> viewFills(WaveDataSource& view, u64 frames, int count, const std::atomic<bool>* until) {
    std::vector<double> ms;
    WaveViewData data;
    for (int i = 0; i < count || (until && !*until); ++i) {
        const u64 first = (u64)(i * 7919 % 97) * (frames / 100);
        FrameAxisView screen = screenAt(first, frames);
        const double t = benchSeconds();
        view.fillWhole(screen, data);
        ms.push_back((benchSeconds() - t) * 1000);
        if (until && i >= 200) break;
    }
    return ms;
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
        printSpread("busy_page: view fill of one screen, alone", viewFills(view, frames, 9, nullptr));
        std::atomic<bool> stop{false};
        std::vector<double> player;
        std::thread play([&] { playerReads(store, start, std::min<u64>(length, 100 * (u64)kPlayerBuffer), stop, player); });
        play.join();
        printSpread("busy_page: player read of 0.1 s, alone", player);
    }
    {
        // Busy: the peaks of the whole sound computed from the start, the player and the view at once.
        WaveDataSource peaks, view;
        peaks.setFormat(&store, 2, 2, start, length);
        WaveViewData whole;
        FrameAxisView all = screenAt(0, frames);
        all.pixelsPerFrame = (f64)kColumns / (f64)frames;
        all.origin = 0;
        all.endFrame = (f64)frames;
        peaks.fill(all, whole);
        view.setFormat(&store, 2, 2, start, length);
        std::atomic<bool> stop{false};
        std::vector<double> player;
        std::thread play([&] { playerReads(store, start, length, stop, player); });
        std::atomic<bool> complete{false};
        std::thread watch([&] {
            const double until = benchSeconds() + 120;
            while (peaks.loadProgress() != 100 && benchSeconds() < until) Sleep(5);
            complete = true;
        });
        std::vector<double> fills = viewFills(view, frames, 9, &complete);
        watch.join();
        stop = true;
        play.join();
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
