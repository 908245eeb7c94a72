// The wave pane's geometry, mouse, keys and scrolling: selecting, the cursor, bookmarks, the
// hand-drawing tools, the range tool and the playback pick.
#include <algorithm>
#include <cmath>

#include "app/program_texts.h"
#include "editor/wave_pane.h"
#include "editor/wave_view_options.h"
#include "gui/input/input_event.h"
#include "gui/input/mouse_capture.h"
#include "gui/input/system_input.h"
#include "gui/kernel/message_boxes.h"
#include "gui/kernel/tracked_object.h"

namespace {
enum : u32 { FirstClickHint = 20001, BookmarkHint = 20002, DrawHint = 20003 };
// In pixels to either side: a drag begun this close to an edge of the selection moves that edge.
const i32 kEdgeTolerance = 4;
const i32 kBookmarkReach = 10;

// 0x8000 is the bit of a Windows key state that says the key is down.
bool keyDown(int key) { return (systemInput.keyState(key) & 0x8000) != 0; }
}  // namespace

// Rounds to the nearest frame and limits the result to 0 through the frame count. With the axis at
// pixel 50 and 4 pixels per frame, x = 61 gives 2.75 and so frame 3. The frame count itself can be
// returned, which lets a selection reach the end of the sound.
u64 WavePane::frameAtX(i32 x) const {
    if (!itemCount()) return 0;
    const GGraphItem& axis = *itemAt(0);
    double v = (x - axis.pixelX) / axis.scaleX;
    // Written as a negation so that a NaN, as from 0 / 0 with a zero scale, also ends up at frame
    // 0.
    if (!(v >= 0)) return 0;
    if (v >= (double)frameCount) return frameCount;
    return std::min((u64)std::floor(v + 0.5), frameCount);
}

// Rounds down, unlike frameAtX, so when zoomed out many frames share one pixel.
i64 WavePane::pixelOfFrame(u64 frame) const {
    if (!itemCount()) return 0;
    double p = std::floor((double)frame * itemAt(0)->scaleX + itemAt(0)->pixelX);
    // The limits keep the cast within i64 and also let callers subtract two results without
    // overflow: the largest difference is 8e18, below the i64 limit of about 9.2e18.
    return (i64)std::max(std::min(p, 4e18), -4e18);
}

bool WavePane::insidePlotX(i32 x) const {
    RECT plot = plotAreaRect(*this);
    return x >= plot.left && x < plot.right;
}

i32 WavePane::laneTop(i32 lane) const {
    const GraphPair& top = lanes[lane].top;
    // The scaled content position is moved by the scroll origin and the inset, then rounded to the
    // nearest pixel. The lane index is not checked here, so it must be below laneCount.
    return (i32)std::floor(top.at(scaleY) + contentOffsetY - (double)vertical.origin + vertical.leadingInset + 0.5);
}

RECT WavePane::laneRect(i32 lane) const {
    RECT plot = plotAreaRect(*this);
    i32 top = laneTop(lane);
    // A folded lane has no plot, so its rectangle is empty at its top. Otherwise the height is the
    // full span: at a scale of 0.005, 65534 * 0.005 = 327.67, which rounds to 328 pixels.
    i32 height = lanes[lane].folded ? 0 : (i32)std::floor(kWaveLaneSpan * scaleY + 0.5);
    return RECT{plot.left, top, plot.right, top + height};
}

// Level zero lies in the lane's middle and y grows downwards. With the top at 100 and a scale of
// 0.01, the middle is 427.67; y = 300 is then 12767 on the 16-bit scale, and with a levelScale of
// 256 about 49.9 in the sound's own units. The result is not limited to the lane's range.
f64 WavePane::laneValueAt(i32 lane, i32 y) const {
    double centre = laneTop(lane) + kWaveLaneSpan / 2 * scaleY;
    return (centre - y) / scaleY / levelScale;
}

i32 WavePane::laneY(i32 lane, f64 value) const {
    double centre = laneTop(lane) + kWaveLaneSpan / 2 * scaleY;
    double y = std::floor(centre - value * levelScale * scaleY + 0.5);
    // Limits positions far outside the window so that the cast to i32 stays in range.
    return (i32)std::max(std::min(y, 30000.0), -30000.0);
}

// Tests the lanes in order and takes the first that holds y, bottom edge included. The value is
// written on a hit and left alone when -1 is returned.
i32 WavePane::laneAt(i32 y, f64* value) const {
    RECT plot = plotAreaRect(*this);
    if (y < plot.top || y >= plot.bottom) return -1;
    for (i32 i = 0; i < laneCount; ++i) {
        if (lanes[i].folded) continue;
        RECT r = laneRect(i);
        if (y >= r.top && y <= r.bottom) {
            *value = laneValueAt(i, y);
            return i;
        }
    }
    return -1;
}

