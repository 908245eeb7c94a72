// The wave pane's model: the sound, selection, cursor, bookmarks, suspension and saved state.
#include "editor/wave_pane.h"

#include <algorithm>
#include <cmath>

#include "core/bag.h"
#include "core/exceptions.h"
#include "gui/input/system_input.h"
#include "gui/input/mouse_capture.h"
#include "gui/layout/layout_cell.h"
#include "gui/menus/command_range.h"
#include "gui/menus/pane_color_group.h"
#include "gui/paint/saved_dc.h"
#include "mm/sound_format.h"

namespace {
const u32 kSuspensionTick = 1000;
const u64 kU32Max = 0xFFFFFFFFull;

// Bookmarks and saved selections hold 32-bit frames. A larger frame stops at the top value instead
// of wrapping: 0x100000005 becomes 0xFFFFFFFF, not 5.
u32 clampU32(u64 v) { return (u32)std::min(v, kU32Max); }
}  // namespace

WavePane::WavePane(GWindow* owner) : GGraph(owner) {
    source = new WaveDataSource(this);
    tracker = new GMouseCapture(this);
    overlay = new GDragTracker(this, new GOverlayForwarder(this));
    ensurePaneColors(paneColorGroup(0));
    drawStyle |= DrawOffscreen;
    border = 0;
}

WavePane::~WavePane() {
    delete[] lanes;
    destroyNative();
    dropRetiredItems();
    delete fillTurns;
}

bool WavePane::create(u32 style, u32 exStyle) {
    if (!GGraph::create(style, exStyle)) return false;
    recalculate(true);
    return true;
}

// The source goes with the window, not with the pane, so later code tests `source` for null before
// using it. `fillTurns` is nulled because the destructor deletes it too.
void WavePane::onDestroy() {
    removeTimer(&suspensionTimer);
    delete fillTurns;
    fillTurns = nullptr;
    delete source;
    source = nullptr;
    GGraph::onDestroy();
}

// Answers 0, which is black, when there is no range or the id lies outside it. The mask keeps the
// three colour bytes of a COLORREF.
COLORREF WavePane::colour(u32 id) {
    PaneColorGroup* group = paneColorGroup(0);
    CommandRange* range = group ? group->range() : nullptr;
    if (!range || !range->contains((i32)id)) return 0;
    return range->valueOf((i32)id) & 0xFFFFFF;
}

// The notification lives on this stack frame, so a receiver must copy what it wants to keep. The
// notice travels as an integer and may be null.
void WavePane::notifyOwner(u32 code, WavePaneNotice* notice) {
    GControlNotification n;
    n.source = this;
    n.code = code;
    n.value = (intptr_t)notice;
    notifyUp(this, &n);
}

void WavePane::setSound(SoundStore* soundStore, u64 start, u64 length, SoundFormat* soundFormat) {
    RedrawLockScope lock(this);
    // A compressed sound has no tracks: it is shown as raw bytes all the same.
    bool attach = soundFormat && soundFormat->defined;
    format = attach ? soundFormat : nullptr;
    store = soundStore;
    clearToolPoints();
    rangeStart = rangeEnd = ~0ull;
    // The source lets go of the old sound before setFormat below can give it the new one.
    if (source) source->close();
    arrayFree(positions.bookmarks);
    for (SavedSelection& s : positions.saved) s = SavedSelection{};
    positions.playStart = 0;
    dataStart = start;
    dataLength = length;
    viewData.release();
    hadFill = false;
    if (attach) {
        u32 encoding = format->encoding;
        // The range test relies on the sample encodings being numbered without a gap from
        // encodingInt16 to encodingDouble. Every other encoding is shown as raw bytes.
        dataKind = encoding >= encodingInt16 && encoding <= encodingDouble ? WaveSamples : WaveRawBytes;
        levelScale = format->levelScale() > 0 ? format->levelScale() : 1.0;
        if (dataKind == WaveSamples) {
            u32 frameBytes = source ? source->setFormat(store, encoding, format->trackCount(), start, length) : 0;
            // Without a source, or with no answer from it, the format's own frame size serves. It
            // is at least 1, so the division below cannot be by zero. A partial frame at the end
            // is not counted: 1003 bytes at 4 per frame give 250 frames.
            if (!frameBytes) frameBytes = std::max<u32>(format->bytesPerFrame, 1);
            frameCount = length / frameBytes;
            minScaleY = 0.0005;
            normalScaleY = 0.005;
            maxScaleY = 5.0;
        } else {
            // Raw bytes count as one frame each, and equal limits leave their vertical scale no
            // room to change.
            frameCount = length;
            minScaleY = normalScaleY = maxScaleY = 1.0;
        }
        minScaleX = 1e-20;
        maxScaleX = 20.0;
    } else {
        dataKind = WaveNoSound;
        frameCount = 0;
        minScaleX = maxScaleX = normalScaleX = 1.0;
        minScaleY = maxScaleY = normalScaleY = 1.0;
    }
    cursor = std::min(cursor, frameCount);
    // The end is clamped before the start, which keeps start <= end <= frameCount. With 500
    // frames, 100..900 becomes 100..500 and 600..900 becomes the empty 500..500.
    selEnd = std::min(selEnd, frameCount);
    selStart = std::min(selStart, selEnd);
    recalculate(false);
    scaleX = normalScaleX;
    scaleY = normalScaleY;
    // The whole sound across the plot at first.
    const double fitX = widthFit();
    if (fitX > 0) normalScaleX = fitX;
    scaleX = normalScaleX;
    // Taken before fitLanes replaces the normal scale. saveState and restoreState measure the
    // vertical zoom against this figure, so a saved zoom does not depend on the height of the
    // window.
    initialScaleY = normalScaleY;
    invalidateLayout();
    fitLanes();
    // Without a size yet the pane is fitted at its first one.
    fitPending = hasSound() && !hasClientSize();
    keepView = false;
    if (hwnd) invalidate();
}

