// The Editor tab in a real main window: a sound opened, an edit and its undo seen in the pixels; the
// pane's notice while an edit runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/status_line.h"
#include "app/program_texts.h"
#include "gui/frame/file_placer.h"
#include "gui/frame/progress_state.h"
#include "gui/frame/tab_placer.h"
#include "gui/paint/colors.h"
#include "gui/paint/fonts.h"
#include "gui/views/graph_axis.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/frame/held_job.h"
#include "tests/mm/sox_tool.h"
#include "tests/shell/main_window_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

namespace {

i32 silence(EditorWindow*, u32, SoundBlockProcessor* p) {
    p->param1 = 0.0;
    return 1;
}

bool peaksReady(WavePane* pane) { return pane->source && pane->source->loadProgress() >= 100; }

// The pixels of the lanes that show a curve's colour, plain or under the selection's inversion.
i32 curvePixels(WavePane* pane) {
    const RECT plot = plotAreaRect(*pane);
    const COLORREF inverted = (WavePane::colour(WaveColorSelection) ^ WavePane::colour(WaveColorBackground)) & 0xFFFFFF;
    i32 n = 0;
    for (i32 i = 0; i < pane->laneCount; ++i) {
        if (pane->lanes[i].curve < 0) continue;
        const COLORREF c = static_cast<GGraphRangeItem*>(pane->itemAt((u32)pane->lanes[i].curve))->colour & 0xFFFFFF;
        RECT lane = pane->laneRect(i);
        lane.top = std::max(lane.top, plot.top);
        lane.bottom = std::min(lane.bottom, plot.bottom);
        n += countShownPixels(pane->hwnd, lane, c) + countShownPixels(pane->hwnd, lane, c ^ inverted);
    }
    return n;
}

// A stereo tone of the seconds at 44.1 kHz in an Editor tab of the main window made 800 x 600, its
// peaks read; null when it did not open.
EditorWindow* openToneAt800x600(ProgramWindow* w, TempDir& dir, int seconds) {
    std::string path = dir.file("tone.wav");
    if (runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(path) + "\" synth " + std::to_string(seconds) + " sine 440"))
        return nullptr;
    SetWindowPos(w->hwnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    return page && pumpUntil([&] { return peaksReady(page->pane); }) ? page : nullptr;
}

}  // namespace

TEST_F(MainWindowTest, AnEditorTabShowsTheSoundAndItsEdits) {
    TempDir& dir = tempDir();
    std::string path = dir.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 8000 -c 1 -b 16 \"" + unixPath(path) + "\" synth 1 sine 300 vol 0.9"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    GFilePlacer* opened = openDocumentInWindow(w, KindEditor, path.c_str());
    ASSERT_NE(nullptr, opened);
    ASSERT_EQ(KindEditor, (i32)opened->windowKind());
    auto* page = static_cast<EditorWindow*>(opened);
    ASSERT_TRUE(page->hasDocument);
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    // The lane fills the pane's height; the strips under it tell the zoom and the status.
    RECT plot = plotAreaRect(*page->pane), lane = page->pane->laneRect(0);
    EXPECT_LE(lane.bottom, plot.bottom);
    EXPECT_GE(lane.bottom, plot.bottom - 6) << "lane ends at " << lane.bottom << " of " << plot.bottom;
    ASSERT_TRUE(IsWindowVisible(page->zoomStrip->hwnd));
    RECT strip;
    GetClientRect(page->zoomStrip->hwnd, &strip);
    EXPECT_GT(strip.right, 40);
    auto fieldText = [](GStatusLine* line, u32 n) {
        StatusField* field = n < line->fields.count ? static_cast<StatusField*>(line->fields.data[n]) : nullptr;
        return std::string(field && field->text ? field->text : "");
    };
    EXPECT_EQ("X: 100%", fieldText(page->zoomStrip, 0));
    page->pane->selectAllPlain();
    pumpUntil([] { return false; }, 200);
    EXPECT_EQ("Ready", fieldText(page->statusLine, 0));
    std::string shown = windowPixels(page->pane->hwnd);
    saveWindowShot(w->hwnd, "editor_tab.bmp");

    EffectCommandHandler saved = effectCommandHandler;
    effectCommandHandler = silence;
    command(w, EditorAmplify);
    effectCommandHandler = saved;
    ASSERT_TRUE(page->history.canUndo());
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    pumpUntil([] { return false; }, 300);
    std::string silent = windowPixels(page->pane->hwnd);
    saveWindowShot(w->hwnd, "editor_tab_silent.bmp");
    EXPECT_TRUE(silent != shown);

    command(w, EditorUndo);
    EXPECT_FALSE(page->history.canUndo());
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    pumpUntil([] { return false; }, 300);
    EXPECT_TRUE(windowPixels(page->pane->hwnd) == shown);
}

