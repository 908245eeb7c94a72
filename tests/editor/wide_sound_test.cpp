// A sound of many tracks in the Editor page: its view fills in slices between the window's messages,
// the reading figure moves meanwhile, and the whole view is drawn at the end; only the lanes near the
// plot have items, and they draw what every lane's items draw. A slice ends once its time is spent,
// however slow the reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>

#include "app/app_settings.h"
#include "app/program_texts.h"
#include "editor/editor_window.h"
#include "editor/peak_file_remover.h"
#include "editor/wave_pane.h"
#include "editor/wave_view_options.h"
#include "gui/controls/status_line.h"
#include "gui/kernel/gui_texts.h"
#include "tests/editor/editor_page_fixture.h"
#include "tests/editor/own_sound.h"
#include "tests/editor/peak_fixture.h"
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

std::string readingField(EditorWindow* page) {
    StatusField* field = page->statusLine->fields.count ? page->statusLine->field(0) : nullptr;
    return field && field->text ? field->text : "";
}

bool ready(EditorWindow* page) { return readingField(page) == ravoText(RavoText::EditorStatusRead); }

// The columns of the visible data against the fold of their frames, for the track of every lane
// with a curve; the count of wrong values.
u32 wrongColumns(WavePane* pane) {
    const WaveViewData& data = pane->viewData;
    const FrameAxisView& view = pane->frameView;
    const u32 held = data.tracks.empty() ? kTracks : (u32)data.tracks.size();
    if (!data.values || data.count != view.columnCount * held * 2 || pane->builtLanes.empty()) return ~0u;
    u32 wrong = 0;
    for (i32 lane : pane->builtLanes) {
        if (!pane->lanes[lane].plotted) continue;
        const u32 t = (u32)pane->lanes[lane].track;
        if (data.slotOf(t) < 0) {
            ++wrong;
            continue;
        }
        for (u32 c = 0; c < view.columnCount; ++c) {
            u64 from, to;
            view.columnFrames(c, &from, &to);
            float lo = 1e20f, hi = -1e20f;
            for (u64 f = from; f < to; ++f) {
                const float value = wideSample((u32)f, t);
                lo = std::min(lo, value), hi = std::max(hi, value);
            }
            const float* pair = data.pairAt(c, t, kTracks);
            if (from < to && (!pair || pair[0] != lo || pair[1] != hi)) ++wrong;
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

// The visible data read at once; false when slices are left.
bool fillAtOnce(WavePane* pane) {
    FillSliceBytes all(~0ull);
    pane->refreshData();
    return !pane->source->filling();
}

// The pane drawn from what its slices read is the pane drawn from its window read at once.
bool drawnWhole(WavePane* pane) {
    RECT client;
    GetClientRect(pane->hwnd, &client);
    DibCanvas sliced(client.right, client.bottom), once(client.right, client.bottom);
    shot(pane, sliced);
    pane->viewData.release();
    if (!fillAtOnce(pane)) return false;
    shot(pane, once);
    return sliced.samePixels(once) && sliced.countOther(WavePane::colour(WaveColorBackground)) > 0;
}

// A data source whose read of the sound number `failing` throws.
class FailingSource : public WaveDataSource {
public:
    using WaveDataSource::WaveDataSource;
    bool readSound(u8* to, u64 from, u64 end) override {
        if (++reads == failing) throw std::bad_alloc();
        return WaveDataSource::readSound(to, from, end);
    }
    int reads = 0, failing = 0;
};

// A data source on a clock of its own that its reads advance by a cost per MB, of the sound and of
// the peak file alike.
class ClockedSource : public WaveDataSource {
public:
    u64 clock() override { return now; }
    bool readSound(u8* to, u64 from, u64 end) override {
        now += (end - from) * costPerMB >> 20;
        return WaveDataSource::readSound(to, from, end);
    }
    bool readPeaks(const FrameAxisView& view, const std::vector<std::pair<u64, u64>>& stretches,
                   WaveViewData& buffer) override {
        const u64 block = handle->blockBytes(), record = handle->recordBytes();
        for (const auto& s : stretches) now += (s.second - s.first + block - 1) / block * record * costPerMB >> 20;
        return WaveDataSource::readPeaks(view, stretches, buffer);
    }
    u64 now = 0, costPerMB = 0;
};

// Opens the wide sound and waits until its view is read whole.
bool openWide(EditorPage& e) {
    const std::string path = e.dir.file("wide.ravo");
    if (!writeOwnSamples(wideSamples(), kTracks, 8000, encodingInt16, path) || !e.open(path)) return false;
    return pumpUntil([&] { return ready(e.page) && !e.page->pane->source->filling(); });
}
}  // namespace

TEST(EditorWideSound, TheWindowAnswersWhileTheViewFillsAndDrawsItWhole) {
    EditorPage e;
    const std::string path = e.dir.file("wide.ravo");
    ASSERT_TRUE(writeOwnSamples(wideSamples(), kTracks, 8000, encodingInt16, path));
    // Many slices for a sound small enough for a test.
    FillSliceBytes slices(512 * 1024);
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

// At the top, in the middle and at the end of the lanes, in each mode of a lane per track (every
// third track inactive), with the widest title far from the plot: the lanes near the plot have items,
// and the pane draws and lays out as it does with items for every lane.
TEST(EditorWideSound, LanesNearThePlotDrawAsEveryLane) {
    EditorPage e;
    ASSERT_TRUE(openWide(e));
    WavePane* pane = e.page->pane;
    SoundFormat& format = e.page->format;
    snprintf(format.tracks[150].info, sizeof format.tracks[150].info, "%s", "the widest of the titles");
    for (u32 t = 0; t < kTracks; t += 3) format.tracks[t].flags &= ~trackSelected;
    format.rebuildSelectionMask();
    const u32 flags = waveViewOptions.viewFlags;
    RECT client;
    GetClientRect(pane->hwnd, &client);
    for (u32 mode : {WaveTrackAll, WaveTrackShrink, WaveTrackActive}) {
        waveViewOptions.viewFlags = (flags & ~WaveTrackModeMask) | mode;
        for (double at : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(at));
            pane->recalculate(true);
            GScrollRange h = pane->horizontal, v = pane->vertical;
            v.setPosition((i64)(at * (double)v.total));
            pane->setScrollState(h, v);
            EXPECT_LT(pane->itemCount(), kTracks / 2);
            ASSERT_TRUE(fillAtOnce(pane));
            EXPECT_EQ(wrongColumns(pane), 0u);
            DibCanvas someLanes(client.right, client.bottom), allLanes(client.right, client.bottom);
            shot(pane, someLanes);

            const double height = pane->contentHeight;
            const i32 left = pane->horizontal.leadingInset;
            const i64 origin = pane->vertical.origin;
            pane->buildLaneItems(0, pane->laneCount);
            computeGraphLayout(*pane);
            EXPECT_EQ(pane->contentHeight, height);
            EXPECT_EQ(pane->horizontal.leadingInset, left);
            EXPECT_EQ(pane->vertical.origin, origin);
            pane->placeItems();
            ASSERT_TRUE(fillAtOnce(pane));
            // Every track is read, but for the inactive ones without a curve.
            EXPECT_EQ(pane->viewData.tracks.empty(), mode == WaveTrackAll);
            shot(pane, allLanes);
            EXPECT_TRUE(someLanes.samePixels(allLanes));
        }
    }
    waveViewOptions.viewFlags = flags;
}

// A slice that throws in the loop's idle turn ends the fill with what it read and is said in a box
// once; the loop goes on and the fill is not tried again for the same view.
TEST(EditorWideSound, ASliceThatThrowsEndsTheFillAndIsSaid) {
    EditorPage e;
    ASSERT_TRUE(e.open(e.make("-r 8000 -c 2 -b 16", "synth 2 sine 440 sine 660")));
    WavePane* pane = e.page->pane;
    ASSERT_TRUE(pumpUntil([&] { return ready(e.page) && !pane->source->filling(); }));
    e.takeBoxes();
    const PerformanceSettings saved = appSettings.Editor.Performance;
    appSettings.Editor.Performance.cache2Level = 0;
    {
        // A frame or column a slice: the attach reads the first ones, the loop's idle turns the rest;
        // the second of those throws.
        FillSliceBytes slices(1);
        FailingSource* failing = new FailingSource(pane);
        delete pane->source;
        pane->source = failing;
        pane->setSound(&e.page->store, e.page->dataStart, e.page->dataLength, &e.page->format);
        ASSERT_TRUE(failing->filling());
        failing->failing = failing->reads + 2;
        std::vector<std::string> boxes;
        ASSERT_TRUE(pumpUntil([&] {
            for (const std::string& box : e.takeBoxes()) boxes.push_back(box);
            return !boxes.empty() || failing->reads > failing->failing;
        }));
        EXPECT_EQ(boxes, std::vector<std::string>{guiText(GuiText::JobOutOfMemory)});
        EXPECT_EQ(failing->reads, failing->failing);
        EXPECT_FALSE(failing->filling());
        pumpUntil([] { return false; }, 200);
        EXPECT_EQ(failing->reads, failing->failing);
        EXPECT_TRUE(e.takeBoxes().empty());
    }
    appSettings.Editor.Performance = saved;
}

// However slow the reads, a slice ends once its time is spent: on a clock that every MB read of the
// sound or of the peak file advances by a fifth of the slice's time, no fill of any stage takes more
// than that time and one piece, and the view completes with the values of a fill at once.
TEST(EditorWideSound, ASliceEndsOnceItsTimeIsSpent) {
    TempDir dir;
    const std::string path = dir.file("wide.ravo");
    ASSERT_TRUE(writeOwnSamples(wideSamples(), kTracks, 8000, encodingInt16, path));
    SoundFormat format;
    SoundStore store;
    RecordingHandler handler;
    ASSERT_TRUE(openSoundFile(path.c_str(), &format, &store, &handler, nullptr));
    const u64 sliceTime = 50000, costPerMB = 10000;
    // The sound is 24 MB, its peaks (one a frame) 96 MB.
    struct Case {
        const char* name;
        bool cache;
        f64 scaleLimit, framesPerPixel;
        u32 columns, mode;
    } cases[] = {
        {"every frame", false, 0.001, 1.0, 20000, WaveReadMode::EveryFrame},
        {"folded", false, 0.0001, 64.0, 625, WaveReadMode::MinMax},
        {"one frame per column", false, 0.001, 64.0, 625, WaveReadMode::OnePerColumn},
        {"merged peaks", true, 0.001, 64.0, 625, WaveReadMode::MinMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewOptions options(c.cache, c.scaleLimit);
        FillSliceTime timed(sliceTime);
        WaveDataSource once;
        ClockedSource clocked;
        clocked.costPerMB = costPerMB;
        for (WaveDataSource* source : {&once, (WaveDataSource*)&clocked})
            source->setFormat(&store, encodingInt16, kTracks, store.dataOffset, store.length);
        FrameAxisView view = viewOf(0, c.framesPerPixel, c.columns);
        WaveViewData whole, sliced;
        if (c.cache) {
            // Every peak computed first (told to a handle of the test's): the fills merge them.
            SignalListener done;
            PeakHandle* watcher =
                WaveDataSource::sharedCache()->request(&store, store.dataOffset, store.length, kTracks, encodingInt16, &done);
            once.fill(view, whole);
            ASSERT_TRUE(done.wait());
            WaveDataSource::sharedCache()->release(watcher);
            whole.release();
        }
        {
            FillSliceBytes all(~0ull);
            once.fill(view, whole);
            ASSERT_FALSE(once.filling());
        }
        ASSERT_EQ(whole.readMode, c.mode);
        u64 longest = 0;
        for (u32 fills = 0; fills == 0 || (clocked.filling() && fills < 100000); ++fills) {
            const u64 before = clocked.now;
            clocked.fill(view, sliced);
            longest = std::max(longest, clocked.now - before);
        }
        EXPECT_FALSE(clocked.filling());
        EXPECT_LE(longest, sliceTime + costPerMB);
        ASSERT_EQ(sliced.count, whole.count);
        EXPECT_EQ(memcmp(sliced.values, whole.values, sizeof(float) * whole.count), 0);
    }
    finishPeakFileRemovals();
}