bool WavePane::hasClientSize() const {
    RECT client;
    return hwnd && GetClientRect(hwnd, &client) && client.right > 0 && client.bottom > 0;
}

// Pixels per frame that spread the whole sound over the plot, or 0 when there is nothing to fit.
// The layout is computed first because the insets come from it. With 1000 pixels of room, 100000
// frames give 0.01, while 10 frames would give 100 and are held to maxScaleX, 20.
double WavePane::widthFit() {
    if (dataKind == WaveNoSound || !frameCount || !hwnd) return 0;
    computeGraphLayout(*this);
    RECT client;
    GetClientRect(hwnd, &client);
    const double room = client.right - horizontal.leadingInset - horizontal.trailingInset;
    return room > 0 ? std::max(std::min(room / (double)frameCount, maxScaleX), minScaleX) : 0;
}

// The vertical scale at which the open lanes fill the height, or 0 when none is open or no room is
// left. With no insets or border, a height of 402 and two open lanes with titles of 20 leave 402 -
// 40 - 2 = 360 pixels, shared by two spans.
double WavePane::laneFit() const {
    if (dataKind != WaveSamples || !hwnd || laneCount <= 0) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    // Every lane has its title strip above it; folded lanes have nothing else.
    double pixels = 0, factors = 0;
    for (i32 i = 0; i < laneCount; ++i) {
        pixels += titleHeight;
        if (!lanes[i].folded) factors += kWaveLaneSpan;
    }
    const double room = client.bottom - vertical.leadingInset - vertical.trailingInset - 2.0 * border - pixels - 2;
    if (room <= 0 || factors <= 0) return 0;
    return std::max(std::min(room / factors, maxScaleY), minScaleY);
}

void WavePane::fitLanes() {
    if (dataKind != WaveSamples) return;
    const double fit = laneFit();
    if (fit <= 0) return;
    scaleY = normalScaleY = fit;
    invalidateLayout();
}

bool WavePane::onSize(i32 width, i32 height) {
    // The normal scales fill the plot at every size. At them the lanes and the sound keep filling
    // it; a pane given its sound before its size, as a restored tab is, is fitted at its first size
    // unless it restored its view.
    const bool fittedY = fitPending ? !keepView : scaleY == normalScaleY;
    const bool fittedX = fitPending ? !keepView : scaleX == normalScaleX;
    // Both fitted flags must be taken before the normal scales change below. Afterwards a pane at
    // its normal zoom could not be told from one zoomed by hand.
    GGraph::onSize(width, height);
    const double fitX = widthFit(), fitY = laneFit();
    // The zoom figures are against the normal scales: a change of either is told.
    bool changed = (fitX > 0 && fitX != normalScaleX) || (fitY > 0 && fitY != normalScaleY);
    if (fitX > 0) normalScaleX = fitX;
    if (fitY > 0) normalScaleY = fitY;
    // A size event with an empty client area leaves the fit pending for the next one.
    if (hasClientSize()) fitPending = false;
    if ((fittedX && scaleX != normalScaleX) || (fittedY && scaleY != normalScaleY)) {
        // Only an axis that stood at its normal scale follows it. If the normal scale goes from
        // 0.01 to 0.02, a pane at 0.01 moves to 0.02, and one zoomed to 0.5 stays there.
        if (fittedX) scaleX = normalScaleX;
        if (fittedY) scaleY = normalScaleY;
        invalidateLayout();
        changed = true;
    }
    if (changed) markDirty(GraphViewChanged);
    return false;
}

