// The graph's actions, their states, and the fits.
#include <algorithm>
#include <cmath>

#include "gui/kernel/gui_texts.h"
#include "gui/menus/action_table.h"
#include "gui/views/graph.h"

namespace {
struct GraphActionName {
    u32 id;
    const char* name;
    u32 image;
    GuiText title;
};
// The registrar walks these rows in order and fills the graphActions element of the same index, so
// the count and both arrays follow from this table alone. A new action needs a row here, a case in
// onCommand and one in commandState.
const GraphActionName kGraphActions[] = {
    {GraphScaleNormal, "GGraph_SCALE_NORMAL", 9096, GuiText::GraphScaleNormal},
    {GraphScalePlus, "GGraph_SCALE_PLUS", 9092, GuiText::GraphScalePlus},
    {GraphHScalePlus, "GGraph_HSCALE_PLUS", 9094, GuiText::GraphHScalePlus},
    {GraphScaleMinus, "GGraph_SCALE_MINUS", 9093, GuiText::GraphScaleMinus},
    {GraphHScaleMinus, "GGraph_HSCALE_MINUS", 9095, GuiText::GraphHScaleMinus},
    {GraphFitX, "GGraph_FIT_TO_WINDOW_X", 9090, GuiText::GraphFitX},
    {GraphFitY, "GGraph_FIT_TO_WINDOW_Y", 9091, GuiText::GraphFitY},
    {GraphFitSelection, "GGraph_FIT_TO_SELECTION", 9098, GuiText::GraphFitSelection},
    {GraphZoom, "GGraph_ZOOM", 9099, GuiText::GraphZoom},
    {GraphScaleMenu, "GGraph_SCALE_MENU", 9097, GuiText::GraphScaleMenu},
};
const i32 kGraphActionCount = (i32)(sizeof kGraphActions / sizeof kGraphActions[0]);
// -1 is a separator.
const i32 kScaleMenuItems[] = {GraphScalePlus, GraphScaleMinus, GraphHScalePlus, GraphHScaleMinus, GraphScaleNormal, -1,
                               GraphFitX,      GraphFitY,       GraphFitSelection, -1,            GraphZoom};

// registerAction receives the address of each element, so the records have static storage rather
// than living in the registrar's constructor. They are defined before the registrar because
// objects of one source file are initialised in the order of their definitions.
GActionItem graphActions[kGraphActionCount];

// The single instance below does its work in its constructor, so the actions are registered during
// static initialisation without an explicit call.
struct GraphActionRegistrar {
    GraphActionRegistrar() {
        for (i32 i = 0; i < kGraphActionCount; ++i) {
            GActionItem& a = graphActions[i];
            a.id = kGraphActions[i].id;
            a.keyName = kGraphActions[i].name;
            a.bitmapId = kGraphActions[i].image;
            // The title is the address of the slot in the text table, not the string, so whoever
            // follows it reads what the slot holds at that moment.
            a.title = const_cast<char**>(&kxguiTexts[(u32)kGraphActions[i].title]);
            // Only the menu entry opens a popup. Its sub-items are ids from kScaleMenuItems, with
            // the separators included in the count.
            if (a.id == GraphScaleMenu) {
                a.description = const_cast<char**>(&kxguiTexts[(u32)GuiText::GraphScaleMenuGroup]);
                a.flags = ActionPopup;
                a.subItems = kScaleMenuItems;
                a.subItemCount = (i32)(sizeof kScaleMenuItems / sizeof kScaleMenuItems[0]);
            }
            registerAction(&a);
        }
    }
} graphActionRegistrar;

// A docked width or height and a data span, each as pixels plus a factor of the scale.
struct Span {
    double pixels = 0, factor = 0;
};

// What a fit along one direction finds over the visible items.
struct FitExtent {
    // Sum of the widest leading strip and the widest trailing strip, split into a fixed part and a
    // part that grows with the scale.
    double dockedPixels = 0, dockedFactors = 0;
    bool any = false;
    Span start, end;
    // The data item that starts nearest the leading edge at the current scale, or null when no
    // visible data item exists. fitAlong scrolls to it.
    GGraphItem* first = nullptr;
};

// Collects what must fit along one direction: the docked strips and the union of the data spans.
// Candidates are compared by their size in pixels at the current scale, but the winner is stored
// as pixels and factor apart, which lets fitAlong solve for a new scale.
FitExtent measureFit(GGraph& g, bool vertical) {
    FitExtent f;
    Span lead, trail;
    u32 dockLead = vertical ? GraphDockTop : GraphDockLeft, dockTrail = vertical ? GraphDockBottom : GraphDockRight;
    for (u32 i = 0; i < g.itemCount(); ++i) {
        GGraphItem& item = *g.itemAt(i);
        if (item.hidden()) continue;
        double zoom = vertical ? item.zoomY : item.zoomX;
        double scale = vertical ? g.scaleY : g.scaleX;
        if (item.dock() == dockLead || item.dock() == dockTrail) {
            Span s;
            // The extra 1 is the anchor's own pixel between the two extents, counted the same way
            // in computeGraphLayout.
            s.pixels = vertical ? item.extentAbove.pixels + 1 + item.extentBelow.pixels
                                : item.extentLeft.pixels + 1 + item.extentRight.pixels;
            s.factor = (vertical ? item.extentAbove.factor + item.extentBelow.factor
                                 : item.extentLeft.factor + item.extentRight.factor) * zoom;
            Span& widest = item.dock() == dockLead ? lead : trail;
            // Strips on the same side overlap rather than add up, so only the widest counts. On a
            // tie the earlier item stays.
            if (s.pixels + s.factor * scale > widest.pixels + widest.factor * scale) widest = s;
            continue;
        }
        // Floating items that carry no data, such as decorations, do not influence the fit.
        if (!item.isData()) continue;
        double low, high;
        if (vertical) {
            item.valueRangeY(&low, &high);
            // Zero is pulled into the range so that the base line stays in view even when all
            // values lie on one side of it.
            low = std::min(low, 0.0);
            high = std::max(high, 0.0);
        } else {
            item.valueRangeX(&low, &high);
        }
        const GraphPair& anchor = vertical ? item.anchorY : item.anchorX;
        // Vertically the data runs from its high end (top) down to its low end.
        Span s{(double)anchor.pixels, (anchor.factor + (vertical ? -high : low)) * zoom};
        // With anchor factor 0, zoom 1 and values from -2 to 8, the vertical start factor is -8
        // and the end factor is 2, which makes a span of 10 units.
        Span e{(double)anchor.pixels, (anchor.factor + (vertical ? -low : high)) * zoom};
        if (!f.any || s.pixels + s.factor * scale < f.start.pixels + f.start.factor * scale) {
            f.start = s;
            f.first = &item;
        }
        // Start and end are chosen independently and may come from different items.
        if (!f.any || e.pixels + e.factor * scale > f.end.pixels + f.end.factor * scale) f.end = e;
        f.any = true;
    }
    f.dockedPixels = lead.pixels + trail.pixels;
    f.dockedFactors = lead.factor + trail.factor;
    return f;
}
}  // namespace