void WavePane::clearToolPoints() {
    bool drawn = toolCount > 0 && overlay;
    // The overlay draws these points, so it is hidden while they change and shown again
    // afterwards.
    if (drawn) overlay->hide();
    toolCount = 0;
    if (drawn) overlay->show();
}

void WavePane::addToolPoint(f64 frame, f64 value) {
    // Whole frames make the equality test below exact: points at 9.6 and 10.4 both become frame
    // 10, and the second replaces the first one's value.
    frame = std::floor(frame + 0.5);
    overlay->hide();
    bool placed = false;
    for (i32 i = 0; i < toolCount && !placed; ++i)
        if (toolFrames[i] == frame) {
            toolValues[i] = value;
            placed = true;
        }
    // With all ten places taken, a point at a new frame is dropped.
    if (!placed && toolCount < kWaveToolPoints) {
        toolFrames[toolCount] = frame;
        toolValues[toolCount] = value;
        ++toolCount;
    }
    overlay->show();
}

// Needs the pointer over a plotted lane even when no point is added, because the notice takes its
// track from the lane under the pointer. Otherwise nothing is sent and the points are kept.
void WavePane::sendToolPoints(bool addMouse) {
    if (dataKind != WaveSamples || suspension || (drawMode != WaveLineDraw && drawMode != WaveCurveDraw) || !hwnd) return;
    POINT p;
    systemInput.cursorPos(&p);
    ScreenToClient(hwnd, &p);
    f64 value;
    i32 lane = laneAt(p.y, &value);
    // laneAt includes both edges of a rounded rectangle, so a hit at the rim can still give a
    // level beyond the half span of 32767; such a level is refused.
    if (lane < 0 || !lanes[lane].plotted || std::fabs(value * levelScale) > kWaveLaneSpan / 2 || !insidePlotX(p.x)) return;
    if (addMouse) addToolPoint((f64)frameAtX(p.x), value);
    if (toolCount < 1) return;
    WavePaneNotice notice;
    notice.track = lanes[lane].track;
    notice.count = toolCount;
    for (i32 i = 0; i < toolCount; ++i) {
        notice.frames[i] = toolFrames[i];
        notice.values[i] = toolValues[i];
    }
    notice.frame = (u64)toolFrames[0];
    u32 code = drawMode == WaveLineDraw ? WavePaneLine : WavePaneCurve;
    // The points are already copied into the notice. They are cleared before the owner hears of
    // it, because the owner may end the pane and no member may be touched after that.
    clearToolPoints();
    notifyOwner(code, &notice);
}

void WavePane::setDrawMode(u32 mode) {
    if (mode == drawMode) return;
    overlay->hide();
    // Points placed with one tool do not carry over to the next. The mode changes while the
    // overlay is hidden, since what it draws depends on both.
    toolCount = 0;
    drawMode = mode;
    overlay->show();
    dragCursor = mode >= WavePointDraw && mode <= WaveCurveDraw ? 1 : 0;
    if (!redrawLock) notifyOwner(WavePaneChanged, nullptr);
    invalidate();
    // Comes last, when the new mode is fully in place.
    if (mode >= WavePointDraw && mode <= WaveCurveDraw) reportErrorOnce(DrawHint, ravoText(RavoText::WaveDrawHint));
}

// Ignored while the scroll thumb is being dragged; handleMessage makes the pick on release.
void WavePane::pickInPlayback(i32 x) {
    if (drawMode != WavePlayback || !hasSound() || thumbTracking || !itemCount()) return;
    const GGraphItem& axis = *itemAt(0);
    double v = (x - axis.pixelX) / axis.scaleX;
    // A zero scale would give an infinity or a NaN here.
    if (!std::isfinite(v)) return;
    // Zoomed in, the nearest frame is taken; zoomed out, the first frame drawn at that pixel. With
    // a scale of 0.3 and the axis at pixel 0, x = 10 gives 33.3 and so frame 34, which lies at
    // pixel 10.2, while frame 33 is still in pixel 9.
    v = axis.scaleX >= 1.0 ? std::floor(v + 0.5) : std::ceil(v);
    WavePaneNotice notice;
    notice.frame = v <= 0 ? 0 : std::min((u64)std::min(v, 1.8e19), frameCount);
    notifyOwner(WavePanePlayPick, &notice);
}

