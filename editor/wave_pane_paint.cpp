// What the wave pane draws: the empty pane, the notices, the grid, bookmarks, range, selection,
// cursor and title boxes, and the hand-drawing tools' feedback by exclusive-or.
#include <algorithm>
#include <cmath>

#include "app/program_texts.h"
#include "editor/wave_pane.h"
#include "editor/wave_pane_items.h"
#include "editor/wave_view_options.h"
#include "engine/curve_points.h"
#include "gui/input/mouse_capture.h"
#include "gui/paint/bitmaps.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/saved_dc.h"
#include "gui/views/graph_axis.h"

// Picks the bitmap of the notice, or 0 for none. Any suspension other than 0 or 2 gives no notice
// even when values are missing; the loading picture needs suspension 0 and a sample sound with
// frames whose values have not been read.
u32 WavePane::noticeShown() const {
    if (suspension == 2) return WaveSuspendedBitmap;
    if (suspension == 0 && dataKind == WaveSamples && frameCount > 0 && !viewData.values) return WaveLoadingBitmap;
    return 0;
}

void WavePane::paint(HDC hdc, const RECT& update, bool erase) {
    if (!hasSound()) {
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
        FillRect(hdc, &client, brush);
        return;
    }
    // Set before the base class paints, because paintOverlays mixes its exclusive-or selection
    // brush from this field.
    background = colour(WaveColorBackground);
    currentItem = 0;
    dropRetiredItems();
    // A pane that was hidden when its window moved reads now.
    if (dataKind == WaveSamples && !viewData.values) refreshData();
    GGraph::paint(hdc, update, erase);
}