void WavePane::setLength(u64 length) {
    if (!hasSound()) return;
    RedrawLockScope lock(this);
    clearToolPoints();
    dataLength = length;
    u32 frameBytes = dataKind == WaveSamples ? std::max<u32>(source ? source->frameBytes : format->bytesPerFrame, 1) : 1;
    frameCount = length / frameBytes;
    recalculate(true);
    cursor = std::min(cursor, frameCount);
    selEnd = std::min(selEnd, frameCount);
    selStart = std::min(selStart, selEnd);
    u32 limit = clampU32(frameCount);
    for (SavedSelection& s : positions.saved) {
        s.end = std::min(s.end, limit);
        s.start = std::min(s.start, s.end);
    }
    // The list is ascending, as the binary searches below also need, so marks past the new end sit
    // at its tail. A mark exactly at frameCount stays.
    BookmarkList& marks = positions.bookmarks;
    while (marks.count && marks[marks.count - 1] > frameCount) --marks.count;
    invalidate();
}

// Takes the ends in either order and limits both to the sound. An unchanged range returns early,
// without a repaint or a notice.
void WavePane::setSelection(u64 a, u64 b) {
    a = std::min(a, frameCount);
    b = std::min(b, frameCount);
    if (a > b) std::swap(a, b);
    if (a == selStart && b == selEnd) return;
    selStart = a;
    selEnd = b;
    if (hwnd) invalidate();
    // Under a redraw lock the owner is not told from here, but `selectionChanged` is set either
    // way.
    if (!redrawLock) notifyOwner(WavePaneChanged, nullptr);
    selectionChanged = true;
}

// XOR drawing makes a second call at the same frame erase the line. setCursor depends on this, so
// whatever decides if the line is drawn must not change between its two calls.
void WavePane::drawCursorLine(GSavedDC& dc) {
    if (!hwnd || !hasSound() || drawMode == WaveRangeTool || suspension == 2) return;
    if (noticeShown()) return;
    background = colour(WaveColorBackground);
    currentItem = 0;
    drawXorLine(dc, colour(WaveColorMarker), (double)cursor);
}

void WavePane::setCursor(u64 frame) {
    if (!hasSound() || frame == cursor) return;
    frame = std::min(frame, frameCount);
    // Compared again after clamping: with the cursor already at the end, a frame beyond it is no
    // move and sends no notice.
    if (frame == cursor) return;
    if (hwnd && IsWindowVisible(hwnd)) {
        GSavedDC dc(hwnd);
        // The first call erases the line at the old frame and the second draws it at the new one,
        // so the assignment has to stand between them.
        drawCursorLine(dc);
        cursor = frame;
        drawCursorLine(dc);
    } else {
        cursor = frame;
    }
    if (redrawLock) {
        // Moves made under the lock are folded into one notice, which sendPendingCursor sends
        // later.
        pendingCursor = true;
        flags |= WindowRelayoutPending;
    } else {
        notifyOwner(WavePaneCursorMoved, nullptr);
    }
}

void WavePane::sendPendingCursor() {
    if (!pendingCursor) return;
    // Cleared before the notice goes out, so that a move the owner makes in answer, under a lock,
    // can set it again without being lost.
    pendingCursor = false;
    notifyOwner(WavePaneCursorMoved, nullptr);
}

void WavePane::showCursorAt(u64 frame) {
    // setCursor may notify the owner, which may call back here. The flag ends that recursion.
    if (showingCursor) return;
    showingCursor = true;
    setCursor(frame);
    i64 x = pixelOfFrame(cursor);
    RECT plot = plotAreaRect(*this);
    if (x < plot.left || x >= plot.right) {
        GScrollRange h = horizontal, v = vertical;
        // Asks for the origin that puts the cursor at the left edge of the plot. With the plot
        // starting at 50 and the cursor at 850, the origin moves by 800.
        h.setPosition(h.origin + (x - plot.left));
        setScrollState(h, v);
        invalidate();
    }
    showingCursor = false;
}

void WavePane::showRange(u64 from, u64 to) {
    currentItem = 0;
    scrollToRange((double)from, (double)to);
}