bool WavePane::handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) {
    if (message == WM_HSCROLL && hasSound()) {
        u32 code = LOWORD(wParam);
        // Set before the graph scrolls, so that the flag already holds during the scrolling
        // itself.
        if (code == SB_THUMBTRACK) thumbTracking = true;
        bool handled = GGraph::handleMessage(message, wParam, lParam, result);
        if (code == SB_THUMBPOSITION || code == SB_ENDSCROLL) {
            bool wasTracking = thumbTracking;
            // Cleared before the pick, which does nothing while the flag is set. A release can
            // bring both codes, and wasTracking lets just the first of them pick.
            thumbTracking = false;
            refreshData();
            // After a thumb drag, playback is picked at the first frame now in view.
            if (wasTracking) pickInPlayback(plotAreaRect(*this).left);
        }
        return handled;
    }
    return GGraph::handleMessage(message, wParam, lParam, result);
}

// Accepts a drag for plain selecting: no tool or playback mode, no suspension and no modifier key,
// since presses with Shift or Ctrl have their own meaning in pressInPlot.
bool WavePane::dragBegin(GMouseCapture*, i32 x, i32) {
    if (!hasSound() || suspension || drawMode != WaveNoDraw || toolCount) return false;
    if (keyDown(VK_SHIFT) || keyDown(VK_CONTROL) || keyDown(VK_MENU)) return false;
    HWND active = systemInput.activeWindow();
    if (!active || (active != hwnd && !IsChild(active, hwnd))) return false;
    if (reportErrorOnce(FirstClickHint, ravoText(RavoText::WaveFirstClickHint))) {
        // The press that showed the hint still reaches handleMouse, which uses this flag to
        // swallow it.
        hintPressPending = true;
        return false;
    }
    if (!insidePlotX(x)) return false;
    i64 start = pixelOfFrame(selStart), end = pixelOfFrame(selEnd);
    // Near an edge, the opposite one becomes the fixed end. With the selection drawn from pixel
    // 100 to 200, a press at 103 fixes the end and moves the start. When both edges are in reach,
    // the start is the one that moves.
    if (std::llabs(x - start) <= kEdgeTolerance)
        anchor = selEnd;
    else if (std::llabs(x - end) <= kEdgeTolerance)
        anchor = selStart;
    else
        anchor = frameAtX(x);
    return true;
}

bool WavePane::dragMove(GMouseCapture*, i32, i32, i32 x, i32) {
    setSelection(anchor, frameAtX(x));
    // Paints at once; otherwise the repaint would wait until the queued mouse moves are handled,
    // and the selection would lag behind the pointer.
    if (hwnd) UpdateWindow(hwnd);
    return true;
}

// dragMove has already set the selection, so a drop has nothing left to do. A cancelled drag keeps
// what was selected so far.
void WavePane::dragDrop(GMouseCapture*, i32, i32) {}
void WavePane::dragCancel(GMouseCapture*, i32, i32) {}

// Mouse events are swallowed while there is no sound, reading is suspended, or the active window
// neither is nor contains the pane.
bool WavePane::handleMouse(GInputEvent* event) {
    if (!event->mouse) return GGraph::handleMouse(event);
    bool press = event->isPress(), doubleClick = event->isDoubleClick();
    if (!hasSound() || suspension) return true;
    HWND active = systemInput.activeWindow();
    if (!active || (active != hwnd && !IsChild(active, hwnd))) return true;
    if (press || doubleClick) {
        if (hintPressPending) {
            hintPressPending = false;
            return true;
        }
        if (reportErrorOnce(FirstClickHint, ravoText(RavoText::WaveFirstClickHint))) return true;
    }
    // What the owner does on a notice may end the pane.
    LifeGuard alive(lifeRecord());
    // titleBoxEvent runs for every event, moves included, because it also tracks which title is
    // under the pointer. A left press on a title does not reach the plot.
    if (!titleBoxEvent(event) && insidePlotX(event->x) && (press || doubleClick)) pressInPlot(event);
    // Must come before any further use of a member.
    if (!alive.alive()) return true;
    if (press && event->button == ButtonMiddle) {
        toggleZoom();
        return true;
    }
    // Every other event goes on to the default handling, which gives the pane the focus.
    return GGraph::handleMouse(event);
}

