// The spectrum pane's marker, its mouse and hover feedback, and its view record.
#include <algorithm>
#include <cmath>

#include "app/app_settings.h"
#include "app/pane_color_groups.h"
#include "gui/input/input_event.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/saved_dc.h"
#include "spectrum/harmonic_hover.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_pane_items.h"

namespace {
// Marker and hover lines: XOR of the marker colour over the background.
COLORREF xorColour() {
    // XORed over the background 377 this gives colour 383: with 0xFFFFFF behind and 0x0000FF
    // wanted, the pen is 0xFFFF00. Drawing the same again brings the background back.
    CommandRange& c = spectrumPaneColors.colours;
    return (c.valueOf(377) ^ c.valueOf(383)) & 0xFFFFFF;
}

// Raster mode XOR for the scope.
struct XorScope {
    HDC dc;
    int old;
    explicit XorScope(HDC dc) : dc(dc), old(SetROP2(dc, R2_XORPEN)) {}
    ~XorScope() { SetROP2(dc, old ? old : R2_COPYPEN); }
};
}  // namespace

// A hidden item keeps the place it last had: the mappings are the axes', shown while there are records.
double SpectPane::frequencyAt(i32 x) const {
    const GGraphItem& c = *itemAt(PaneFrequencyAxis);
    return (x - c.pixelX) / c.scaleX;
}

i32 SpectPane::pixelOf(double frequency) const {
    const GGraphItem& c = *itemAt(PaneFrequencyAxis);
    return graphClamp(std::floor(frequency * c.scaleX + c.pixelX));
}

double SpectPane::valueAtY(i32 y, bool phase) const {
    // Client y grows downwards, so it is taken from the zero line, which both curves share; only
    // the scale differs. With that line at 300, y 200 is amplitude 10000 at scale 0.01 and 50
    // degrees at scale 2.
    return (itemAt(PaneAmplitudeAxis)->pixelY - y) / itemAt(phase ? PanePhase : PaneAmplitude)->scaleY;
}

i32 SpectPane::pixelOfValue(double value, bool phase) const {
    return graphClamp(std::floor(itemAt(PaneAmplitudeAxis)->pixelY - value * itemAt(phase ? PanePhase : PaneAmplitude)->scaleY));
}