void GGraph::fitX() { fitAlong(false); }
void GGraph::fitY() { fitAlong(true); }

// Solves pixels + factors x scale = available size for the scale, then scrolls the start of the
// data to the leading edge. With a client width of 1000, 50 docked pixels, a border of 5 and 10
// units of data, room is 940 and the scale becomes 936 / 10 = 93.6 before the limits apply.
void GGraph::fitAlong(bool isVertical) {
    GScrollRange& range = isVertical ? vertical : horizontal;
    if (!scalable || range.page <= 1 || !hwnd) return;
    FitExtent f = measureFit(*this, isVertical);
    RECT client;
    GetClientRect(hwnd, &client);
    double factors = f.dockedFactors + (f.any ? f.end.factor - f.start.factor : 0);
    double room = (isVertical ? client.bottom : client.right) - f.dockedPixels - 2.0 * border -
                  (f.any ? f.end.pixels - f.start.pixels : 0);
    double& scale = isVertical ? scaleY : scaleX;
    // Four pixels are kept spare. Without enough room, or with nothing that grows with the scale,
    // the old scale stays, which also avoids a division by zero; the scrolling below still takes
    // place.
    if (room > 4 && factors != 0)
        scale = std::max(std::min((room - 4) / factors, isVertical ? maxScaleY : maxScaleX), isVertical ? minScaleY : minScaleX);
    invalidateLayout();
    if (f.first) {
        // The start of the data (its high end, vertically) to the leading edge.
        double low, high, start;
        if (isVertical) {
            f.first->valueRangeY(&low, &high);
            // pixelY is the row of value zero and rows grow downwards, so the top of the data lies
            // above it. Zero is included here as in measureFit, so both agree on where the data
            // starts.
            start = f.first->pixelY - std::max(high, 0.0) * f.first->scaleY;
        } else {
            f.first->valueRangeX(&low, &high);
            start = f.first->pixelX + low * f.first->scaleX;
        }
        // The change is made on copies, and both directions are handed to setScrollState together.
        GScrollRange h = horizontal, v = vertical;
        GScrollRange& moved = isVertical ? v : h;
        // start is a window coordinate that already contains minus the origin plus the inset, so
        // this converts it back to a content position. With origin 100, inset 30 and start 50 the
        // position asked for is 120, which moves the start from 50 to 30, the edge of the plot.
        moved.setPosition(moved.origin + (i64)std::floor(start) - moved.leadingInset);
        setScrollState(h, v);
    }
    notifyParents(GraphViewChanged);
}

