// Painting a graph: background, strips, items clipped by dock kind, curves and the overlays.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/input/drag_tracker.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawable.h"
#include "gui/paint/drawing.h"
#include "gui/paint/fonts.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"
#include "gui/views/graph.h"
#include "gui/views/graph_axis.h"

namespace {
// The curve buffers: they grow to the largest curve drawn and are never shrunk.
template <class T>
struct GrowingBuffer {
    T* data = nullptr;
    size_t capacity = 0;
    ~GrowingBuffer() { delete[] data; }
    // Growing discards the content and invalidates pointers from earlier calls, so a caller
    // reserves the full size once and then fills it. Capacity at least doubles: a request for 120
    // at capacity 100 allocates 200.
    T* reserve(size_t n) {
        if (n > capacity) {
            delete[] data;
            capacity = std::max(n, capacity * 2);
            data = new T[capacity];
        }
        return data;
    }
};
// Points, counts and values have separate buffers because one drawing uses them at the same time:
// drawSegments reserves counts while its caller's points are still needed.
GrowingBuffer<POINT> curvePoints;
GrowingBuffer<DWORD> curveCounts;
GrowingBuffer<float> curveValues;

i32 clampPixel(double v) {
    if (!(v >= -kGraphPixelLimit)) return -kGraphPixelLimit;
    return v > kGraphPixelLimit ? kGraphPixelLimit : (i32)std::floor(v);
}

bool emptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Rectangles that do not meet give an inverted result, so it has to be tested with emptyRect
// before use.
RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Segments of two points each through one multi-segment call.
void drawSegments(HDC dc, const POINT* points, size_t segments) {
    if (!segments) return;
    DWORD* counts = curveCounts.reserve(segments);
    for (size_t i = 0; i < segments; ++i) counts[i] = 2;
    PolyPolyline(dc, points, counts, (DWORD)segments);
}

// Exclusive-or drawing of a colour over the background, undone on leaving.
struct XorMode {
    // The pen holds background xor colour, so over plain background the line shows the colour
    // itself, and drawing it a second time restores what was there. White 0xFFFFFF with colour
    // 0x0000FF gives pen 0xFFFF00, which over white yields 0x0000FF.
    GSavedDC& dc;
    int old;
    XorMode(GSavedDC& dc, COLORREF background, COLORREF colour) : dc(dc), old(SetROP2(dc.dc(), R2_XORPEN)) {
        dc.selectPen((background ^ colour) & 0xFFFFFF);
    }
    // SetROP2 returns 0 on failure, in which case the default copy mode is set.
    ~XorMode() { SetROP2(dc.dc(), old ? old : R2_COPYPEN); }
};
}  // namespace

void GGraphCurve::paint(GSavedDC& dc, GGraph& graph, const RECT&) { graph.drawCurves(dc, *this); }