// The outputs are written only when the answer is true. Low and high both start as the value
// laneAt gives for the mouse's height, and become the column's minimum and maximum where the
// buffer holds such pairs.
bool WavePane::valueAtMouse(u64* frame, f64* low, f64* high) {
    if (dataKind != WaveSamples || !viewData.values || !hwnd) return false;
    POINT p;
    systemInput.cursorPos(&p);
    ScreenToClient(hwnd, &p);
    f64 value;
    i32 lane = laneAt(p.y, &value);
    if (lane < 0 || !lanes[lane].plotted || !insidePlotX(p.x)) return false;
    *frame = frameAtX(p.x);
    *low = *high = value;
    const float* pair = viewData.readMode == WaveReadMode::EveryFrame
                            ? nullptr
                            : viewData.pairAt(p.x - frameView.firstColumn, (u32)lanes[lane].track, format->trackCount());
    if (pair) {
        *low = pair[0];
        *high = pair[1];
    }
    return true;
}

// Appends to `out` without emptying it. The lower bound is left out and the upper one taken, so
// adjoining ranges never report a mark twice: of 10, 20 and 30, the range 10 to 30 gives 20 and
// 30.
void WavePane::bookmarksInRange(u64 from, u64 to, BookmarkList& out) const {
    const BookmarkList& marks = positions.bookmarks;
    for (u32 i = 0; i < marks.count; ++i)
        if (marks[i] > from && marks[i] <= to) *out.append(1) = marks[i];
}

void WavePane::addBookmarks(const u32* frames, u32 count) {
    for (u32 i = 0; i < count; ++i) addBookmark(positions.bookmarks, frames[i]);
    invalidate();
}

void WavePane::addBookmarkAt(u64 frame) {
    addBookmark(positions.bookmarks, clampU32(std::min(frame, frameCount)));
    invalidate();
}

// Index of the closest mark, or -1 without marks. The search finds the first mark at or after the
// frame and compares it with the one before; a tie goes to the later. With marks 10 and 20, frame
// 14 gives index 0 and frame 15 index 1.
i32 WavePane::nearestBookmark(u64 frame) const {
    const BookmarkList& marks = positions.bookmarks;
    if (!marks.count) return -1;
    u32 i = (u32)(std::lower_bound(marks.data, marks.data + marks.count, (u32)std::min(frame, kU32Max)) - marks.data);
    if (i == marks.count) return (i32)i - 1;
    if (i == 0) return 0;
    u64 below = frame - marks[i - 1], above = marks[i] - frame;
    return below < above ? (i32)i - 1 : (i32)i;
}

void WavePane::removeBookmark(i32 index) {
    BookmarkList& marks = positions.bookmarks;
    if (index < 0 || (u32)index >= marks.count) return;
    marks.remove((u32)index);
    invalidate();
}

// Selects between the nearest marks around the frame, or the ends of the sound, and lets a closer
// cursor replace either bound. With marks 100 and 300 and frame 150, a cursor at 200 gives
// 100..200 and one at 120 gives 120..300. A mark exactly at the frame is the lower bound.
void WavePane::selectAround(u64 frame) {
    const BookmarkList& marks = positions.bookmarks;
    u64 low = 0, high = frameCount;
    u32 i = (u32)(std::upper_bound(marks.data, marks.data + marks.count, (u32)std::min(frame, kU32Max)) - marks.data);
    if (i > 0) low = marks[i - 1];
    if (i < marks.count) high = marks[i];
    if (cursor > low && cursor < frame) low = cursor;
    if (cursor > frame && cursor < high) high = cursor;
    setSelection(low, high);
}

// Call before the store changes, and resumeReading after. Stage 1 lasts until the timer's tick,
// then stage 2 begins, in which the cursor line is no longer drawn. A repeated call does nothing,
// so the cache is paused once per suspension.
void WavePane::suspendReading() {
    if (suspension != 0) return;
    suspension = 1;
    if (source) {
        source->pauseCache();
        source->dropWindow();
    }
    // The sound changes under it: what was read is not shown again.
    viewData.release();
    if (hwnd) invalidate();
    addTimer(&suspensionTimer, kSuspensionTick, this, nullptr);
}

void WavePane::onTimer(TimerRecord* record) {
    if (record != &suspensionTimer) return;
    removeTimer(&suspensionTimer);
    if (suspension == 1) {
        suspension = 2;
        invalidate();
    }
}