// Shift and Ctrl are decided first, then the draw mode. With the range tool, Shift alone sets the
// range, and other modified presses do nothing.
void WavePane::pressInPlot(GInputEvent* event) {
    const bool press = event->isPress(), doubleClick = event->isDoubleClick();
    const u64 frame = frameAtX(event->x);
    const bool shift = event->isShift(), ctrl = event->isCtrl();
    const u8 button = event->button;
    if (drawMode == WaveRangeTool) {
        if (shift && !ctrl) {
            if (button == ButtonLeft) {
                rangeStart = frame;
                // An end that would fall before the new start is moved along: 100 to 200 with a
                // left press at 250 becomes 250 to 250. An unset end holds the largest value and
                // so stays open.
                if (rangeEnd < frame) rangeEnd = frame;
            } else if (button == ButtonRight) {
                rangeEnd = frame;
                if (rangeStart > frame) rangeStart = frame;
            }
            invalidate();
            return;
        }
    } else if (shift && ctrl) {
        if (press && (selStart || selEnd)) {
            addBookmarkAt(selStart);
            addBookmarkAt(selEnd);
        }
        return;
    } else if (shift || ctrl) {
        // Double clicks stop here, so a quick second click does not repeat the action.
        if (!press) return;
        if (shift && button == ButtonLeft) {
            setSelection(frame, selEnd);
        } else if (shift && button == ButtonRight) {
            setSelection(selStart, frame);
        } else if (ctrl && button == ButtonLeft) {
            addBookmarkAt(frame);
            reportErrorOnce(BookmarkHint, ravoText(RavoText::WaveBookmarkHint));
        } else if (ctrl && button == ButtonRight) {
            i32 i = nearestBookmark(frame);
            if (i >= 0 && std::llabs(pixelOfFrame(positions.bookmarks[(u32)i]) - event->x) <= kBookmarkReach) removeBookmark(i);
        }
        return;
    }
    if (shift || ctrl) return;
    // A single left press does nothing here; selecting by dragging goes through dragBegin and
    // dragMove.
    if (drawMode == WaveNoDraw && doubleClick && button == ButtonLeft) {
        selectAround(frame);
    } else if (drawMode == WaveNoDraw && press && button == ButtonRight) {
        setCursor(frame);
    } else if (drawMode == WavePlayback && press && (button == ButtonLeft || button == ButtonRight)) {
        WavePaneNotice notice;
        notice.frame = frame;
        notifyOwner(WavePanePlayPick, &notice);
    } else if (dataKind == WaveSamples && press && drawMode >= WavePointDraw && drawMode <= WaveCurveDraw) {
        f64 value;
        i32 lane = laneAt(event->y, &value);
        bool onLane = lane >= 0 && lanes[lane].plotted && std::fabs(value * levelScale) <= kWaveLaneSpan / 2;
        if (button == ButtonLeft && onLane && drawMode == WavePointDraw) {
            WavePaneNotice notice;
            notice.frame = frame;
            notice.track = lanes[lane].track;
            notice.count = 1;
            notice.frames[0] = (f64)frame;
            notice.values[0] = value;
            // A point is complete in itself, so it is sent directly and not stored among the
            // tool's points.
            notifyOwner(WavePanePoint, &notice);
        } else if (button == ButtonLeft && onLane) {
            addToolPoint((f64)frame, value);
            // Two points complete a line. A second click on the same frame just replaces the
            // value, so the count stays at 1 and nothing is sent. A curve waits for the Space key.
            if (drawMode == WaveLineDraw && toolCount >= 2) sendToolPoints(false);
        } else if (button == ButtonRight && toolCount && drawMode != WavePointDraw) {
            i32 nearest = 0;
            // Distance is measured in frames alone, the level plays no part; on a tie the lower
            // index wins.
            for (i32 i = 1; i < toolCount; ++i)
                if (std::fabs(toolFrames[i] - (f64)frame) < std::fabs(toolFrames[nearest] - (f64)frame)) nearest = i;
            overlay->hide();
            --toolCount;
            // The last point fills the gap, so the order can change: removing 10 from 10, 20, 30
            // leaves 30, 20.
            toolFrames[nearest] = toolFrames[toolCount];
            toolValues[nearest] = toolValues[toolCount];
            overlay->show();
        }
    }
}

bool WavePane::handleCapturedMouse(GInputEvent* event) {
    i32 lane = hasSound() ? titleBoxAt(event->x, event->y) : -1;
    activeTrack = lane >= 0 ? lanes[lane].track : -1;
    if (drawMode >= WavePointDraw && drawMode <= WaveCurveDraw && dataKind == WaveSamples && !suspension) keepPenVisible(event->x, event->y);
    // The event is merely observed here and is not consumed.
    return false;
}

