// A sound of many tracks in the Editor page: its view fills in slices between the window's messages,
// the reading figure moves meanwhile, and the whole view is drawn at the end.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/program_texts.h"
#include "editor/editor_window.h"
#include "editor/wave_pane.h"
#include "gui/controls/status_line.h"
#include "tests/editor/editor_page_fixture.h"
#include "tests/editor/own_sound.h"
#include "tests/gui/dib_canvas.h"

namespace {
const u32 kTracks = 300, kFrames = 40000;

// Track 0 climbs through the whole range every 16 frames; the others are saws of their own.
i16 wideSample(u32 frame, u32 track) {
    if (track == 0) return (i16)((frame % 16) * 4096 - 32768 + 2048);
    return (i16)((((frame + 1) * (track % 97 + 1) * 37 + track * 101) & 0xFFFF) - 32768);
}

std::string wideSamples() {
    std::string bytes((size_t)kFrames * kTracks * 2, '\0');
    i16* s = reinterpret_cast<i16*>(&bytes[0]);
    for (u32 f = 0; f < kFrames; ++f)
        for (u32 t = 0; t < kTracks; ++t) s[(size_t)f * kTracks + t] = wideSample(f, t);
    return bytes;
}

// The slice of a fill for the scope.
struct SliceBytes {
    explicit SliceBytes(u64 bytes) : saved(waveFillSliceBytes) { waveFillSliceBytes = bytes; }
    ~SliceBytes() { waveFillSliceBytes = saved; }
    u64 saved;
};

std::string readingField(EditorWindow* page) {
    StatusField* field = page->statusLine->fields.count ? page->statusLine->field(0) : nullptr;
    return field && field->text ? field->text : "";
}

bool ready(EditorWindow* page) { return readingField(page) == ravoText(RavoText::EditorStatusRead); }

// The columns of the visible data against the fold of their frames; the count of wrong values.
u32 wrongColumns(WavePane* pane) {
    const WaveViewData& data = pane->viewData;
    const FrameAxisView& view = pane->frameView;
    if (!data.values || data.count != view.columnCount * kTracks * 2) return ~0u;
    u32 wrong = 0;
    for (u32 c = 0; c < view.columnCount; ++c) {
        const u32 from = c ? (u32)view.columnEndFrame(c - 1) : (u32)view.firstFrame;
        const u32 to = std::min<u32>((u32)view.columnEndFrame(c), (u32)view.endFrame);
        for (u32 t = 0; t < kTracks; t += 23) {
            float lo = 1e20f, hi = -1e20f;
            for (u32 f = from; f < to; ++f) {
                lo = std::min(lo, (float)wideSample(f, t));
                hi = std::max(hi, (float)wideSample(f, t));
            }
            const float* pair = data.values + ((size_t)c * kTracks + t) * 2;
            if (from < to && (pair[0] != lo || pair[1] != hi)) ++wrong;
        }
    }
    return wrong;
}

// The pane as it shows.
void shot(WavePane* pane, DibCanvas& canvas) {
    RedrawWindow(pane->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(pane->hwnd);
    BitBlt(canvas.dc(), 0, 0, canvas.width, canvas.height, dc, 0, 0, SRCCOPY);
    ReleaseDC(pane->hwnd, dc);
}

// The pane drawn from what its slices read is the pane drawn from its window read at once.
bool drawnWhole(WavePane* pane) {
    RECT client;
    GetClientRect(pane->hwnd, &client);
    DibCanvas sliced(client.right, client.bottom), once(client.right, client.bottom);
    shot(pane, sliced);
    {
        SliceBytes all(~0ull);
        pane->viewData.release();
        pane->refreshData();
        if (pane->source->filling()) return false;
    }
    shot(pane, once);
    return sliced.samePixels(once) && sliced.countOther(WavePane::colour(WaveColorBackground)) > 0;
}
}  // namespace

TEST(EditorWideSound, TheWindowAnswersWhileTheViewFillsAndDrawsItWhole) {
    EditorPage e;
    const std::string path = e.dir.file("wide.ravo");
    ASSERT_TRUE(writeOwnSamples(wideSamples(), kTracks, 8000, encodingInt16, path));
    // Many slices for a sound small enough for a test.
    SliceBytes slices(512 * 1024);
    ASSERT_TRUE(e.open(path));
    WavePane* pane = e.page->pane;

    // The peaks are computed and merged: the figure moves up to "Ready".
    std::set<std::string> figures;
    ASSERT_TRUE(pumpUntil([&] {
        if (!ready(e.page)) figures.insert(readingField(e.page));
        return ready(e.page) && !pane->source->filling();
    }));
    EXPECT_GE(figures.size(), 3u);
    EXPECT_EQ(wrongColumns(pane), 0u);
    EXPECT_TRUE(drawnWhole(pane));

    // With every peak computed, a zoom step reads the new window in slices: a scroll asked for with
    // it is taken before the window is read, the figure moves, and the new window is drawn whole.
    POINT middle{300, 150};
    ClientToScreen(pane->hwnd, &middle);
    PostMessageA(pane->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT | MK_CONTROL, WHEEL_DELTA), MAKELPARAM(middle.x, middle.y));
    PostMessageA(pane->hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    const double before = pane->scaleX;
    const i64 origin = pane->horizontal.origin;
    std::string whenTaken;
    figures.clear();
    ASSERT_TRUE(pumpUntil([&] {
        if (!ready(e.page)) figures.insert(readingField(e.page));
        if (whenTaken.empty() && pane->scaleX > before && pane->horizontal.origin > origin)
            whenTaken = readingField(e.page);
        return !whenTaken.empty() && ready(e.page) && !pane->source->filling();
    }));
    EXPECT_GT(pane->scaleX, before);
    EXPECT_NE(whenTaken, ravoText(RavoText::EditorStatusRead));
    EXPECT_GE(figures.size(), 3u);
    EXPECT_EQ(wrongColumns(pane), 0u);
    EXPECT_TRUE(drawnWhole(pane));
}