void WavePane::resumeReading() {
    removeTimer(&suspensionTimer);
    bool was = suspension != 0;
    suspension = 0;
    // The cache is resumed only if a suspension paused it. The refresh and the repaint happen in
    // either case.
    if (was && source) source->resumeCache();
    refreshData();
    invalidate();
}

// restoreState reads these fields back in the same order and widths, so the two must change
// together.
void WavePane::saveState(GBag& bag) {
    // A pane not shown yet has no view of its own unless it restored one: it is fitted when shown.
    if (!hasSound() || (fitPending && !keepView)) return;
    bagWriteF64(bag, scaleX);
    bagWriteF64(bag, initialScaleY != 0 ? scaleY / initialScaleY : scaleY);
    bagWriteU64(bag, (u64)horizontal.origin);
    bagWriteU64(bag, (u64)vertical.origin);
    bagWriteU32(bag, clampU32(selStart));
    bagWriteU32(bag, clampU32(selEnd));
    bagWriteU32(bag, clampU32(cursor));
    // restoreState looks for a bookmark list only after this -1. With any other value it goes
    // straight on to the saved selections.
    bagWriteI32(bag, -1);
    bagWriteBlob(bag, positions.bookmarks.data, positions.bookmarks.count);
    for (const SavedSelection& s : positions.saved) {
        bagWriteU32(bag, s.start);
        bagWriteU32(bag, s.end);
    }
}

// Everything is read into locals and checked first, so a short or bad bag leaves the pane as it
// was. Without a sound there is nothing to restore and the answer is true.
bool WavePane::restoreState(GBag& bag) {
    if (!hasSound()) return true;
    f64 zoomX = 0, zoomY = 0;
    u64 originX = 0, originY = 0;
    u32 start = 0, end = 0, at = 0, count = 0;
    i32 marker = 0;
    BookmarkList marks;
    SavedSelection saved[3];
    try {
        bagReadF64(bag, &zoomX);
        bagReadF64(bag, &zoomY);
        bagReadU64(bag, &originX);
        bagReadU64(bag, &originY);
        bagReadU32(bag, &start);
        bagReadU32(bag, &end);
        bagReadU32(bag, &at);
        bagReadI32(bag, &marker);
        if (marker == -1) {
            // The count is checked against the bytes left before the loop trusts it: 10 marks need
            // 40 bytes, and 24 more for three pairs of 32-bit frames.
            bagReadU32(bag, &count);
            // Each bookmark takes four bytes, and the saved selections follow.
            if ((u64)count * 4 + 24 > (u64)(bag.size - bag.pos)) return false;
            for (u32 i = 0; i < count; ++i) {
                u32 frame;
                bagReadU32(bag, &frame);
                if (frame <= frameCount) addBookmark(marks, frame);
            }
        }
        for (SavedSelection& s : saved) {
            bagReadU32(bag, &s.start);
            bagReadU32(bag, &s.end);
        }
    } catch (const GBagException&) {
        return false;
    }
    // Written as a negated comparison so that NaN fails too; isfinite then stops infinity.
    if (!(zoomX > 0) || !std::isfinite(zoomX) || !(zoomY > 0) || !std::isfinite(zoomY)) return false;
    GGraphView view;
    view.scaleX = std::max(std::min(zoomX, maxScaleX), minScaleX);
    // The vertical zoom was saved against the initial scale, the graph's is against the normal one.
    const double absoluteY = std::max(std::min(zoomY * initialScaleY, maxScaleY), minScaleY);
    // With an initial scale of 0.005, a saved zoom of 2 means 0.01; against a normal scale of 0.02
    // the view gets 0.5.
    view.scaleY = normalScaleY != 0 ? absoluteY / normalScaleY : absoluteY;
    view.originX = originX;
    view.originY = originY;
    applyView(view);
    // Keeps the first onSize from fitting over the restored view, and lets saveState write it even
    // if the pane was never shown.
    keepView = true;
    setSelection(start, end);
    // Set directly, so the owner gets no cursor notice; the repaint at the end shows the new
    // place.
    cursor = std::min<u64>(at, frameCount);
    arrayFree(positions.bookmarks);
    for (u32 i = 0; i < marks.count; ++i) addBookmark(positions.bookmarks, marks[i]);
    u32 limit = clampU32(frameCount);
    for (i32 i = 0; i < 3; ++i) {
        positions.saved[i].end = std::min(saved[i].end, limit);
        positions.saved[i].start = std::min(saved[i].start, positions.saved[i].end);
    }
    invalidate();
    return true;
}