void WavePane::keepPenVisible(i32 x, i32 y) {
    if (!hwnd || !itemCount()) return;
    RECT plot = plotAreaRect(*this);
    if (y < plot.top || y >= plot.bottom || plot.left >= plot.right) return;
    // The overshoot in pixels, negative on the left. With a plot from 50 to 450, x = 455 gives 455
    // - 449 = 6 and x = 45 gives -5.
    i64 dx = x < plot.left ? x - plot.left : x >= plot.right ? x - (plot.right - 1) : 0;
    if (!dx) return;
    // The sample under the pointer stays under it: the view moves by the overshoot.
    const GGraphItem& axis = *itemAt(0);
    // Taken before the scroll and kept as a fraction, so that the pointer can be put back on the
    // same spot.
    double frame = (x - axis.pixelX) / axis.scaleX;
    i64 before = horizontal.origin;
    GScrollRange h = horizontal, v = vertical;
    h.setPosition(h.origin + dx);
    setScrollState(h, v);
    // The view did not move, as at the end of its scroll range; the pointer is then left where it
    // is.
    if (horizontal.origin == before) return;
    invalidate();
    UpdateWindow(hwnd);
    // The axis is fetched again because scrolling changes its position and may remake the items.
    POINT p{(i32)std::floor(frame * itemAt(0)->scaleX + itemAt(0)->pixelX), y};
    ClientToScreen(hwnd, &p);
    systemInput.setCursorPos(p.x, p.y);
}

i32 WavePane::titleBoxAt(i32 x, i32 y) const {
    const u32 mode = waveViewOptions.trackMode();
    // Title boxes count as targets in these two track modes and for sample data; elsewhere there
    // is nothing to hit.
    if (dataKind != WaveSamples || (mode != WaveTrackAll && mode != WaveTrackShrink)) return -1;
    for (i32 i = 0; i < laneCount; ++i) {
        RECT box = titleBox(i);
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) return i;
    }
    return -1;
}

bool WavePane::titleBoxEvent(GInputEvent* event) {
    i32 lane = titleBoxAt(event->x, event->y);
    activeTrack = lane >= 0 ? lanes[lane].track : -1;
    if (lane < 0 || !event->isPress() || event->button != ButtonLeft) return false;
    // Saved before the notice, as the owner's answer may rearrange the lanes; the lane is then
    // found again by its track.
    const i32 track = lanes[lane].track, before = laneTop(lane);
    WavePaneNotice notice;
    notice.track = track;
    notifyOwner(WavePaneTitleClick, &notice);
    // The owner may have folded or unfolded the lane: the pointer follows its box.
    if (waveViewOptions.trackMode() == WaveTrackShrink && hwnd) {
        for (i32 i = 0; i < laneCount; ++i)
            if (lanes[i].track == track && laneTop(i) != before) {
                RECT box = titleBox(i);
                POINT p{event->x, box.top + 7};
                ClientToScreen(hwnd, &p);
                systemInput.setCursorPos(p.x, p.y);
            }
    }
    return true;
}

// Keys pressed with Shift, Ctrl or Alt go to the graph unchanged. The keys handled here return 2.
i32 WavePane::handleKey(GInputEvent* event) {
    if (event->mouse || event->kind != KeyDown || (event->modifiers & (ModShift | ModCtrl | ModAlt)))
        return GGraph::handleKey(event);
    const bool tool = drawMode >= WavePointDraw && drawMode <= WaveCurveDraw;
    switch (event->key) {
    case VK_HOME: setCursor(0); return 2;
    case VK_END: setCursor(frameCount); return 2;
    case VK_NEXT:
    case VK_PRIOR: {
        GScrollRange h = horizontal, v = vertical;
        // A page is the height of one lane at the current scale, not the height of the plot.
        i64 step = (i64)std::floor(kWaveLaneSpan * scaleY + 0.5);
        v.setPosition(v.origin + (event->key == VK_NEXT ? step : -step));
        setScrollState(h, v);
        return 2;
    }
    case VK_ESCAPE:
        // Each Escape undoes one layer: first the placed points, then the zoom view, then the
        // drawing mode itself after a question.
        if (tool && toolCount) {
            clearToolPoints();
        } else if (zoomMode()) {
            toggleZoom();
        } else if (tool) {
            if (askYesNo(ravoText(RavoText::WaveLeaveDrawing))) setDrawMode(WaveNoDraw);
        } else {
            return GGraph::handleKey(event);
        }
        return 2;
    case VK_SPACE:
        // Outside the line and curve tools Space goes on to the window's key (play).
        if (drawMode != WaveLineDraw && drawMode != WaveCurveDraw) return GGraph::handleKey(event);
        // Adds the point under the pointer first, so Space both places the last point and sends
        // them all.
        sendToolPoints(true);
        return 2;
    default: return GGraph::handleKey(event);
    }
}