// Paints from back to front: background, strip faces, items, focus frame and drag overlay. Plot
// and insets come from the last layout, so that must be up to date.
void GGraph::paint(HDC hdc, const RECT& update, bool) {
    GSavedDC dc(hdc);
    if (!emptyRect(update)) fillSolidRect(dc, update, background);
    SetBkMode(hdc, TRANSPARENT);
    dc.selectFont(getMessageFont()->font);
    RECT client;
    GetClientRect(hwnd, &client);
    RECT plot = plotAreaRect(*this);
    if (!emptyRect(plot)) {
        COLORREF face = toolkitColors.background;
        if (plot.top > 0) fillSolidRect(dc, RECT{0, 0, client.right, plot.top}, face);
        if (vertical.trailingInset) fillSolidRect(dc, RECT{0, plot.bottom, client.right, client.bottom}, face);
        if (plot.left > 0) fillSolidRect(dc, RECT{0, 0, plot.left, client.bottom}, face);
        if (horizontal.trailingInset) fillSolidRect(dc, RECT{plot.right, 0, client.right, client.bottom}, face);
    }
    // Runs from the last item to the first, so item 0 ends up on top. The test before the
    // decrement makes the unsigned loop end properly, even with no items.
    for (u32 n = itemCount(); n-- > 0;) {
        GGraphItem* item = itemAt(n);
        if (item->hidden()) continue;
        RECT region;
        switch (item->dock()) {
        // Strips are limited to the plot's height or width, which leaves the corners between them
        // in the plain face colour.
        case GraphDockLeft: region = RECT{0, plot.top, plot.left, plot.bottom}; break;
        case GraphDockRight: region = RECT{plot.right, plot.top, client.right, plot.bottom}; break;
        case GraphDockTop: region = RECT{plot.left, 0, plot.right, plot.top}; break;
        case GraphDockBottom: region = RECT{plot.left, plot.bottom, plot.right, client.bottom}; break;
        case GraphDockWhole: region = update; break;
        default: region = plot; break;
        }
        RECT clip = intersect(region, update);
        if (emptyRect(clip)) continue;
        ClipGuard guard;
        // Each item gets its own clip, removed before the next, so an item cannot draw into a
        // neighbouring strip.
        pushClipRect(guard, hdc, clip);
        item->paint(dc, *this, clip);
        popClipRect(guard);
    }
    if (focusFrame && GetFocus() == hwnd && hwnd) DrawFocusRect(hdc, &update);
    if (dragCursor && currentOverlayPainter) currentOverlayPainter->paintInto(hdc);
}