// The horizontal fit must come first: a curve's vertical range covers just the columns in view.
// The relayout between the two recomputes those columns, otherwise fitY would measure the columns
// of the old horizontal scale.
void GGraph::fitToWindow() {
    fitX();
    relayout();
    fitY();
}

// Measures the selection at scale 1 and takes the ratio of the page to that width as the new
// scale. A selection 500 pixels wide at scale 1 on a page of 1000 gives scale 2, held within the
// limits.
void GGraph::zoomToSelection() {
    if (!scalable || horizontal.page <= 1 || currentItem < 0 || (u32)currentItem >= itemCount()) return;
    double low, high;
    selection(&low, &high);
    double saved = scaleX;
    scaleX = 1.0;
    invalidateLayout();
    GGraphItem& item = *itemAt((u32)currentItem);
    i64 p1 = graphLinearPixel(item, low), p2 = graphLinearPixel(item, high);
    // An empty or reversed selection, or one whose ends fall on the same pixel, gives no usable
    // divisor, so the previous scale is put back.
    if (p2 <= p1) {
        scaleX = saved;
        invalidateLayout();
        return;
    }
    scaleX = std::max(std::min((double)horizontal.page / (double)(p2 - p1), maxScaleX), minScaleX);
    invalidateLayout();
    // Scrolls by the distance between the selection's start and the leading edge of the plot,
    // measured at the new scale.
    scrollOriginBy(graphLinearPixel(item, low) - horizontal.leadingInset);
    notifyParents(GraphViewChanged);
}

bool GGraph::onCommand(u32 command, GStateQuery* query) {
    switch (command) {
    case GraphScaleNormal: setScale(normalScaleX, normalScaleY); return true;
    case GraphScalePlus:
    // The plain plus and minus change the vertical scale only; the H variants below change the
    // horizontal one.
    case GraphScaleMinus: setScale(scaleX, nextScale(scaleY, command == GraphScalePlus)); return true;
    case GraphHScalePlus:
    case GraphHScaleMinus: setScale(nextScale(scaleX, command == GraphHScalePlus), scaleY); return true;
    case GraphFitX: fitX(); return true;
    case GraphFitY: fitY(); return true;
    case GraphFitSelection: zoomToSelection(); return true;
    case GraphZoom: toggleZoom(); return true;
    default: return GUserImage::onCommand(command, query);
    }
}

// Mirrors the limits that the commands work within, so an action is disabled where it could not
// change anything, for example a further step at the maximum scale.
i32 GGraph::commandState(u32 command) {
    auto disabledIf = [](bool off) { return off ? CommandDisabled : CommandEnabled; };
    switch (command) {
    case GraphScaleNormal: return disabledIf(!scalable || (scaleX == normalScaleX && scaleY == normalScaleY));
    case GraphScalePlus: return disabledIf(!scalable || scaleY >= maxScaleY);
    case GraphScaleMinus: return disabledIf(!scalable || scaleY <= minScaleY);
    case GraphHScalePlus: return disabledIf(!scalable || scaleX >= maxScaleX);
    case GraphHScaleMinus: return disabledIf(!scalable || scaleX <= minScaleX);
    // With equal limits, a fit could only clamp to the one scale allowed.
    case GraphFitX: return disabledIf(!scalable || minScaleX == maxScaleX);
    case GraphFitY: return disabledIf(!scalable || minScaleY == maxScaleY);
    case GraphFitSelection: {
        double low, high;
        selection(&low, &high);
        // The negated comparison disables the command for an empty or reversed selection and also
        // when a bound is NaN.
        return disabledIf(!scalable || !(low < high));
    }
    case GraphZoom: return disabledIf(!scalable);
    case 178:
    case GraphScaleMenu: return CommandEnabled;
    default: return GUserImage::commandState(command);
    }
}

i32 GGraph::commandChecked(u32 command) {
    if (command == GraphZoom) return zoomMode() ? 1 : 0;
    return GUserImage::commandChecked(command);
}
