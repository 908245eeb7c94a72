#include "spectrum/harmonic_pane_items.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gui/controls/notes.h"
#include "gui/paint/drawing.h"
#include "gui/paint/saved_dc.h"
#include "gui/paint/text_measure.h"
#include "gui/views/graph.h"
#include "gui/views/graph_axis.h"
#include "spectrum/harmonic_page.h"
#include "spectrum/harmonic_pane.h"

void SpectrumCurve::pointAt(i32 i, double* x, double* y) {
    const HarmonicRecord& r = *records[i];
    *x = r.frequency;
    *y = phase ? phaseInDegrees(r.phase) : r.amplitude;
}

i32 SpectrumCurve::findPoint(double value) {
    // The first record not below the value (NaN frequencies sort last and count as not below).
    i32 low = 0, high = pointCount;
    while (low < high) {
        i32 mid = low + (high - low) / 2;
        if (records[mid]->frequency < value)
            low = mid + 1;
        else
            high = mid;
    }
    return low - 1;
}

// The frequency range, not the visible one: a fit over what is in view would keep the scale.
void SpectrumCurve::valueRangeX(double* low, double* high) {
    *low = phase ? -extentLeft.factor : -1.0;
    *high = extentRight.factor;
}

namespace {
// Calls visit(note number, x) for the semitones of the item's frequency range from the top down,
// the pixel clamped, until two lie 3 pixels or less apart or one falls left of the window.
template <class Visit>
void walkSemitones(const GGraphItem& item, Visit visit) {
    double end = item.extentRight.factor;
    if (!(end > 0) || !std::isfinite(end)) return;
    i32 n = (i32)std::floor(12.0 * std::log(end / 440.0) / std::log(2.0) + 0.5);
    double previous = 1e100;
    for (i32 N = n + 58; N >= 0; --N) {
        double f = 440.0 * std::pow(2.0, (N - 57) / 12.0);
        double x = std::floor(f * item.scaleX + item.pixelX);
        if (std::fabs(previous - x) <= 3) break;
        previous = x;
        if (f <= end) visit(N, graphClamp(x));
        if (x < 0) break;
    }
}

// The strip of a docked item: above or below the plot area.
RECT stripRect(const GGraphItem& item, GGraph& graph) {
    RECT plot = plotAreaRect(graph);
    if (item.dock() == GraphDockBottom)
        return RECT{plot.left, plot.bottom, plot.right, plot.bottom + graph.vertical.trailingInset - graph.border};
    return RECT{plot.left, graph.border, plot.right, plot.top};
}
}  // namespace

void NoteRuler::label(i32 number, char* text, size_t size) {
    i32 note = number % 12, octave = number / 12;
    snprintf(text, size, "%s/%s", note > 11 ? "" : noteName(note),
             octave > 15 ? "" : octaveNameIn(rulerOctaveScheme(noteSchemes().octaveStyle), octave));
}

void NoteRuler::prepare(GGraph& graph) {
    GGraphItem::prepare(graph);
    extentAbove.pixels = 0;
    if (hidden()) {
        rowHeight = 0;
        extentBelow.pixels = 0;
        return;
    }
    rowHeight = graphMeasureText("Q/").cy + 2;
    // Thickness 4 x rowHeight + 3.
    extentBelow.pixels = 4 * rowHeight + 2;
}

namespace {
// A semitone of the ruler: its tick's column and its label's row, with the label's columns
// [left, right) when the label is drawn (left == right when not).
struct RulerMark {
    i32 x, row, left, right;
};
}  // namespace

void NoteRuler::paint(GSavedDC& dc, GGraph& graph, const RECT&) {
    RECT rect = stripRect(*this, graph);
    bool docked = dock() == GraphDockBottom;
    SetTextColor(dc.dc(), textColor);
    dc.selectPen(tickColor);
    auto rowTop = [&](i32 row) { return docked ? rect.bottom - (row + 1) * rowHeight : rect.top + row * rowHeight; };
    // A label the window's edge would cut is left out, as one that comes within 2 pixels of the
    // next tick of its row (whose label follows that tick).
    RECT client{};
    const i64 edge = graph.hwnd && GetClientRect(graph.hwnd, &client) ? client.right : INT_MAX;
    i64 limits[4] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    std::vector<RulerMark> marks;
    marks.reserve(128);
    i32 widest = 0;
    char text[64];
    walkSemitones(*this, [&](i32 N, i32 x) {
        label(N, text, sizeof text);
        RulerMark mark{x, N % 4, x, x};
        const i32 w = graphTextExtent(text, dc.dc()).cx;
        if ((i64)x + 2 + w <= std::min(limits[mark.row] - 2, edge)) {
            WideTextBuffer wide(text);
            TextOutW(dc.dc(), x + 2, rowTop(mark.row), wide.text(), wide.length());
            mark.left = x + 2;
            mark.right = x + 2 + w;
            widest = std::max(widest, w);
        }
        limits[mark.row] = x;
        marks.push_back(mark);
    });
    // Each tick runs from its label's row to the base line across the rows after it, broken
    // where a lower note's label stands over it (1 pixel clear on each side). The walk went from the
    // highest note down, so those labels come later in the list.
    for (size_t i = 0; i < marks.size(); ++i) {
        const RulerMark& m = marks[i];
        i32 from = docked ? rect.top + 3 : rowTop(m.row) + rowHeight;
        const i32 to = docked ? rowTop(m.row) : rect.bottom - 3;
        i32 cuts[3], n = 0;
        for (size_t j = i + 1; j < marks.size() && (i64)marks[j].x + 3 + widest >= m.x; ++j) {
            const RulerMark& o = marks[j];
            if (o.row > m.row && o.left < o.right && o.left - 1 <= m.x && m.x < o.right + 1 && n < 3) {
                // Kept in ascending order.
                i32 k = n++;
                for (; k > 0 && cuts[k - 1] > rowTop(o.row); --k) cuts[k] = cuts[k - 1];
                cuts[k] = rowTop(o.row);
            }
        }
        for (i32 k = 0; k < n; ++k) {
            if (cuts[k] > from) drawLine(dc, m.x, from, std::min(cuts[k] - 1, to));
            from = std::max(from, cuts[k] + rowHeight);
        }
        if (from <= to) drawLine(dc, m.x, from, to);
    }
    drawHLine(dc, rect.left, rect.right - 1, docked ? rect.top + 2 : rect.bottom - 3);
}

void NoteGrid::paint(GSavedDC& dc, GGraph& graph, const RECT&) {
    RECT plot = plotAreaRect(graph);
    if (plot.bottom <= plot.top) return;
    dc.selectPen(lineColor);
    walkSemitones(*this, [&](i32, i32 x) { drawLine(dc, x, plot.top, plot.bottom - 1); });
}

void MarkerLayer::paint(GSavedDC& dc, GGraph& graph, const RECT&) { static_cast<SpectPane&>(graph).drawMarker(dc); }