// Draws the columns chosen by GGraphCurve::place, as single values or as low/high pairs. If
// several style bits are set, the line wins over stems, and stems over markers.
void GGraph::drawCurves(GSavedDC& dc, GGraphCurve& curve) {
    i32 n = curve.columnCount;
    if (n < 1) return;
    RECT plot = plotAreaRect(*this);
    // The curve's value rectangle against the plot area, before any value is read.
    double left = -curve.extentLeft.factor * curve.scaleX + curve.pixelX;
    double right = curve.extentRight.factor * curve.scaleX + curve.pixelX;
    double top = curve.pixelY - curve.extentAbove.factor * curve.scaleY;
    double bottom = curve.pixelY + curve.extentBelow.factor * curve.scaleY;
    // Skips a curve wholly outside the plot, which saves reading its values. The negated form also
    // returns when a coordinate is NaN.
    if (!(right >= plot.left && left < plot.right && bottom >= plot.top && top < plot.bottom)) return;
    HDC hdc = dc.dc();
    dc.selectPen(curve.colour);
    dc.selectSolidBrush(curve.colour);
    i32 base = curve.anchorPixelY();
    u32 style = curve.flags;
    bool byValue = curve.scaleX > 1.0;
    // Follows the two modes of place: above scale 1 the index counts values, otherwise it counts
    // pixels from firstPixel.
    auto columnX = [&](i32 i) {
        return byValue ? clampPixel((curve.firstValue + i) * curve.scaleX + curve.pixelX) : clampPixel((double)curve.firstPixel + i);
    };
    auto rowOf = [&](double v) { return clampPixel(curve.pixelY - v * curve.scaleY); };
    if (!(style & CurvePairs)) {
        const float* values = curve.valueBuffer();
        // A curve may hand out its values as one array; if it does not, they are fetched one by
        // one into the shared buffer.
        if (!values) {
            float* read = curveValues.reserve((size_t)n);
            for (i32 i = 0; i < n; ++i) read[i] = (float)curve.valueAt(i);
            values = read;
        }
        if (style & CurveLine) {
            POINT* p = curvePoints.reserve((size_t)n);
            for (i32 i = 0; i < n; ++i) p[i] = POINT{columnX(i), rowOf(values[i])};
            Polyline(hdc, p, n);
        } else if (style & CurveStems) {
            POINT* p = curvePoints.reserve((size_t)n * 2);
            for (i32 i = 0; i < n; ++i) {
                i32 x = columnX(i), y = rowOf(values[i]);
                p[2 * i] = POINT{x, base};
                // GDI leaves out a segment's last pixel, so the end goes one further. With base
                // 100 and y 60 the end is 59 and rows 100 to 60 are drawn; with y equal to base
                // one pixel remains.
                p[2 * i + 1] = POINT{x, y + (y >= base ? 1 : -1)};
            }
            drawSegments(hdc, p, (size_t)n);
        } else if (style & CurveMarkers) {
            POINT* p = curvePoints.reserve((size_t)n * 4);
            for (i32 i = 0; i < n; ++i) {
                i32 x = columnX(i), y = rowOf(values[i]);
                p[4 * i] = POINT{x - 1, y};
                // The end at x + 2 is not drawn, so the bar covers x - 1 to x + 1. With the
                // vertical bar it forms a cross three pixels wide and high.
                p[4 * i + 1] = POINT{x + 2, y};
                p[4 * i + 2] = POINT{x, y - 1};
                p[4 * i + 3] = POINT{x, y + 2};
            }
            drawSegments(hdc, p, (size_t)n * 2);
        }
        return;
    }
    const float* pairs = curve.rangeBuffer();
    if (!pairs) {
        float* read = curveValues.reserve((size_t)n * 2);
        // Pairs are interleaved, low at 2i and high at 2i + 1, the layout also expected from
        // rangeBuffer.
        for (i32 i = 0; i < n; ++i) curve.rangeAt(i, &read[2 * i], &read[2 * i + 1]);
        pairs = read;
    }
    auto pairX = [&](i32 i) { return clampPixel((double)curve.firstPixel + i); };
    if (style & CurveLine) {
        POINT* p = curvePoints.reserve((size_t)n * 2);
        for (i32 i = 0; i < n; ++i) {
            p[i] = POINT{pairX(i), rowOf(pairs[2 * i])};
            // The lows fill the first n points and the highs the next n, so that each half can be
            // drawn as a line of its own.
            p[n + i] = POINT{pairX(i), rowOf(pairs[2 * i + 1])};
        }
        Polyline(hdc, p, n);
        Polyline(hdc, p + n, n);
    } else if (style & CurveStems) {
        POINT* p = curvePoints.reserve((size_t)n * 2);
        for (i32 i = 0; i < n; ++i) {
            i32 x = pairX(i), lo = rowOf(pairs[2 * i]), hi = rowOf(pairs[2 * i + 1]);
            // A higher value has a smaller row, so the two are ordered here. The 1 added to the
            // lower end makes the stem include its last row, and leaves one pixel when both are
            // equal.
            p[2 * i] = POINT{x, std::min(lo, hi)};
            p[2 * i + 1] = POINT{x, std::max(lo, hi) + 1};
        }
        drawSegments(hdc, p, (size_t)n);
    } else if (style & CurveMarkers) {
        // A short bar at the low and at the high point, joined by a vertical segment.
        POINT* p = curvePoints.reserve((size_t)n * 6);
        for (i32 i = 0; i < n; ++i) {
            i32 x = pairX(i), lo = rowOf(pairs[2 * i]), hi = rowOf(pairs[2 * i + 1]);
            p[6 * i] = POINT{x - 1, lo};
            p[6 * i + 1] = POINT{x + 2, lo};
            p[6 * i + 2] = POINT{x - 1, hi};
            p[6 * i + 3] = POINT{x + 2, hi};
            p[6 * i + 4] = POINT{x, std::min(lo, hi)};
            p[6 * i + 5] = POINT{x, std::max(lo, hi) + 1};
        }
        drawSegments(hdc, p, (size_t)n * 3);
    }
}