// In a main window 800 pixels wide the sound's figures, the cursor and a selection show whole, and
// the state line beside them keeps room for its text.
TEST_F(MainWindowTest, TheEditorStripsHoldTheirTextsInASmallWindow) {
    TempDir& dir = tempDir();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    EditorWindow* page = openToneAt800x600(w, dir, 5);
    ASSERT_NE(nullptr, page);
    auto width = [](GStatusLine* line) {
        RECT r;
        GetClientRect(line->hwnd, &r);
        return (i32)r.right;
    };
    page->pane->setSelection(44100, 3 * 44100 + 12345);
    pumpUntil([] { return false; }, 100);
    ASSERT_GE(page->infoStrip->fields.count, 3u);
    EXPECT_GE(width(page->infoStrip), page->infoStrip->textsWidth());
    EXPECT_GE(width(page->statusLine), page->statusLine->textsWidth());
    RECT info, zoom;
    GetWindowRect(page->infoStrip->hwnd, &info);
    GetWindowRect(page->zoomStrip->hwnd, &zoom);
    EXPECT_LE(info.right, zoom.left);
    saveWindowShot(w->hwnd, "editor_strips_800.bmp");
    // Without a selection the figures give the room back to half of the line.
    page->pane->setSelection(0, 0);
    pumpUntil([] { return false; }, 100);
    EXPECT_GE(width(page->infoStrip), page->infoStrip->textsWidth());
}