void WaveGrid::paint(GSavedDC& dc, GGraph& graph, const RECT& clip) {
    WavePane& pane = static_cast<WavePane&>(graph);
    const u32 view = waveViewOptions.viewFlags;
    // The time axis is fetched as item 2 below, so the grid needs at least three items.
    if (!(view & (WaveVerticalGrid | WaveHorizontalGrid)) || pane.itemCount() < 3) return;
    RECT plot = plotAreaRect(pane);
    RECT r{std::max(plot.left, clip.left), std::max(plot.top, clip.top), std::min(plot.right, clip.right), std::min(plot.bottom, clip.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    dc.selectStylePen(WavePane::colour(WaveColorGrid), PS_DOT);
    if (view & WaveVerticalGrid) {
        GGraphAxis* time = static_cast<GGraphAxis*>(pane.itemAt(2));
        double step = time->tickStep > 0 ? time->tickStep : time->chooseTickStep(60);
        double scale = time->scaleX;
        // Lines less than 4 pixels apart are left out: a step of 10 at 0.3 pixels per unit would
        // put them 3 apart.
        if (step > 0 && scale > 0 && step * scale >= 4) {
            // Works in whole multiples of the step, so the lines keep their values when the view
            // scrolls or only a strip is repainted. With r.left 100, pixelX 40, scale 0.5 and step
            // 50, 60 / 0.5 / 50 = 2.4 rounds up to 3, and the first line stands at value 150.
            double from = std::ceil((r.left - time->pixelX) / scale / step), to = (r.right - time->pixelX) / scale / step;
            for (double k = std::max(from, 0.0); k <= to && k * step <= time->extentRight.factor; k += 1) {
                i32 x = time->valueToPixelX(k * step);
                if (x >= r.left && x < r.right) drawLine(dc, x, r.top, r.bottom - 1);
            }
        }
    }
    if (view & WaveHorizontalGrid) {
        for (u32 i = pane.firstCurve; i < pane.endCurve; ++i) {
            GGraphItem* lane = pane.itemAt(i);
            // Five lines for each curve item: at its zero value and at a quarter and a half of the
            // lane span on either side.
            for (i32 q = -2; q <= 2; ++q) {
                i32 y = lane->valueToPixelY(q * (kWaveLaneSpan / 4.0));
                if (y >= r.top && y < r.bottom) drawHLine(dc, r.left, r.right - 1, y);
            }
        }
    }
}

void WavePane::paintOverlays(GSavedDC& dc, const RECT& clip) {
    // A notice takes the place of all the overlays: bookmarks, range, selection, cursor and title
    // boxes are skipped.
    if (u32 notice = noticeShown()) {
        GBitmap* picture = getCachedImage((i32)notice);
        drawHintBox(dc, ravoText(notice == WaveSuspendedBitmap ? RavoText::WaveSuspendedNotice : RavoText::WaveLoadingNotice),
                    picture && picture->bitmap ? picture : nullptr);
        return;
    }
    const COLORREF marker = colour(WaveColorMarker);
    currentItem = 0;
    for (u32 i = 0; i < positions.bookmarks.count; ++i) drawGridLine(dc, positions.bookmarks[i], marker, nullptr);
    if (drawMode == WaveRangeTool) {
        // All ones means that this end is not set. Each end is tested by itself, so a half-made
        // range shows its one line.
        if (rangeStart != ~0ull) drawGridLine(dc, (double)rangeStart, marker, nullptr);
        if (rangeEnd != ~0ull) drawGridLine(dc, (double)rangeEnd, marker, nullptr);
    } else {
        // Start and end both 0 stand for no selection; an empty selection at any other frame still
        // gets its mark below.
        if (selStart != 0 || selEnd != 0) {
            RECT plot = plotAreaRect(*this);
            i64 x1 = std::max<i64>(pixelOfFrame(selStart), plot.left);
            // At least one pixel wide, so that a selection of few frames stays visible when many
            // frames share a pixel.
            i64 x2 = std::min<i64>(std::max(pixelOfFrame(selEnd), pixelOfFrame(selStart) + 1), plot.right);
            if (x1 < x2 && plot.top < plot.bottom) {
                // Inverting with selection ^ background turns background pixels into exactly the
                // selection colour: on 0xFFFFFF, a selection colour of 0xC0E0FF needs the brush
                // 0x3F1F00. Curves under it change colour but stay visible.
                HBRUSH brush = CreateSolidBrush((colour(WaveColorSelection) ^ background) & 0xFFFFFF);
                HGDIOBJ old = SelectObject(dc.dc(), brush);
                PatBlt(dc.dc(), (i32)x1, plot.top, (i32)(x2 - x1), plot.bottom - plot.top, PATINVERT);
                // The brush must leave the device context before it is deleted.
                SelectObject(dc.dc(), old);
                DeleteObject(brush);
            }
        }
        drawCursorLine(dc);
    }
    const u32 mode = waveViewOptions.trackMode();
    if (dataKind == WaveSamples && (mode == WaveTrackAll || mode == WaveTrackShrink) && laneCount) {
        RECT plot = plotAreaRect(*this);
        dc.selectPen(GetSysColor(COLOR_3DSHADOW));
        if (plot.left > 0) drawLine(dc, plot.left - 1, plot.top, plot.bottom - 1);
        for (i32 i = 0; i < laneCount; ++i) {
            RECT box = titleBox(i);
            // Skips boxes wholly outside the repainted strip or the plot; one that is partly
            // inside is drawn whole.
            if (box.bottom <= clip.top || box.top >= clip.bottom || box.bottom <= plot.top || box.top >= plot.bottom) continue;
            DrawFrameControl(dc.dc(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (lanes[i].shown ? DFCS_CHECKED : 0));
        }
    }
}

RECT WavePane::titleBox(i32 lane) const {
    // The box starts above the lane's top edge: for a lane top of 100 at 93, or at 85 when the
    // lane is folded.
    i32 top = laneTop(lane) - (lanes[lane].folded ? 15 : 7);
    return RECT{WaveTitleBoxLeft, top, WaveTitleBoxLeft + WaveTitleBoxSide, top + WaveTitleBoxSide};
}

// Returns true where the drawing tools' own feedback belongs, with a null cursor shape. During a
// drag it returns false and changes the shape only within 4 pixels of a selection edge; otherwise
// the caller's shape stands.
bool WavePane::overlayAt(i32 x, i32 y, HCURSOR* shape) {
    if (!hasSound()) return false;
    if (tracker && tracker->dragging) {
        i64 a = pixelOfFrame(selStart), b = pixelOfFrame(selEnd);
        if (std::llabs(x - a) <= 4 || std::llabs(x - b) <= 4) *shape = LoadCursorA(nullptr, (LPCSTR)IDC_SIZEWE);
        return false;
    }
    // The range test relies on the drawing modes having consecutive values from WavePointDraw to
    // WaveCurveDraw.
    if (drawMode < WavePointDraw || drawMode > WaveCurveDraw || suspension) return false;
    f64 value;
    i32 lane = laneAt(y, &value);
    if (lane < 0 || !lanes[lane].plotted || !insidePlotX(x)) return false;
    *shape = nullptr;
    return true;
}

// Draws by exclusive-or, so a second call with the same position, points and view takes the
// feedback off again. A change to any of these between the two calls would leave traces on the
// pane.
void WavePane::drawOverlay(HDC hdc, i32 x, i32 y) {
    if (tracker && tracker->dragging) return;
    f64 mouseValue;
    i32 lane = laneAt(y, &mouseValue);
    if (lane < 0 || !lanes[lane].plotted) return;
    const COLORREF background = colour(WaveColorBackground);
    const COLORREF ink = (colour(WaveColorMarker) ^ background) & 0xFFFFFF;
    int oldRop = SetROP2(hdc, R2_XORPEN);
    COLORREF oldBk = SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    LOGBRUSH brush{BS_SOLID, ink, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DOT | PS_ENDCAP_FLAT, 1, &brush, 0, nullptr);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    RECT client;
    GetClientRect(hwnd, &client);
    MoveToEx(hdc, x, client.top, nullptr);
    LineTo(hdc, x, client.bottom);
    MoveToEx(hdc, client.left, y, nullptr);
    LineTo(hdc, client.right, y);
    if (drawMode >= WavePointDraw && drawMode <= WaveCurveDraw) {
        RECT plot = plotAreaRect(*this), box = laneRect(lane);
        RECT clip{std::max(plot.left, box.left), std::max(plot.top, box.top), std::min(plot.right, box.right), std::min(plot.bottom, box.bottom)};
        HRGN saved = CreateRectRgn(0, 0, 0, 0);
        // GetClipRgn gives 1 only when the context has a clip region. That region is put back at
        // the end; without one, a null region removes the clipping added here.
        bool hadClip = GetClipRgn(hdc, saved) == 1;
        IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
        // A fresh curve through the points; the mouse adds one unless a point lies at its frame.
        CurvePoints curve;
        f64 mouseFrame = (f64)frameAtX(x);
        bool atMouse = false;
        // A second point at the same frame would give the curve two values there, so a placed
        // point wins over the mouse.
        for (i32 i = 0; i < toolCount; ++i) atMouse = atMouse || toolFrames[i] == mouseFrame;
        for (i32 i = 0; i < toolCount; ++i) curve.addPoint(toolFrames[i], toolValues[i]);
        if (!atMouse) curve.addPoint(mouseFrame, mouseValue);
        if (curve.count > 0) {
            // Only columns from the curve's first to its last frame are walked, cut to the pane,
            // so a deep zoom does not cost a step for each pixel off screen.
            i64 left = std::max<i64>(pixelOfFrame((u64)curve.minValue()), 0);
            i64 right = std::min<i64>(pixelOfFrame((u64)curve.maxValue()), box.right);
            bool first = true;
            for (i64 px = left; px <= right; ++px) {
                f64 frame = (px - frameView.origin) / frameView.pixelsPerFrame;
                // With a single point, the pixel's frame may differ from the point's by rounding,
                // so the point's own frame is used.
                if (curve.count == 1) frame = curve.xs[0];
                i32 py = laneY(lane, curve.interpolate(frame));
                if (first)
                    MoveToEx(hdc, (i32)px, py, nullptr);
                else
                    LineTo(hdc, (i32)px, py);
                first = false;
            }
            // LineTo leaves out its end pixel, so the line goes one column further: a curve ending
            // at pixel 300 is drawn towards 301.
            if (!first) LineTo(hdc, (i32)right + 1, laneY(lane, curve.interpolate(curve.count == 1 ? curve.xs[0] : (right + 1 - frameView.origin) / frameView.pixelsPerFrame)));
        }
        for (i32 i = 0; i < toolCount; ++i) {
            // Clamped while still 64 bits wide: pixel 5000000000 cast directly would wrap to
            // 705032704, whereas 30000 stays off to the right.
            i32 px = (i32)std::max<i64>(std::min<i64>(pixelOfFrame((u64)toolFrames[i]), 30000), -30000);
            i32 py = laneY(lane, toolValues[i]);
            MoveToEx(hdc, px - 1, py - 1, nullptr);
            LineTo(hdc, px + 1, py - 1);
            LineTo(hdc, px + 1, py + 1);
            LineTo(hdc, px - 1, py + 1);
            LineTo(hdc, px - 1, py - 1);
        }
        SelectClipRgn(hdc, hadClip ? saved : nullptr);
        DeleteObject(saved);
    }
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    SetBkColor(hdc, oldBk);
    // SetROP2 returns 0 on failure; the normal copy mode is then set, so the context is not left
    // inverting.
    SetROP2(hdc, oldRop ? oldRop : R2_COPYPEN);
}