// Draws only the points around the visible range, which relies on points ordered by x. An empty
// curve or a scale that is not positive draws nothing.
void GGraphPointCurve::paint(GSavedDC& dc, GGraph& graph, const RECT&) {
    if (pointCount < 1 || !(scaleX > 0)) return;
    RECT plot = plotAreaRect(graph);
    double start = -extentLeft.factor, end = extentRight.factor;
    // One pixel is added on each side of the plot, and the result is held within the curve's
    // extent.
    double from = std::max((plot.left - 1 - pixelX) / scaleX, start);
    double to = std::min((plot.right + 1 - pixelX) / scaleX, end);
    if (from > to) return;
    // findPoint gives a point at or before the left edge, so a line enters from outside the plot.
    // A negative result means that none precedes it, and drawing starts at the first point.
    i32 i = std::max(findPoint(from), 0);
    if (!(flags & CurveLine) && (flags & (CurveStems | CurveMarkers))) {
        paintColumns(dc, i, to);
        return;
    }
    // Room for all the remaining points, the most the loop can store.
    POINT* p = curvePoints.reserve((size_t)(pointCount - i));
    i32 n = 0;
    for (; i < pointCount; ++i) {
        double x, y;
        pointAt(i, &x, &y);
        p[n++] = POINT{valueToPixelX(x), valueToPixelY(y)};
        // Tested after storing, so the first point beyond the right edge is kept and the line runs
        // out of the plot.
        if (x > to) break;
    }
    dc.selectPen(colour);
    if (n > 1) Polyline(dc.dc(), p, n);
}

void GGraphPointCurve::paintColumns(GSavedDC& dc, i32 i, double to) {
    // Points of one pixel column make one mark, as high as the highest of them.
    i32 base = anchorPixelY();
    bool stems = (flags & CurveStems) != 0;
    std::vector<POINT>& p = columnMarks;
    // Emptying the member vector keeps its memory for the next paint.
    p.clear();
    auto mark = [&](i32 x, i32 y) {
        if (stems) {
            p.push_back(POINT{x, base});
            p.push_back(POINT{x, y + (y >= base ? 1 : -1)});
            return;
        }
        p.push_back(POINT{x - 1, y});
        p.push_back(POINT{x + 2, y});
        p.push_back(POINT{x, y - 1});
        p.push_back(POINT{x, y + 2});
    };
    bool any = false;
    i32 column = 0;
    double top = 0;
    for (; i < pointCount; ++i) {
        double x, y;
        pointAt(i, &x, &y);
        // Unlike the line, marks stop before the first point past the range; a NaN x stops them
        // too.
        if (!(x <= to)) break;
        i32 c = valueToPixelX(x);
        if (any && c == column) {
            // Points with values 3, 8 and 5 in one column leave a single mark at 8. It is drawn
            // once a point of another column arrives.
            if (y > top) top = y;
            continue;
        }
        if (any) mark(column, valueToPixelY(top));
        any = true;
        column = c;
        top = y;
    }
    // The last column has no successor to trigger its mark, so it is drawn here.
    if (any) mark(column, valueToPixelY(top));
    dc.selectPen(colour);
    drawSegments(dc.dc(), p.data(), p.size() / 2);
}

// Centres a box near the top of the plot, with the picture, if there is one, to the left of the
// text. Text of width 100 without a picture gives a box of 116; in a plot 400 wide it starts 142
// from the plot's left.
void GGraph::drawHintBox(GSavedDC& dc, const char* text, GDrawable* picture) {
    RECT plot = plotAreaRect(*this);
    SIZE size = graphTextExtent(text, dc.dc());
    const SIZE shown = picture ? picture->size() : SIZE{0, 0};
    const i32 lead = shown.cx ? shown.cx + 8 : 0;
    const i32 inner = std::max<i32>(size.cy, shown.cy);
    // Keeps at least 10 pixels free on each side. A plot too narrow for this leaves no positive
    // width and nothing is drawn.
    i32 room = plot.right - plot.left - 20;
    i32 width = std::min<i32>(lead + size.cx + 16, room);
    if (width <= 0) return;
    RECT r{plot.left + (plot.right - plot.left - width) / 2, plot.top + 10, 0, 0};
    r.right = r.left + width;
    r.bottom = r.top + inner + 16;
    DrawEdge(dc.dc(), &r, 6, BF_RECT);
    fillSolidRect(dc, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2}, toolkitColors.background);
    // The shorter of picture and text is centred on the height of the taller.
    if (picture) picture->draw(dc, r.left + 8, r.top + 8 + (inner - shown.cy) / 2);
    SetBkMode(dc.dc(), TRANSPARENT);
    WideTextBuffer wide(text);
    TextOutW(dc.dc(), r.left + 8 + lead, r.top + 8 + (inner - size.cy) / 2, wide.text(), wide.length());
}

