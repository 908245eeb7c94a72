/*
 * Checks a WaveDataSource by filling views over sounds with known samples and comparing the buffer
 * with values worked out again from those samples. A test attaches a sound to the source, then
 * calls fill or fillWhole with a FrameAxisView, which leaves values, read mode and tracks in a
 * WaveViewData. The peak cache is shared between sources and follows the ViewOptions, so a test
 * that fills sets these up before its source. Where peaks are computed in the background, a gate,
 * a second handle or a notification to the fake pane gives the moment to compare. The last tests
 * edit the sound and look at the moved positions and the pending peak ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "core/gfile.h"
#include "editor/peak_file_remover.h"
#include "editor/peak_fold.h"
#include "editor/wave_data_source.h"
#include "gui/kernel/item_base.h"
#include "tests/editor/peak_fixture.h"
#include "tests/gui/gui_fixture.h"

namespace {
// A data source that counts the store reads it makes.
class CountingSource : public WaveDataSource {
public:
    using WaveDataSource::WaveDataSource;
    // The base class reaches the store through this virtual call, so counting here sees a fill's
    // reads without altering them.
    bool readSound(u8* to, u64 from, u64 end) override {
        ++reads;
        return WaveDataSource::readSound(to, from, end);
    }
    int reads = 0;
};

// The pane's side of notification 1000: counts it and fills again, as the pane reloads.
class FakePane : public GItemBase {
public:
    i32 commandState(u32 command) override { return command == kNewPeaksNotification ? CommandEnabled : CommandUnknown; }
    bool onCommand(u32 command, GStateQuery*) override {
        if (command != kNewPeaksNotification) return false;
        // Counted and filled in the same call, so once a test sees the new count, the pane's data
        // already holds the refilled values.
        ++notified;
        if (source) source->fill(view, data);
        return true;
    }
    // Left null, the notification is counted but answered by no fill;
    // NewPeaksAreNotifiedOnceUntilAFill depends on that.
    WaveDataSource* source = nullptr;
    FrameAxisView view;
    WaveViewData data;
    int notified = 0;
};

// The source gets the address of the sound's store, so the sound must outlive the source's reads;
// the tests declare it first.
void attach(WaveDataSource& source, SoxSound& s) {
    source.setFormat(&s.store, s.encoding, s.tracks, s.dataOffset, s.dataSize);
}

// Column c of the view in the min/max modes: the fold of its frames, or its first frame. Taken from
// peaks of F frames (framesPerPeak), a column folds the peaks that end inside it.
std::vector<float> expectedColumn(const SoxSound& s, const FrameAxisView& v, u32 c, u32 mode, u64 framesPerPeak) {
    // A column starts where the one before it ended, so neighbours neither overlap nor leave a
    // gap.
    u64 from = c == 0 ? (u64)v.firstFrame : (u64)v.columnEndFrame(c - 1);
    u64 to = std::min<u64>((u64)v.columnEndFrame(c), std::min<u64>((u64)v.endFrame, s.frames));
    if (mode == WaveReadMode::OnePerColumn) to = from + 1;
    if (framesPerPeak > 1) {
        // Both ends go down to whole peaks, so a peak counts for the column it ends in. With 1000
        // frames per peak, frames [8192, 16384) become [8000, 16000).
        from = from / framesPerPeak * framesPerPeak;
        // A column that reaches the end of the sound keeps its exact end, or the frames of a short
        // last peak would be dropped.
        if (to < s.frames) to = to / framesPerPeak * framesPerPeak;
    }
    return s.fold(from, to);
}

// Expects two values per track and column, the tracks of one column side by side, so it does not
// fit EveryFrame data. A wrong count ends this helper but not the test that called it.
void expectColumns(const SoxSound& s, const FrameAxisView& v, const WaveViewData& data, u32 mode,
                   u64 framesPerPeak = 1) {
    ASSERT_EQ(data.count, v.columnCount * s.tracks * 2);
    // Counts each mismatch but prints the first three, so a wholly wrong buffer does not flood the
    // log. Values are compared exactly, without a tolerance.
    u32 wrong = 0;
    for (u32 c = 0; c < v.columnCount; ++c) {
        std::vector<float> expected = expectedColumn(s, v, c, mode, framesPerPeak);
        for (u32 i = 0; i < s.tracks * 2; ++i)
            if (data.values[c * s.tracks * 2 + i] != expected[i] && ++wrong < 4)
                ADD_FAILURE() << "column " << c << " value " << i << ": " << data.values[c * s.tracks * 2 + i]
                              << " for " << expected[i];
    }
    EXPECT_EQ(wrong, 0u);
}
}  // namespace

// The cases sit on both sides of each limit. With one track, 1000 frames per pixel (0.001) still
// folds and 0.0009 does not; with 21 tracks the limit is 0.01 and with 201 it is 0.1, since more
// tracks mean more samples to read per column.
TEST(WaveDataSource, ReadModeFollowsZoomAndTrackCount) {
    struct Case {
        u32 tracks;
        f64 pixelsPerFrame;
        u32 mode;
    };
    const Case cases[] = {
        {1, 2.0, WaveReadMode::EveryFrame},        {1, 1.0, WaveReadMode::EveryFrame},
        {1, 0.5, WaveReadMode::MinMax},            {1, 0.001, WaveReadMode::MinMax},
        {1, 0.0009, WaveReadMode::OnePerColumn},   {21, 0.01, WaveReadMode::MinMax},
        {21, 0.0099, WaveReadMode::OnePerColumn},  {201, 0.1, WaveReadMode::MinMax},
        {201, 0.099, WaveReadMode::OnePerColumn},
    };
    // The cache is off because peaks change the answer: with it on, a view of 8192 frames per
    // column reports MinMax, as FarViewShowsOneFramePerColumnThenMergesThePeaks expects.
    ViewOptions options(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tracks) + " tracks at " + std::to_string(c.pixelsPerFrame));
        SoxSound s(c.tracks, 2, 3000);
        ASSERT_TRUE(s.ok);
        WaveDataSource source;
        attach(source, s);
        // viewOf takes frames per pixel, hence the inverse.
        FrameAxisView v = viewOf(100, 1.0 / c.pixelsPerFrame, 20);
        // At 0.0009 pixels per frame, 20 columns span about 22222 frames, far more than the
        // sound's 3000, so the view is cut to the sound.
        v.endFrame = std::min<f64>(v.endFrame, 3000.0);
        WaveViewData data;
        EXPECT_TRUE(source.fill(v, data));
        EXPECT_EQ(data.readMode, c.mode);
        // The fill also writes the mode into the view's flags, so the view passed in is changed.
        EXPECT_EQ(v.flags & WaveReadMode::Mask, c.mode);
        EXPECT_EQ(data.firstByte, s.dataOffset + 100 * s.frameBytes);
        // -1 stands for no peaks on order, as opposed to 0 for peaks just begun.
        EXPECT_EQ(source.loadProgress(), -1);
    }
}

TEST(WaveDataSource, DirectModesReadTheSamples) {
    ViewOptions options(false);
    for (u32 encoding : {2u, 3u, 4u, 5u}) {
        SCOPED_TRACE("encoding " + std::to_string(encoding));
        SoxSound s(3, encoding, 40000);
        ASSERT_TRUE(s.ok);
        WaveDataSource source;
        attach(source, s);
        WaveViewData data;

        FrameAxisView every = viewOf(1234, 0.5, 40);
        ASSERT_TRUE(source.fill(every, data));
        // 40 pixels at half a frame each are 20 frames, with one value per track.
        ASSERT_EQ(data.count, 20u * 3);
        for (u32 f = 0; f < 20; ++f)
            for (u32 t = 0; t < 3; ++t) EXPECT_EQ(data.values[f * 3 + t], (float)s.sample(1234 + f, t)) << f;

        FrameAxisView folded = viewOf(40000 - 64 * 90, 64.0, 100);  // ten columns past the end
        ASSERT_TRUE(source.fill(folded, data));
        EXPECT_EQ(data.readMode, WaveReadMode::MinMax);
        // 90 columns of 64 frames are 5760, so the view starts at frame 34240 and column 90 would
        // start at 40000, the end. The columns with samples are compared here; values 540 to 599,
        // those of the last ten columns, must be zero.
        FrameAxisView inside = folded;
        inside.columnCount = 90;
        WaveViewData head;
        // head borrows the buffer of data; its pointer is cleared after the comparison so that the
        // buffer keeps a single owner.
        head.values = data.values;
        head.count = inside.columnCount * 3 * 2;
        expectColumns(s, inside, head, WaveReadMode::MinMax);
        head.values = nullptr;
        for (u32 i = 90 * 6; i < data.count; ++i) EXPECT_EQ(data.values[i], 0.0f);

        FrameAxisView sparse = viewOf(7, 4096.0, 9);
        ASSERT_TRUE(source.fill(sparse, data));
        EXPECT_EQ(data.readMode, WaveReadMode::OnePerColumn);
        expectColumns(s, sparse, data, WaveReadMode::OnePerColumn);
    }
}

// A read that fails anywhere in the window leaves no buffer, in every mode, rather than zeros that
// draw as silence; the window is not read again until the sound changes, and is then read whole.
TEST(WaveDataSource, AFailedReadShowsNothingRatherThanSilence) {
    class FailingSource : public WaveDataSource {
    public:
        bool readSound(u8* to, u64 from, u64 end) override {
            // The real read comes first, so the buffer holds good samples even when failure is
            // reported. A source that ignored the result would show them and fail the test.
            const bool ok = WaveDataSource::readSound(to, from, end);
            return ok && !(failing && end > failFrom);
        }
        bool failing = true;
        u64 failFrom = 0;
    };
    ViewOptions options(false);
    SoxSound s(2, 2, 40000);
    ASSERT_TRUE(s.ok);
    const struct {
        const char* what;
        FrameAxisView view;
        u32 mode;
    } cases[] = {
        {"every frame", viewOf(1000, 0.5, 40), WaveReadMode::EveryFrame},
        {"folded", viewOf(0, 64.0, 100), WaveReadMode::MinMax},
        {"one per column", viewOf(7, 4096.0, 9), WaveReadMode::OnePerColumn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FailingSource source;
        attach(source, s);
        // Only the window's last quarter fails.
        const u64 first = (u64)c.view.firstFrame, end = (u64)c.view.endFrame;
        // For the folded view, frames 0 to 6400, this is the byte of frame 4800: reads ending
        // there or earlier succeed, so the failure comes after good data has been gathered.
        source.failFrom = s.dataOffset + (first + (end - first) * 3 / 4) * s.frameBytes;
        // A copy, because a fill writes to the view and the cases are const.
        FrameAxisView v = c.view;
        WaveViewData data;
        source.fillWhole(v, data);
        EXPECT_EQ(nullptr, data.values);
        EXPECT_FALSE(source.filling());
        EXPECT_FALSE(source.tempFolderFailed());  // the sound's own file, not the work folder's
        // Not read again for nothing: only once the sound changed.
        source.failing = false;
        EXPECT_FALSE(source.fill(v, data));
        EXPECT_EQ(nullptr, data.values);
        source.invalidateAll();
        source.fillWhole(v, data);
        ASSERT_NE(nullptr, data.values);
        EXPECT_EQ(c.mode, data.readMode);
        // EveryFrame holds one value per track, which expectColumns cannot compare.
        if (c.mode != WaveReadMode::EveryFrame) expectColumns(s, v, data, c.mode);
    }
}

// Two sources read the same window, one with every track and one with a selection, and each picked
// slot must equal the same track in the full buffer. The selection is then changed in place, to
// see what is kept while the rest is still being read.
TEST(WaveDataSource, PickedTracksReadAsEveryTrackAndKeepTheirValuesWhenOthersArePicked) {
    TestApplication app;
    struct Case {
        const char* name;
        bool cache;
        u64 first;
        f64 framesPerPixel;
        u32 columns, mode;
    };
    const Case cases[] = {
        {"every frame", false, 1234, 0.5, 40, WaveReadMode::EveryFrame},
        {"folded", false, 100, 64.0, 50, WaveReadMode::MinMax},
        {"one frame per column", false, 7, 4096.0, 9, WaveReadMode::OnePerColumn},
        {"merged peaks", true, 0, 4096.0, 9, WaveReadMode::MinMax},
    };
    const u32 tracks = 5;
    SoxSound s(tracks, 2, 40000);
    ASSERT_TRUE(s.ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewOptions options(c.cache);
        WaveDataSource every, picked;
        attach(every, s);
        attach(picked, s);
        FrameAxisView v = viewOf(c.first, c.framesPerPixel, c.columns);
        WaveViewData all, some;
        every.fillWhole(v, all);
        if (c.cache) {
            // The peaks computed first: the fills merge them. The worker may have ended before this
            // handle came, and then tells it nothing.
            SignalListener done;
            // A second handle on the same range tells when the peaks are done. It is released
            // before its listener goes out of scope.
            PeakHandle* watcher = WaveDataSource::sharedCache()->request(&s.store, s.dataOffset, s.dataSize, tracks, 2, &done);
            ASSERT_TRUE(watcher->isComplete() || done.wait());
            WaveDataSource::sharedCache()->release(watcher);
            // The first fill came before the peaks were known to be complete, so its buffer is
            // dropped and the window filled again from them.
            all.release();
            every.fillWhole(v, all);
        }
        ASSERT_EQ(all.readMode, c.mode);
        const u32 width = c.mode == WaveReadMode::EveryFrame ? 1 : 2;
        // Frames or columns, depending on the mode: 20 frames of 5 tracks give 100 values and 20
        // units, 50 folded columns give 500 values and 50 units.
        const u32 units = all.count / (tracks * width);
        // Unit u (frame or column) of a track as every track's fill read it.
        auto value = [&](u32 u, u32 track, u32 i) { return all.values[(u * tracks + track) * width + i]; };
        // Slot k of the buffer holds track picks[k]. With picks 1, 3 and 4, track 3 of unit u is
        // at (u * 3 + 1) * width here and at (u * 5 + 3) * width in the full buffer.
        auto expectPicked = [&](const std::vector<u32>& picks, u32 fromUnit) {
            ASSERT_EQ(some.tracks, picks);
            ASSERT_EQ(some.count, units * (u32)picks.size() * width);
            u32 wrong = 0;
            for (u32 u = fromUnit; u < units; ++u)
                for (u32 k = 0; k < picks.size(); ++k)
                    for (u32 i = 0; i < width; ++i)
                        wrong += some.values[(u * picks.size() + k) * width + i] != value(u, picks[k], i);
            EXPECT_EQ(wrong, 0u);
        };
        v.tracks = {1, 3, 4};
        picked.fillWhole(v, some);
        expectPicked({1, 3, 4}, 0);
        // A slot is the place among the picked tracks, not the track number; a track that was not
        // picked gives -1.
        EXPECT_EQ(some.slotOf(3), 1);
        EXPECT_EQ(some.slotOf(2), -1);

        // Other tracks for the same window: one small slice reads the start of it; further on, the
        // kept track shows what it held and the new one nothing yet.
        {
            // The tiny slice makes fill stop early, so the half-read state can be looked at.
            FillSliceBytes slice(1);
            v.tracks = {0, 3};
            EXPECT_TRUE(picked.fill(v, some));
            EXPECT_TRUE(picked.filling());
        }
        // The last unit is the farthest from what the slice has read. Track 3 has moved from slot
        // 1 of three to slot 1 of two, so its old values must be copied to new places, while track
        // 0 in slot 0 is still zero.
        const u32 last = units - 1;
        for (u32 i = 0; i < width; ++i) {
            EXPECT_EQ(some.values[(last * 2 + 1) * width + i], value(last, 3, i));
            EXPECT_EQ(some.values[(last * 2 + 0) * width + i], 0.0f);
        }
        picked.fillWhole(v, some);
        expectPicked({0, 3}, 0);
        // Every track asked for reads as every track.
        v.tracks = {0, 1, 2, 3, 4};
        picked.fillWhole(v, some);
        // An empty list means every track, so naming all five must give the same form and the same
        // bytes as naming none.
        EXPECT_TRUE(some.tracks.empty());
        ASSERT_EQ(some.count, all.count);
        EXPECT_EQ(0, memcmp(some.values, all.values, sizeof(float) * all.count));
    }
}

TEST(WaveDataSource, AnUnchangedFillReadsNothing) {
    ViewOptions options(false);
    SoxSound s(2, 2, 20000);
    ASSERT_TRUE(s.ok);
    CountingSource source;
    attach(source, s);
    WaveViewData data;
    FrameAxisView v = viewOf(0, 16.0, 50);
    EXPECT_TRUE(source.fill(v, data));
    EXPECT_GT(source.reads, 0);
    struct Step {
        const char* name;
        std::function<void()> change;
        // Stands both for the result of fill and for whether the store was read.
        bool reads;
    };
    // The steps run in order on one source, each starting from the state the last one left. The
    // window is frames 32 to 432 by the time frame 0 is invalidated and the last 100 frames are
    // cut off; both lie outside it and still cause a new read.
    const Step steps[] = {
        {"nothing changed", [] {}, false},
        {"scrolled", [&] { v = viewOf(32, 16.0, 50); }, true},
        {"still", [] {}, false},
        {"zoomed", [&] { v = viewOf(32, 8.0, 50); }, true},
        {"a range invalidated", [&] { source.invalidate(s.dataOffset, s.dataOffset + 4); }, true},
        {"the length set", [&] { source.setLength(s.dataSize - 400); }, true},
        {"still again", [] {}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Reset after the change, so that reads made by the change itself are not taken for the
        // fill's.
        source.reads = 0;
        EXPECT_EQ(source.fill(v, data), step.reads);
        EXPECT_EQ(source.reads > 0, step.reads);
    }
}

TEST(WaveDataSource, CacheSwitchReleasesAndRequests) {
    ViewOptions options(true);
    SoxSound s(2, 2, 20000);
    ASSERT_TRUE(s.ok);
    {
        WaveDataSource source;
        EXPECT_EQ(WaveDataSource::liveCount(), 1u);
        ASSERT_NE(WaveDataSource::sharedCache(), nullptr);
        attach(source, s);
        WaveViewData data;
        // At one frame per column the view needs no peaks, yet the fill requests them.
        FrameAxisView v = viewOf(0, 1.0, 50);
        source.fill(v, data);
        ASSERT_NE(source.handle, nullptr);
        ASSERT_NE(source.handle->entry, nullptr);
        // Copied now, since the handle is gone after the switch.
        std::string peakFile = source.handle->entry->cacheFile.name;
        EXPECT_TRUE(pathExists(peakFile.c_str()));
        options.cache(false);
        // The switch takes effect at the next fill, which gives up the handle.
        source.fill(v, data);
        EXPECT_EQ(source.handle, nullptr);
        // The peak file is removed apart from the fill, so the removal is waited for before
        // looking.
        finishPeakFileRemovals();
        EXPECT_FALSE(pathExists(peakFile.c_str()));
        EXPECT_EQ(source.loadProgress(), -1);
        options.cache(true);
        source.fill(v, data);
        EXPECT_NE(source.handle, nullptr);
        // The worker may be at any point by now; what matters is that the progress is no longer
        // -1.
        EXPECT_GE(source.loadProgress(), 0);
    }
    // The cache lives as long as some source does, which is why the source above has its own
    // block.
    EXPECT_EQ(WaveDataSource::liveCount(), 0u);
    EXPECT_EQ(WaveDataSource::sharedCache(), nullptr);
}

TEST(WaveDataSource, FarViewShowsOneFramePerColumnThenMergesThePeaks) {
    TestApplication app;
    ViewOptions options(true);
    SoxSound s(2, 2, 3000000);  // two steps
    ASSERT_TRUE(s.ok);
    FakePane pane;
    WaveDataSource source(&pane);
    pane.source = &source;
    attach(source, s);
    StepGate gate;
    // Closed before the first fill, or a step could finish before the test sees the view without
    // peaks.
    gate.close();
    FrameAxisView distant = viewOf(0, 8192.0, 366);
    distant.endFrame = 3000000.0;
    // The pane fills this same object when notified, so the checks below see its result.
    WaveViewData& data = pane.data;
    pane.view = distant;
    ASSERT_TRUE(source.fill(pane.view, data));  // requests the peaks; the first step is held
    ASSERT_TRUE(gate.waitEntered());
    // The mode is already MinMax although each column holds a single frame for now, its value
    // standing as both minimum and maximum.
    EXPECT_EQ(data.readMode, WaveReadMode::MinMax);
    expectColumns(s, distant, data, WaveReadMode::OnePerColumn);
    EXPECT_EQ(pane.notified, 0);

    // One step's peaks arrive with one notification, and the pane's fill merges them; the columns of
    // the other step, still held, show single frames. (The steps run side by side: either may pass.)
    gate.passOne();
    ASSERT_TRUE(pumpUntil([&] { return pane.notified == 1; }));
    // A step covers 8000000 bytes, at 4 bytes per frame 2000000 frames, so the sound has one full
    // step and one of 1000000 frames.
    const u64 stepFrames = 8000000 / 4;
    // Columns that end inside the first step. With ends at multiples of 8192 that is 244, ending
    // at 1998848; column 244 runs to 2007040 and draws on both steps, so the checks skip it.
    u32 inStep = 0;
    while (distant.columnEndFrame(inStep) <= (i64)stepFrames) ++inStep;
    // Columns [from, to) that differ from the fold of their peaks (framesPerPeak 1000) or from their
    // single frames (1).
    auto wrong = [&](u32 from, u32 to, u32 mode, u64 framesPerPeak) {
        u32 n = 0;
        for (u32 c = from; c < to; ++c) {
            std::vector<float> want = expectedColumn(s, distant, c, mode, framesPerPeak);
            for (u32 i = 0; i < 4; ++i) n += data.values[c * 4 + i] != want[i];
        }
        return n;
    };
    const u32 count = distant.columnCount;
    // The data tells which step was let through: if the first step's columns match their peaks, it
    // was the first.
    const bool firstPassed = wrong(0, inStep, WaveReadMode::MinMax, 1000) == 0;
    if (firstPassed) {
        EXPECT_EQ(0u, wrong(inStep + 1, count, WaveReadMode::OnePerColumn, 1));
    } else {
        EXPECT_EQ(0u, wrong(0, inStep, WaveReadMode::OnePerColumn, 1));
        EXPECT_EQ(0u, wrong(inStep + 1, count, WaveReadMode::MinMax, 1000));
    }

    gate.open();
    ASSERT_TRUE(pumpUntil([&] { return pane.notified == 2; }));
    EXPECT_EQ(source.loadProgress(), 100);
    // The second notification has already made the pane fill, so nothing new is left to take.
    EXPECT_FALSE(source.fill(pane.view, data));
    // Everything computed: every column is the fold of its peaks.
    expectColumns(s, distant, data, WaveReadMode::MinMax, 1000);
}

TEST(WaveDataSource, NewPeaksAreNotifiedOnceUntilAFill) {
    TestApplication app;
    ViewOptions options(true);
    // 24400000 bytes: three full steps of 8000000 and a short one.
    SoxSound s(2, 2, 6100000);  // four steps
    ASSERT_TRUE(s.ok);
    FakePane pane;
    WaveDataSource source(&pane);
    attach(source, s);  // the pane does not fill on notification here
    WaveViewData data;
    FrameAxisView distant = viewOf(0, 65536.0, 94);
    source.fill(distant, data);
    SignalListener done;
    {
        // Wait for the end through a second listener on the same entry (unless it came first).
        FileCache* cache = WaveDataSource::sharedCache();
        PeakHandle* watcher = cache->request(&s.store, s.dataOffset, s.dataSize, 2, 2, &done);
        ASSERT_TRUE(watcher->isComplete() || done.wait());
        cache->release(watcher);
    }
    ASSERT_TRUE(pumpUntil([&] { return pane.notified > 0; }));
    // The condition is never true, so this pumps for the whole time and gives a surplus
    // notification the chance to arrive.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(pane.notified, 1);
    EXPECT_TRUE(source.fill(distant, data));  // takes the news
    EXPECT_FALSE(source.fill(distant, data));
    expectColumns(s, distant, data, WaveReadMode::MinMax, 1000);
}

// Each case replaces oldFrames at frame by newFrames and checks what becomes of selections,
// bookmarks and the play start. When the sound shrinks, the cut is the tail of the old range: 150
// frames at 1000 replaced by 50 lose those after 1050 up to 1150.
TEST(WaveDataSource, EditsMoveSavedPositions) {
    struct Case {
        const char* name;
        u64 frame, oldFrames, newFrames;
        std::vector<SavedSelection> before, after;
        // removed lists the bookmarks lost in the cut, at their positions before the edit.
        std::vector<u32> bookmarks, bookmarksAfter, removed;
        u32 playStart, playStartAfter;
    };
    // Positions past the cut shift by the difference and those inside it go to its start: {1060,
    // 1160} becomes {1050, 1060}. A selection wholly inside becomes {0, 0}. At an insertion point
    // a selection's start moves but a bookmark stays: 1000 becomes 1100 for the one and remains
    // 1000 for the other.
    const Case cases[] = {
        {"longer",
         1000, 0, 100,
         {{1000, 1200}, {500, 1500}, {200, 300}},
         {{1100, 1300}, {500, 1600}, {200, 300}},
         {999, 1000, 1001},
         {999, 1000, 1101},
         {},
         1500, 1600},
        {"shorter: inside, straddling, after",
         1000, 100, 0,
         {{1010, 1090}, {900, 1050}, {1200, 1300}},
         {{0, 0}, {900, 1000}, {1100, 1200}},
         {1000, 1050, 1100, 1101},
         {1000, 1001},
         {1050, 1100},
         1100, 1000},
        {"shorter: from inside to beyond, and before",
         1000, 100, 0,
         {{1050, 1200}, {100, 200}, {1000, 1100}},
         {{1000, 1100}, {100, 200}, {1000, 1000}},
         {},
         {},
         {},
         2000, 1900},
        {"replaced by less",
         1000, 150, 50,  // frames (1050, 1150] go
         {{1060, 1160}, {1000, 1040}, {0, 0}},
         {{1050, 1060}, {1000, 1040}, {0, 0}},
         {1050, 1150, 1151},
         {1050, 1051},
         {1150},
         1120, 1050},
        {"equal lengths",
         1000, 100, 100,
         {{1010, 1090}, {900, 1050}, {1200, 1300}},
         {{1010, 1090}, {900, 1050}, {1200, 1300}},
         {1050},
         {1050},
         {},
         1050, 1050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveDataSource source;
        SoundStore store;
        // Edits are given in bytes of the store, positions in frames of the sound. The nonzero
        // start shows that it is subtracted: frame 1000 is byte 4044.
        const u64 start = 44, fb = 4;
        source.setFormat(&store, 2, 2, start, 100000 * fb);
        WavePositions positions;
        for (u32 i = 0; i < 3; ++i) positions.saved[i] = c.before[i];
        for (u32 b : c.bookmarks) addBookmark(positions.bookmarks, b);
        positions.playStart = c.playStart;
        BookmarkList removed;
        source.adjustPositionsForEdit(positions, start + c.frame * fb, c.oldFrames * fb, c.newFrames * fb, removed);
        for (u32 i = 0; i < 3; ++i) {
            EXPECT_EQ(positions.saved[i].start, c.after[i].start) << i;
            EXPECT_EQ(positions.saved[i].end, c.after[i].end) << i;
        }
        EXPECT_EQ(std::vector<u32>(positions.bookmarks.data, positions.bookmarks.data + positions.bookmarks.count),
                  c.bookmarksAfter);
        EXPECT_EQ(std::vector<u32>(removed.data, removed.data + removed.count), c.removed);
        EXPECT_EQ(positions.playStart, c.playStartAfter);
        // Added before subtracting, as the counts are unsigned. Removing 100 frames leaves 99900,
        // or 399600 bytes.
        EXPECT_EQ(source.dataLength, (100000 + c.newFrames - c.oldFrames) * fb);
    }
}

TEST(WaveDataSource, EditsInvalidateTheCache) {
    ViewOptions options(true);
    SoxSound s(2, 2, 20000);  // 20 peaks of 4000 bytes
    ASSERT_TRUE(s.ok);
    WaveDataSource source;
    attach(source, s);
    WaveViewData data;
    FrameAxisView v = viewOf(0, 1.0, 10);
    source.fill(v, data);
    ASSERT_NE(source.handle, nullptr);
    SignalListener done;
    PeakHandle* watcher = WaveDataSource::sharedCache()->request(&s.store, s.dataOffset, s.dataSize, 2, 2, &done);
    // The peaks must be finished first, or ranges still waiting from the request would mix with
    // those the edits add.
    ASSERT_TRUE(watcher->isComplete() || done.wait());  // unless it ended before this handle came
    PeakEntry* e = source.handle->entry;
    // Lists the pending ranges in frames from the entry's start, at 4 bytes per frame.
    auto pending = [&] {
        std::string text;
        for (PendingRange* r = e->pendingHead; r; r = r->next)
            text += "[" + std::to_string((r->start - e->start) / 4) + "," + std::to_string((r->end - e->start) / 4) + ")";
        return text;
    };
    WavePositions positions;
    BookmarkList removed;
    // Paused so that the worker cannot take the ranges before they are read here.
    source.pauseCache();
    // Frames 5100 to 5300 are replaced by as many, so nothing after them moves and the one peak of
    // 1000 frames around them is enough.
    source.adjustPositionsForEdit(positions, s.dataOffset + 5100 * 4, 200 * 4, 200 * 4, removed);
    EXPECT_EQ(pending(), "[5000,6000)");  // only the replaced range, in whole peaks
    // Emptied so that the next check sees what the second edit adds by itself.
    e->clearPending();
    // Removing 200 frames moves everything behind them, so each later peak is out of date. The
    // start goes down to a whole peak, while the end is the sound's new end, 19800, inside the
    // last peak.
    source.adjustPositionsForEdit(positions, s.dataOffset + 5100 * 4, 200 * 4, 0, removed);
    EXPECT_EQ(pending(), "[5000,19800)");  // from the edit to the new end
    EXPECT_EQ(e->end, s.dataOffset + 19800 * 4);
    source.resumeCache();
    WaveDataSource::sharedCache()->release(watcher);
}
