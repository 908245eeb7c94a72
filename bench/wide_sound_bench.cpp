// The Editor page opening own sounds of 1023 and of 10000 16-bit tracks (about half a GB each, real
// samples) in a shown window, to its whole view drawn from the peaks: the longest time the interface
// thread leaves WM_NULL, sent from another thread with a one-second limit, unanswered meanwhile.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/memory_watch.h"
#include "core/gfile.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/kernel/application.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/window_procedure.h"
#include "mm/ravo_file.h"
#include "mm/riff_block.h"
#include "mm/sound_format.h"

namespace {
const u32 kRate = 8000;
const double kLimitSeconds = 600;

// The sample of a track at a frame: a saw of its own slope, so every column and track differs.
i16 wideSample(u64 frame, u32 track) { return (i16)((((frame + 1) * (track % 97 + 1) * 37 + track * 101) & 0xFFFF) - 32768); }

// A sound file of the samples above, written in pieces: an own sound of up to 1023 tracks (what the
// format holds), else a WAVE file.
bool writeWideSound(const std::string& path, u32 tracks, u64 frames) {
    const u64 size = frames * tracks * 2;
    GFile out;
    bool ok;
    if (tracks <= 1023) {
        SoundFormat format;
        format.setPlain(tracks, kRate, encodingInt16);
        SoundFormatBlock block;
        if (!buildFormatBlock(&block, &format)) return false;
        RavoFormBlock root;
        buildRavoLayout(&root, block.format(), size);
        if (!fileOpen(out, path.c_str(), FileMode::Write)) return false;
        i64 end = 0;
        ok = root.write(nullptr, out, nullptr) && fileTell(out, &end) && fileSeek(out, end - (i64)size, SEEK_SET);
    } else {
        if (!fileOpen(out, path.c_str(), FileMode::Write)) return false;
        const u32 blockAlign = tracks * 2;
        const u32 header[] = {fourCC("RIFF"), (u32)(size + 36), fourCC("WAVE"), fourCC("fmt "), 16,
                              1u | tracks << 16, kRate, kRate * blockAlign, blockAlign | 16u << 16,
                              fourCC("data"), (u32)size};
        ok = fileWrite(out, header, sizeof header);
    }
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
    return pane->source && pane->source->loadProgress() == 100 && pane->viewData.values;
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

// What is wrong with the filled view: its columns against the fold of their frames, at a few
// columns and tracks; null when right.
const char* checkView(WavePane* pane, u32 tracks) {
    const WaveViewData& data = pane->viewData;
    const FrameAxisView& view = pane->frameView;
    if (!data.values || data.readMode != WaveReadMode::MinMax || data.count != view.columnCount * tracks * 2)
        return "the view is not min/max columns of every track";
    for (u32 c = 0; c < view.columnCount; c += 37) {
        const u64 from = c ? (u64)view.columnEndFrame(c - 1) : (u64)view.firstFrame;
        const u64 to = std::min<u64>((u64)view.columnEndFrame(c), (u64)view.endFrame);
        for (u32 t = 0; t < tracks; t += tracks / 5) {
            float lo = 1e20f, hi = -1e20f;
            for (u64 f = from; f < to; ++f) {
                lo = std::min(lo, (float)wideSample(f, t));
                hi = std::max(hi, (float)wideSample(f, t));
            }
            const float* pair = data.values + ((size_t)c * tracks + t) * 2;
            if (from < to && (pair[0] != lo || pair[1] != hi)) return "a column's peaks are wrong";
        }
    }
    return nullptr;
}

i32 answerYes(const MessageBoxDescription*, GWindow*, const char*) { return 6; }

void measureWide(u32 tracks, u64 frames) {
    const std::string name = "wide sound of " + std::to_string(tracks) + " tracks";
    const std::string path = benchFolder() + "\\wide_" + std::to_string(tracks) + (tracks <= 1023 ? ".ravo" : ".wav");
    if (!writeWideSound(path, tracks, frames)) {
        benchResult((name + ": not written").c_str(), 0, "");
        return;
    }
    {
        GApplication app;
        setApplication(&app);
        setMessageBoxSink(answerYes);
        GDialog owner{nullptr, "edit.htm"};
        createTopLevelWindow(&owner, WS_POPUP | WS_CLIPCHILDREN, 0, "");
        SetWindowPos(owner.hwnd, HWND_TOP, 0, 0, 1000, 500, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        EditorWindow* page = new EditorWindow(&owner);
        owner.setContent(page);
        page->setRect(RECT{0, 0, 1000, 500});
        benchPumpMessages();

        benchMemoryReset();
        const double start = benchSeconds();
        Prober prober(owner.hwnd);
        page->loadDocument(path.c_str(), nullptr);
        const double opened = benchSeconds() - start;
        bool filled = page->hasDocument && runUntilFilled(page);
        // The last news taken and the whole view painted, under the prober still.
        page->pane->refreshData();
        RedrawWindow(owner.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        benchPumpMessages();
        const double whole = benchSeconds() - start;
        const double longest = prober.stop() * 1000;
        const u64 heap = benchMemoryPeak();
        const char* fault = !page->hasDocument ? "the sound did not open"
                            : !filled          ? "the view did not fill within the limit"
                                               : checkView(page->pane, tracks);
        benchResult((name + ": open to the tab").c_str(), opened, "s");
        benchResult((name + ": open to the whole view filled").c_str(), whole, "s");
        benchResult((name + ": the most heap held meanwhile").c_str(), (double)heap / 1e6, "MB");
        benchGoal((name + ": longest WM_NULL unanswered while it opens and its whole view fills").c_str(), longest,
                  "ms", 250, fault);
        SetWindowLongA(owner.hwnd, GWL_STYLE, GetWindowLongA(owner.hwnd, GWL_STYLE) & ~WS_VISIBLE);
        DestroyWindow(owner.hwnd);
        setMessageBoxSink(nullptr);
        setApplication(nullptr);
    }
    DeleteFileA(path.c_str());
}
}  // namespace

RAVO_BENCH(wide_sound) {
    // 1023 tracks for 31 s, 10000 tracks for 3.3 s: 511 MB and 530 MB of samples.
    measureWide(1023, 250000);
    measureWide(10000, 26500);
}