// In a main window of 800 x 600 the zoom strip shows a vertical zoom of three digits and three
// decimals whole, and the time ruler of a view that starts at 0.55 s shows no label cut by the
// pane's left edge: its first label is the first tick's inside the pane, whole.
TEST_F(MainWindowTest, TheEditorZoomStripAndRulerShowWholeTextsAt800x600) {
    TempDir& dir = tempDir();
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    EditorWindow* page = openToneAt800x600(w, dir, 2);
    ASSERT_NE(nullptr, page);
    WavePane* pane = page->pane;

    // Both fields with three decimals.
    pane->setScale(pane->normalScaleX * 1.414213562, pane->normalScaleY * 2.414213562);
    pumpUntil([] { return false; }, 100);
    GStatusLine* zoom = page->zoomStrip;
    ASSERT_GE(zoom->fields.count, 2u);
    ASSERT_STREQ("X: 141.421%", static_cast<StatusField*>(zoom->fields.data[0])->text);
    const char* y = static_cast<StatusField*>(zoom->fields.data[1])->text;
    ASSERT_STREQ("Y: 241.421%", y);
    RECT strip;
    GetClientRect(zoom->hwnd, &strip);
    EXPECT_GE(strip.right, zoom->textsWidth());
    RedrawWindow(zoom->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(showsText(zoom->hwnd, strip, getMessageFont()->font, y, toolkitColors.text, toolkitColors.background));
    RECT info, zoomRect;
    GetWindowRect(page->infoStrip->hwnd, &info);
    GetWindowRect(zoom->hwnd, &zoomRect);
    EXPECT_LE(info.right, zoomRect.left);

    // The view from 0.55 s.
    auto* time = static_cast<GGraphAxis*>(pane->itemAt(2));
    ASSERT_NE(0u, time->flags & AxisLabels);
    ASSERT_NE(time->labelColour, time->tickColour);
    const RECT plot = plotAreaRect(*pane);
    GScrollRange h = pane->horizontal, v = pane->vertical;
    h.setPosition(0);
    pane->setScrollState(h, v);
    h.setPosition(time->valueToPixelX(0.55) - plot.left);
    pane->setScrollState(h, v);
    pumpUntil([] { return false; }, 100);
    ASSERT_NEAR(plot.left, time->valueToPixelX(0.55), 1);
    const double step = time->tickStep;
    ASSERT_GT(step, 0);
    const double first = std::ceil(0.55 / step - 1e-9) * step;
    ASSERT_GT(first - 0.55, step / 10) << "0.55 s is a tick: no label to cut";
    const i32 tick = time->valueToPixelX(first);
    char label[64];
    time->labelText(label, sizeof label, first);
    RedrawWindow(pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const i32 line = (i32)std::floor(time->pixelY);
    const RECT band{plot.left, line + time->labelRect.top, plot.right, line + time->labelRect.bottom};
    RECT before = band;
    before.right = tick + 2;
    EXPECT_EQ(0, countShownPixels(pane->hwnd, before, time->labelColour)) << "a label cut before " << label;
    RECT at = band;
    at.left = tick + 2;
    at.right = tick + 3;
    const std::unique_ptr<DibCanvas> shown = shownCanvas(pane->hwnd);
    EXPECT_TRUE(showsText(pane->hwnd, at, getMessageFont()->font, label, time->labelColour, shown->pixel(tick + 1, band.top)))
        << label << " at " << tick + 2;
    saveWindowShot(w->hwnd, "editor_ruler_at_055.bmp");
}

// While an edit runs the pane shows the paused notice, in words true of any edit, and then the sound;
// its lanes draw no curve meanwhile, neither before the notice's tick nor under the notice.
TEST_F(MainWindowTest, AnEditThatRunsPausesThePaneWithItsNotice) {
    TempDir& dir = tempDir();
    std::string path = dir.file("tone.wav");
    ASSERT_EQ(0, runSox("-n -r 44100 -c 2 -b 16 \"" + unixPath(path) + "\" synth 30 sine 300 vol 0.9"));
    ProgramWindow* w = make(KindWelcome);
    ASSERT_NE(nullptr, w);
    auto* page = static_cast<EditorWindow*>(openDocumentInWindow(w, KindEditor, path.c_str()));
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(page->pane); }));
    page->pane->selectAllPlain();
    pumpUntil([] { return false; }, 200);
    const std::string notice = ravoText(RavoText::WaveSuspendedNotice);
    EXPECT_EQ(notice.find("record"), std::string::npos) << notice;
    WavePane* pane = page->pane;
    ASSERT_GT(curvePixels(pane), 100) << "the sound's curves before the edit";

    EffectCommandHandler saved = effectCommandHandler;
    effectCommandHandler = silence;
    {
        HeldJob held;
        command(w, EditorAmplify);
        ASSERT_EQ(1u, pane->suspension) << "the tick came before the pane could be looked at";
        EXPECT_EQ(0, curvePixels(pane)) << "the lanes draw a curve before the notice";
        EXPECT_EQ(0u, pane->noticeShown());
        ASSERT_TRUE(pumpUntil([&] { return pane->noticeShown() == WaveSuspendedBitmap; }))
            << "suspension " << pane->suspension << " running " << page->running() << " undo "
            << page->history.canUndo();
        RECT client;
        GetClientRect(pane->hwnd, &client);
        EXPECT_TRUE(pumpUntil([&] { return countShownPixels(pane->hwnd, client, RGB(200, 30, 0)) > 40; }));
        EXPECT_EQ(0, curvePixels(pane)) << "the lanes draw a curve under the notice";
        saveWindowShot(w->hwnd, "editor_tab_paused.bmp");
        held.release();
        ASSERT_TRUE(pumpUntil([&] { return page->history.canUndo() && !page->running(); }));
    }
    effectCommandHandler = saved;
    ASSERT_TRUE(pumpUntil([&] { return peaksReady(pane) && pane->noticeShown() == 0; }));
    EXPECT_GT(curvePixels(pane), 100) << "the sound's curves after the edit";
}