// Drawn with exclusive-or, so a second call with the same selection, colour and scroll position
// removes the frame again.
void GGraph::drawSelectionFrame(GSavedDC& dc, COLORREF colour) {
    if (currentItem < 0 || (u32)currentItem >= itemCount()) return;
    double low, high;
    selection(&low, &high);
    // Nothing is drawn for a reversed selection, a NaN bound or a high end of 0.
    if (!(low <= high) || high == 0) return;
    GGraphItem* item = itemAt((u32)currentItem);
    RECT plot = plotAreaRect(*this);
    i32 x1 = item->valueToPixelX(low), x2 = item->valueToPixelX(high);
    if (x2 < plot.left - 2 || x1 >= plot.right + 2) return;
    XorMode mode(dc, background, colour);
    ClipGuard guard;
    // The clip reaches two pixels beyond the plot on both sides, matching the test above, so a
    // frame edge just outside the plot stays visible.
    pushClipCoords(guard, dc.dc(), plot.left - 2, plot.top, plot.right + 2, plot.bottom);
    drawRectOutline(dc, x1, x2 + 1, plot.top, plot.bottom);
    popClipRect(guard);
}

// Inside the plot, the value's own column stays free and a line runs on either side of it; above
// and below the plot a single line marks the column itself. Drawing it again at the same place
// erases it.
void GGraph::drawXorLine(GSavedDC& dc, COLORREF colour, double value) {
    if (currentItem < 0 || (u32)currentItem >= itemCount()) return;
    RECT plot = plotAreaRect(*this);
    RECT client;
    GetClientRect(hwnd, &client);
    i32 x = itemAt((u32)currentItem)->valueToPixelX(value);
    XorMode mode(dc, background, colour);
    if (plot.bottom > plot.top) {
        // Each side is tested separately, so at the plot's edge one of the two lines may still
        // appear.
        for (i32 side : {x - 1, x + 1})
            if (side >= plot.left && side < plot.right) drawLine(dc, side, plot.top, plot.bottom - 1);
    }
    if (plot.top > border) drawLine(dc, x, border, plot.top - 1);
    if (client.bottom - border > plot.bottom) drawLine(dc, x, plot.bottom, client.bottom - border - 1);
}

// Painted directly in the colour, so repeating the call does not remove it. Values outside the
// item's extent, and NaN, are ignored.
void GGraph::drawGridLine(GSavedDC& dc, double value, COLORREF colour, const char* label) {
    if (currentItem < 0 || (u32)currentItem >= itemCount()) return;
    GGraphItem* item = itemAt((u32)currentItem);
    if (!(value >= -item->extentLeft.factor && value <= item->extentRight.factor)) return;
    RECT plot = plotAreaRect(*this);
    i32 x = item->valueToPixelX(value);
    if (x < plot.left || x >= plot.right || plot.bottom <= plot.top) return;
    dc.selectPen(colour);
    drawLine(dc, x, plot.top, plot.bottom - 1);
    // A null or empty label leaves just the line.
    if (!label || !*label) return;
    SIZE size = graphTextExtent(label, dc.dc());
    SetBkMode(dc.dc(), TRANSPARENT);
    SetTextColor(dc.dc(), colour);
    WideTextBuffer wide(label);
    // Centres the label on the line: at x 200 a text 40 wide starts at 180. Its top is at the
    // window's border, not at the plot's.
    TextOutW(dc.dc(), x - size.cx / 2, border, wide.text(), wide.length());
}