void SpectPane::selectNearest(double f) {
    if (recordCount < 1) return;
    i32 low = 0, high = recordCount - 1;
    while (low <= high) {
        i32 mid = (low + high) >> 1;
        double at = records[mid]->frequency;
        if (at == f) {
            setMarker(mid);
            return;
        }
        if (f > at)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // low is now the first record above the frequency, or recordCount when there is none. Between
    // 100 and 200, 140 picks 100 (40 against 60), and 150 picks 200 because the test is a strict
    // less.
    i32 i = low;
    if (i <= 0)
        i = 0;
    else if (i >= recordCount)
        i = recordCount - 1;
    else if (std::fabs(records[i - 1]->frequency - f) < std::fabs(records[i]->frequency - f))
        i = i - 1;
    setMarker(i);
}

void SpectPane::setMarker(i32 index) {
    if (itemAt(PaneMarker)->hidden() || index == markerIndex) return;
    if (markerIndex < -1) markerIndex = -1;
    if (markerIndex >= recordCount) markerIndex = recordCount - 1;
    if (index >= recordCount) index = recordCount - 1;
    if (index < -1) index = -1;
    if (hwnd) {
        GSavedDC dc(hwnd);
        // The XOR draw at the old index erases the marker and the one at the new index shows it,
        // so markerIndex must change between the two. At -1 drawMarker draws nothing.
        drawMarker(dc);
        markerIndex = index;
        drawMarker(dc);
    } else {
        markerIndex = index;
    }
    if (index >= 0) scrollToValue(PaneAmplitude, records[index]->frequency);
}

void SpectPane::drawMarker(GSavedDC& dc) {
    if (recordCount < 1 || markerIndex < 0) return;
    i32 x = pixelOf(records[markerIndex]->frequency);
    RECT plot = plotAreaRect(*this);
    // One of the two lines may still be in view: in a plot from 40 to 500, x 39 draws only the
    // line at 40, and x 500 only the one at 499.
    if (!(x + 1 >= plot.left && x - 1 < plot.right) || plot.bottom <= plot.top) return;
    XorScope mode(dc.dc());
    dc.selectPen(xorColour());
    for (i32 side : {x - 1, x + 1})
        if (side >= plot.left && side < plot.right) drawLine(dc, side, plot.top, plot.bottom - 1);
}

bool SpectPane::handleMouse(GInputEvent* event) {
    if (recordCount > 0) {
        selectNearest(frequencyAt(event->x));
        notify(PaneMarkerMoved);
    }
    if (event->isPress() && event->button == ButtonMiddle) {
        toggleZoom();
        return true;
    }
    return GGraph::handleMouse(event);
}

bool SpectPane::handleCapturedMouse(GInputEvent* event) {
    if (recordCount > 0) {
        selectNearest(frequencyAt(event->x));
        notify(PaneMarkerMoved);
    }
    return GGraph::handleCapturedMouse(event);
}

bool SpectPane::hitTestHover(i32 x, i32 y, HCURSOR* cursor) {
    *cursor = LoadCursor(nullptr, IDC_ARROW);
    RECT plot = plotAreaRect(*this);
    if (!hasData || !rectContainsPoint(plot, x, y)) return false;
    const GGraphItem& c = *itemAt(PaneAmplitude);
    double fx = frequencyAt(x), fy = valueAtY(y, false);
    // Written as a negated whole so that a NaN fails. With an end of 1000 Hz the hit area reaches
    // to just below 1010 Hz.
    if (!(fy >= -c.extentBelow.factor && fy < kPaneAmplitudeTop && fx >= -c.extentLeft.factor && fx < frequencyEnd() + 10))
        return false;
    *cursor = nullptr;
    return true;
}

i32 SpectPane::overtoneStep(i32 x) const {
    if (!(appSettings.Spectrum.Pane.drawFlags & PaneOvertoneLines)) return 0;
    // The distance from 0 Hz is the step, so line k stands at k + 1 times the frequency: with 0 Hz
    // at 50 and x at 150 the step is 100, and the first line, at 250, is twice the frequency. Left
    // of 0 Hz it is negative and gives no lines.
    return graphClamp((double)x - pixelOf(0.0));
}

void SpectPane::drawCrossHair(GSavedDC& dc, i32 x, i32 y, i32 step) {
    RECT client;
    GetClientRect(hwnd, &client);
    XorScope mode(dc.dc());
    SetBkColor(dc.dc(), toolkitColors.window);
    COLORREF colour = xorColour();
    dc.selectStylePen(colour, PS_COSMETIC | PS_DOT);
    drawHLine(dc, 0, client.right - 1, y);
    drawLine(dc, x, 0, client.bottom - 1);
    if (step >= 1) {
        dc.selectStylePen(colour, PS_COSMETIC | PS_ALTERNATE);
        for (i32 k = 1; k <= 4; ++k) {
            i64 at = (i64)x + (i64)k * step;
            if (at >= client.right) break;
            drawLine(dc, (i32)at, 0, client.bottom - 1);
        }
    }
}

bool SpectPane::crossHairShown() const { return hover && hover->shown; }

bool SpectPane::pointerOver() const { return hover && hover->active; }

// A repaint wipes the feedback from what it paints: it is drawn there again. One of the whole window
// leaves none behind: its overtone lines then follow the scale and the switch as they are now.
void SpectPane::paint(HDC hdc, const RECT& update, bool erase) {
    GGraph::paint(hdc, update, erase);
    if (!hover || !hover->shown) return;
    RECT client;
    GetClientRect(hwnd, &client);
    // After a partial paint the lines outside the update still stand with the old step, so it may
    // change only when the whole window was painted.
    if (update.left <= 0 && update.top <= 0 && update.right >= client.right && update.bottom >= client.bottom)
        hover->shownStep = overtoneStep(hover->shownX);
    GSavedDC dc(hdc);
    ClipGuard guard;
    // Without the clip the XOR would erase the crosshair outside the update, where the paint had
    // not wiped it.
    pushClipRect(guard, hdc, update);
    drawCrossHair(dc, hover->shownX, hover->shownY, hover->shownStep);
    popClipRect(guard);
}

// Moved pixels would carry the feedback along: it is taken off first and drawn again after.
void SpectPane::scrollWithMargins(i64 dx, i64 dy) {
    const bool shown = hover && hover->shown;
    if (shown) {
        GSavedDC dc(hwnd);
        drawCrossHair(dc, hover->shownX, hover->shownY, hover->shownStep);
        // While this is false, a paint during the scroll leaves the crosshair out; drawn there, it
        // would be erased by the XOR below.
        hover->shown = false;
    }
    GGraph::scrollWithMargins(dx, dy);
    if (shown) {
        hover->shown = true;
        GSavedDC dc(hwnd);
        drawCrossHair(dc, hover->shownX, hover->shownY, hover->shownStep);
    }
}

void SpectPane::writeViewState(GBag& bag) {
    if (!hasData) return;
    bagWriteF64(bag, scaleX);
    // A scale of 0.02 over a reset scale of 0.01 is stored as 2.
    bagWriteF64(bag, normalScaleY != 0 ? scaleY / normalScaleY : scaleY);
    bagWriteU64(bag, (u64)horizontal.origin);
    bagWriteU64(bag, (u64)vertical.origin);
}

void SpectPane::readViewState(GBag& bag) {
    // A record written with data must be read with data too, or its 32 bytes stay unread in the
    // bag.
    if (!hasData) return;
    struct {
        f64 scaleX, scaleY;
        u64 originX, originY;
    } stored;
    static_assert(sizeof stored == 32, "the view record is 32 bytes");
    // The record is read whole before applyView, so a short bag that throws leaves the view as it
    // was.
    bagReadBytes(bag, &stored, sizeof stored);
    GGraphView view;
    view.scaleX = stored.scaleX;
    view.scaleY = stored.scaleY;
    view.originX = stored.originX;
    view.originY = stored.originY;
    applyView(view);
}

SpectrumHoverTracker::SpectrumHoverTracker(SpectPane* pane) : GHoverTracker(pane, HoverPlain), pane(pane) {}

void SpectrumHoverTracker::follow(i32 x, i32 y) {
    HCURSOR cursor = nullptr;
    bool hit = pane->hitTestHover(x, y, &cursor);
    SetCursor(cursor);
    GSavedDC dc(pane->hwnd);
    const bool was = shown;
    // The erase must use the stored point and step, exactly as drawn; a step worked out anew could
    // differ and leave lines behind.
    if (shown) pane->drawCrossHair(dc, shownX, shownY, shownStep);
    shown = false;
    if (hit) {
        shownX = x;
        shownY = y;
        shownStep = pane->overtoneStep(x);
        pane->drawCrossHair(dc, x, y, shownStep);
        shown = true;
    }
    // Leaving the hit area is told once, through was; further moves outside it are silent.
    if (was || shown) pane->hoverEnded();
}

void SpectrumHoverTracker::onLeave() {
    if (shown && pane->hwnd) {
        GSavedDC dc(pane->hwnd);
        pane->drawCrossHair(dc, shownX, shownY, shownStep);
    }
    shown = false;
    pane->hoverEnded();
}
