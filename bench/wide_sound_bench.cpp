// The Editor page opening own sounds of 1023 and of 10000 16-bit tracks (about half a GB each, real
// samples) in a shown window, to its whole view drawn from the peaks, then scrolled to its last lanes
// and drawn again: the longest time the interface thread leaves WM_NULL, sent from another thread
// with a one-second limit, unanswered meanwhile. Three rounds of the two widths in turn, medians.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/bench_page.h"
#include "bench/memory_watch.h"
#include "core/gfile.h"
#include "editor/editor_window.h"
#include "editor/peak_file_remover.h"
#include "editor/wave_pane.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "mm/ravo_file.h"
#include "mm/sound_format.h"

namespace {
const u32 kRate = 8000;
const double kLimitSeconds = 600;

// The sample of a track at a frame: a saw of its own slope, so every column and track differs.
i16 wideSample(u64 frame, u32 track) { return (i16)((((frame + 1) * (track % 97 + 1) * 37 + track * 101) & 0xFFFF) - 32768); }

// An own sound of the samples above, written in pieces: its format block is the own one up to the
// tracks that block holds, above them a PCM block (as the program's own files of more tracks).
bool writeWideSound(const std::string& path, u32 tracks, u64 frames) {
    const u64 size = frames * tracks * 2;
    SoundFormat format;
    if (tracks <= maxStoredTrackCount) format.setPlain(tracks, kRate, encodingInt16);
    else format.setPcm(tracks, kRate, encodingInt16);
    SoundFormatBlock block;
    if (!buildFormatBlock(&block, &format)) return false;
    RavoFormBlock root;
    buildRavoLayout(&root, block.format(), size);
    GFile out;
    if (!fileOpen(out, path.c_str(), FileMode::Write)) return false;
    i64 end = 0;
    bool ok = root.write(nullptr, out, nullptr) && fileTell(out, &end) && fileSeek(out, end - (i64)size, SEEK_SET);
    std::vector<i16> piece;
    const u64 framesPerPiece = std::max<u64>(1, (4u << 20) / (tracks * 2));
    for (u64 f = 0; f < frames && ok; f += framesPerPiece) {
        const u64 n = std::min(framesPerPiece, frames - f);
        piece.resize((size_t)(n * tracks));
        for (u64 i = 0; i < n; ++i)
            for (u32 t = 0; t < tracks; ++t) piece[(size_t)(i * tracks + t)] = wideSample(f + i, t);
        ok = fileWrite(out, piece.data(), (u32)(piece.size() * 2));
    }
    return fileClose(out) && ok;
}

// Sends WM_NULL to the window with a one-second limit, again and again, and keeps the longest time
// from a send to its answer (a run of unanswered sends counts from the first).
class Prober {
public:
    explicit Prober(HWND window) : window(window), thread([this] { run(); }) {}
    ~Prober() { stop(); }
    double stop() {
        done = true;
        if (thread.joinable()) thread.join();
        return longest;
    }

private:
    void run() {
        double waitingSince = -1;
        while (!done) {
            const double sent = benchSeconds();
            if (waitingSince < 0) waitingSince = sent;
            DWORD_PTR result = 0;
            if (SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) {
                longest = std::max(longest, benchSeconds() - waitingSince);
                waitingSince = -1;
                Sleep(5);
            }
        }
    }
    HWND window;
    std::atomic<bool> done{false};
    double longest = 0;
    std::thread thread;
};

// Ends the message loop's turn once the condition holds or the time is up.
class UntilWatch : public GItemBase {
public:
    UntilWatch(bool (*condition)(EditorWindow*), EditorWindow* page, bool* done)
        : condition(condition), page(page), done(done), end(benchSeconds() + kLimitSeconds) {}
    bool onIdle() override {
        if (condition(page) || benchSeconds() > end) *done = true;
        return false;
    }
    bool (*condition)(EditorWindow*);
    EditorWindow* page;
    bool* done;
    double end;
};

bool viewFilled(EditorWindow* page) {
    WavePane* pane = page->pane;
    return pane->source && pane->source->loadProgress() == 100 && !pane->source->filling() && pane->viewData.values;
}

// Runs the real message loop until the page's whole view is filled; false at the time limit.
bool runUntilFilled(EditorWindow* page) {
    bool done = false;
    UntilWatch watch(viewFilled, page, &done);
    ListenerChain::append(application()->pendingWorkList, watch.lifeRecord());
    UINT_PTR wake = SetTimer(nullptr, 0, 10, nullptr);
    messageLoop(&done);
    KillTimer(nullptr, wake);
    return viewFilled(page);
}

// What is wrong with the filled view: the columns of the lanes that have items against the fold of
// their frames, at a few columns and lanes; null when right.
const char* checkView(WavePane* pane) {
    const WaveViewData& data = pane->viewData;
    const FrameAxisView& view = pane->frameView;
    const u32 tracks = pane->format->trackCount();
    const u32 held = data.tracks.empty() ? tracks : (u32)data.tracks.size();
    if (!data.values || data.readMode != WaveReadMode::MinMax || data.count != view.columnCount * held * 2)
        return "the view is not min/max columns of its tracks";
    const std::vector<i32>& lanes = pane->builtLanes;
    for (size_t k = 0; k < lanes.size(); k += std::max<size_t>(1, lanes.size() / 6)) {
        const u32 track = (u32)pane->lanes[lanes[k]].track;
        if (data.slotOf(track) < 0) return "a lane's track is not read";
        for (u32 c = 0; c < view.columnCount; c += 37) {
            u64 from, to;
            view.columnFrames(c, &from, &to);
            float lo = 1e20f, hi = -1e20f;
            for (u64 f = from; f < to; ++f) {
                const float value = wideSample(f, track);
                lo = std::min(lo, value), hi = std::max(hi, value);
            }
            const float* pair = data.pairAt(c, track, tracks);
            if (from < to && (!pair || pair[0] != lo || pair[1] != hi)) return "a column's peaks are wrong";
        }
    }
    return nullptr;
}

// The whole view painted, under the prober still.
void paintWhole(BenchPageFrame<EditorWindow>& frame) {
    RedrawWindow(frame.owner.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    benchPumpMessages();
}

i32 answerYes(const MessageBoxDescription*, GWindow*, const char*) { return 6; }

// The figures of one width over the rounds, and the first fault of any.
struct WideFigures {
    u32 tracks = 0;
    u64 frames = 0;
    std::string path;
    bool written = false;
    std::vector<double> opened, whole, heap, longest, again, most;
    const char* fault = nullptr;
    const char* scrollFault = nullptr;
};

void measureOnce(WideFigures& f) {
    BenchPageFrame<EditorWindow> frame("edit.htm", 1000, 500, answerYes);
    EditorWindow* page = frame.page;
    benchPumpMessages();

    benchMemoryReset();
    double start = benchSeconds();
    Prober opening(frame.owner.hwnd);
    page->loadDocument(f.path.c_str(), nullptr);
    f.opened.push_back(benchSeconds() - start);
    bool filled = page->hasDocument && runUntilFilled(page);
    paintWhole(frame);
    f.whole.push_back(benchSeconds() - start);
    f.longest.push_back(opening.stop() * 1000);
    f.heap.push_back((double)benchMemoryPeak() / 1e6);
    const char* fault = !page->hasDocument                              ? "the sound did not open"
                        : page->pane->format->trackCount() != f.tracks ? "the sound opened with another track count"
                        : !filled                                       ? "the view did not fill within the limit"
                                                                        : checkView(page->pane);
    if (!f.fault) f.fault = fault;
    if (!page->hasDocument) return;

    // The last lanes scrolled in: their items made and their tracks read.
    WavePane* pane = page->pane;
    start = benchSeconds();
    Prober scrolling(frame.owner.hwnd);
    GScrollRange h = pane->horizontal, v = pane->vertical;
    v.setPosition(v.total);
    pane->setScrollState(h, v);
    filled = runUntilFilled(page);
    paintWhole(frame);
    f.again.push_back(benchSeconds() - start);
    f.most.push_back(scrolling.stop() * 1000);
    const bool last = !pane->builtLanes.empty() && pane->builtLanes.back() == pane->laneCount - 1 &&
                      pane->builtTo == pane->laneCount;
    fault = !filled ? "the view did not fill within the limit" : !last ? "the last lanes have no items" : checkView(pane);
    if (!f.scrollFault) f.scrollFault = fault;
}

void reportWide(const WideFigures& f) {
    const std::string name = "wide sound of " + std::to_string(f.tracks) + " tracks";
    if (!f.written) {
        benchGoal((name + ": longest WM_NULL unanswered while it opens and its whole view fills").c_str(), 0, "ms", 250,
                  "the sound was not written");
        return;
    }
    const size_t runs = f.longest.size();
    const std::string of = " (median of " + std::to_string(runs) + ")";
    benchResult((name + ": open to the tab" + of).c_str(), benchMedian(f.opened), "s");
    benchResult((name + ": open to the whole view filled" + of).c_str(), benchMedian(f.whole), "s");
    benchResult((name + ": the most heap held meanwhile" + of).c_str(), benchMedian(f.heap), "MB");
    benchGoal((name + ": longest WM_NULL unanswered while it opens and its whole view fills" + of).c_str(),
              benchMedian(f.longest), "ms", 250, f.fault);
    if (f.most.empty()) return;
    benchResult((name + ": scrolled to its last lanes, to their view filled" + of).c_str(), benchMedian(f.again), "s");
    benchGoal((name + ": longest WM_NULL unanswered while its last lanes scroll in and fill" + of).c_str(),
              benchMedian(f.most), "ms", 250, f.scrollFault);
}
}  // namespace

RAVO_BENCH(wide_sound) {
    // 1023 tracks for 31 s, 10000 tracks for 3.3 s: 511 MB and 530 MB of samples (the peaks of more
    // than 200 tracks are kept per frame, four times the samples' bytes in the work folder). Three
    // rounds, the widths in turn in each; every figure the median of its width's rounds.
    WideFigures widths[2];
    widths[0].tracks = 1023, widths[0].frames = 250000;
    widths[1].tracks = 10000, widths[1].frames = 26500;
    for (WideFigures& f : widths) {
        f.path = benchFolder() + "\\wide_" + std::to_string(f.tracks) + ".ravo";
        f.written = writeWideSound(f.path, f.tracks, f.frames);
    }
    for (int round = 0; round < 3; ++round)
        for (WideFigures& f : widths)
            if (f.written) {
                measureOnce(f);
                // The closed page's peak file gone before the next round.
                finishPeakFileRemovals();
            }
    for (WideFigures& f : widths) {
        reportWide(f);
        DeleteFileA(f.path.c_str());
    }
}
