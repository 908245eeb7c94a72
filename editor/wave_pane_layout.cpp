// The wave pane's recalculation: its graph items from the sound's format and the view options,
// the lanes of the tracks, and the refresh of the visible data.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "app/program_texts.h"
#include "core/window_map.h"
#include "editor/wave_pane.h"
#include "editor/wave_pane_items.h"
#include "editor/wave_view_options.h"
#include "gui/kernel/application.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/posting.h"
#include "gui/kernel/window_procedure.h"
#include "gui/paint/colors.h"
#include "gui/views/graph_axis.h"
#include "mm/sound_format.h"

void WaveFrameAxis::place(GGraph& graph) {
    GGraphCurve::place(graph);
    WavePane& pane = static_cast<WavePane&>(graph);
    FrameAxisView& view = pane.frameView;
    view.pixelsPerFrame = scaleX;
    view.origin = pixelX;
    view.firstFrame = std::max(firstValue, 0.0);
    if (scaleX > 1.0) {
        view.firstColumn = (i32)std::floor(firstValue * scaleX + pixelX);
        view.endFrame = firstValue + columnCount;
    } else {
        view.firstColumn = firstPixel;
        view.endFrame = scaleX == 1.0 ? firstValue + columnCount : lastValue;
    }
    view.endFrame = std::min(view.endFrame, (double)pane.frameCount);
    view.columnCount = columnCount > 0 ? (u32)columnCount : 0;
}

// The buffer's frame index of curve value i (mode 0), or its column index of curve column i.
static i64 bufferIndex(const WaveTrackCurve& c, i32 i) {
    const WavePane& pane = *c.pane;
    if (pane.viewData.readMode == WaveReadMode::EveryFrame) return (i64)(c.firstValue + i - pane.frameView.firstFrame);
    return (i64)c.firstPixel + i - pane.frameView.firstColumn;
}

void WaveTrackCurve::paint(GSavedDC& dc, GGraph& graph, const RECT& clip) {
    if (pane->suspension || !pane->viewData.values) return;
    GGraphCurve::paint(dc, graph, clip);
}

double WaveTrackCurve::valueAt(i32 i) {
    const WaveViewData& data = pane->viewData;
    i64 k = bufferIndex(*this, i);
    u64 at = (u64)k * stride + offset;
    if (k < 0 || !data.values || at >= data.count) return 0.0;
    return data.values[at] * pane->levelScale;
}

void WaveTrackCurve::rangeAt(i32 i, float* low, float* high) {
    const WaveViewData& data = pane->viewData;
    i64 k = bufferIndex(*this, i);
    u64 at = (u64)k * stride + offset;
    if (k < 0 || !data.values || at + 1 >= data.count) {
        *low = *high = 0.0f;
        return;
    }
    *low = (float)(data.values[at] * pane->levelScale);
    *high = (float)(data.values[at + 1] * pane->levelScale);
}

void WaveLevelAxis::prepare(GGraph& graph) {
    GGraphAxis::prepare(graph);
    // Labels at the left stand right of the title boxes: the axis moves right, away from them.
    const bool labelsLeft = !hidden() && (flags & AxisLabels) && !(flags & AxisLabelsFar);
    const i32 labelsFrom = extentLeft.pixels + graph.border + labelRect.left;
    if (labelsLeft && labelsFrom < clearLeft) extentLeft.pixels += clearLeft - labelsFrom;
    // Beside its neighbour: past the neighbour's whole width, away from the plot.
    if (!beside) return;
    const i32 width = 1 + beside->extentLeft.pixels + beside->extentRight.pixels;
    extentLeft.pixels += width;
}

void WaveLevelAxis::labelText(char* out, u32 size, double value) const {
    if (kind != LevelDecibels) {
        GGraphAxis::labelText(out, size, value);
        return;
    }
    double level = std::fabs(value) / (kWaveLaneSpan / 2);
    if (level <= 0)
        snprintf(out, size, "-inf");
    else
        snprintf(out, size, "%.1f", 20.0 * std::log10(level));
}

void WaveRuler::paint(GSavedDC& dc, GGraph& graph, const RECT& clip) { static_cast<WavePane&>(graph).paintOverlays(dc, clip); }

namespace {
// A vertical item of one lane: anchored at the lane's middle, spanning its values; with a zoom its
// values are the lane's divided by it.
void placeInLane(GGraphItem* item, const GraphPair& top, double zoom = 1.0) {
    item->zoomY = zoom;
    item->anchorY.pixels = top.pixels;
    item->anchorY.factor = (top.factor + kWaveLaneSpan / 2) / zoom;
    item->extentAbove.factor = item->extentBelow.factor = kWaveLaneSpan / 2 / zoom;
}

// What one lane value is in an axis kind's own values.
double kindZoom(u32 kind, double levelScale) {
    const double full = kWaveLaneSpan / 2;
    return kind == LevelValues ? levelScale : kind == LevelFactors ? full : kind == LevelPercent ? full / 100 : 1.0;
}

}  // namespace

COLORREF waveTrackColour(const TrackRecord& record, u32 track, u32 tracks) {
    if (record.color != 0xFFFFFFFFu) return record.color & 0xFFFFFF;
    return blendColor((i32)tracks, WavePane::colour(WaveColorFirstVoice), WavePane::colour(WaveColorLastVoice), (i32)track);
}

void WavePane::recalculate(bool relayout) {
    titleHeight = std::max<i32>(17, graphMeasureText("Ag").cy);
    clearToolPoints();
    for (u32 i = 0; i < itemCount(); ++i) delete itemAt(i);
    arrayFree(items);
    dropRetiredItems();
    delete[] lanes;
    lanes = nullptr;
    laneCount = 0;
    firstCurve = endCurve = 0;
    currentItem = 0;
    builtLanes.clear();
    builtFrom = builtTo = 0;
    widestLane = -1;
    stackedLanes = false;
    frameView.tracks.clear();
    const u32 view = waveViewOptions.viewFlags;
    if (format && hasSound()) {
        const u32 tracks = format->trackCount();
        u32 active = 0;
        for (u32 t = 0; t < tracks; ++t) active += (format->tracks[t].flags & trackSelected) ? 1 : 0;
        const double rate = format->sampleRate ? format->sampleRate : 1;

        WaveFrameAxis* frames = new WaveFrameAxis;
        frames->extentRight.factor = (double)frameCount;
        addItem(frames);
        addItem(new WaveRuler);
        GGraphAxis* time = new GGraphAxis;
        time->lineColour = time->tickColour = colour(WaveColorStrokes);
        time->labelColour = time->titleColour = colour(WaveColorDigits);
        if (!(view & WaveRulerShown))
            time->flags |= 1;  // hidden
        else if (view & WaveRulerOther)
            time->flags |= GraphDockTop | AxisLabels | AxisShortTicks | AxisTicksFar | AxisLabelsFar;
        else
            time->flags |= GraphDockBottom | AxisLabels | AxisShortTicks;
        if (dataKind == WaveSamples) {
            time->zoomX = rate;
            time->extentRight.factor = (double)frameCount / rate;
            if (view & WaveMilliseconds) time->flags |= AxisTime;
        } else {
            time->extentRight.factor = (double)frameCount;
        }
        addItem(time);

        // Tracks in the order of their layers.
        std::vector<u32> order(tracks);
        for (u32 t = 0; t < tracks; ++t) order[t] = t;
        std::stable_sort(order.begin(), order.end(), [&](u32 a, u32 b) { return format->tracks[a].layer < format->tracks[b].layer; });

        const u32 mode = view & WaveTrackModeMask;
        lanes = new WaveLane[std::max<u32>(tracks, 1)];
        GraphPair top{titleHeight, 0.0};
        auto addLane = [&](i32 track, bool folded) -> WaveLane& {
            WaveLane& lane = lanes[laneCount++];
            lane.track = track;
            lane.top = top;
            lane.folded = folded;
            lane.shown = track >= 0 && (u32)track < tracks && (format->tracks[(u32)track].flags & trackSelected) != 0;
            return lane;
        };
        firstCurve = itemCount();
        if (dataKind != WaveSamples) {
            addLane(0, false);
            GGraphItem* span = new GGraphRangeItem;
            placeInLane(span, top);
            span->extentRight.factor = (double)frameCount;
            addItem(span);
        } else if (mode == WaveTrackOverlap) {
            WaveLane& lane = addLane(-1, false);
            lane.shown = active > 0;
            i32 drawn = 0;
            for (u32 k = 0; k < tracks && drawn < waveViewOptions.overlapLimit; ++k) {
                u32 t = order[k];
                if (!(format->tracks[t].flags & trackSelected)) continue;
                WaveTrackCurve* curve = new WaveTrackCurve(this, (i32)t);
                placeInLane(curve, top);
                curve->extentRight.factor = (double)frameCount;
                curve->flags = waveViewOptions.styleFlags & WaveStyleMask;
                curve->colour = waveTrackColour(format->tracks[t], t, tracks);
                if (lane.curve < 0) lane.curve = (i32)itemCount();
                lane.plotted = true;
                addItem(curve);
                frameView.tracks.push_back(t);
                ++drawn;
            }
            std::sort(frameView.tracks.begin(), frameView.tracks.end());
        } else {
            // A lane per track; its items are made while it is near the plot (buildLaneItems).
            stackedLanes = true;
            for (u32 k = 0; k < tracks; ++k) {
                u32 t = order[k];
                bool on = (format->tracks[t].flags & trackSelected) != 0;
                if (mode == WaveTrackActive && !on) continue;
                if (mode == WaveTrackShrink && !on) {
                    // Only its title strip, which lies above `top`.
                    addLane((i32)t, true);
                    top.pixels += titleHeight;
                    continue;
                }
                addLane((i32)t, false).plotted = true;
                top.pixels += titleHeight;
                top.factor += kWaveLaneSpan;
            }
            // The lane of the widest title sets the width of the axes' strip: its items are always made.
            char label[160];
            i32 widest = -1;
            for (i32 i = 0; i < laneCount; ++i) {
                if (!lanes[i].plotted) continue;
                laneTitle(i, label, sizeof label, active, order.data());
                const i32 width = graphMeasureText(label).cx;
                if (width > widest) widest = width, widestLane = i;
            }
        }
        if (!stackedLanes) {
            endCurve = itemCount();
            for (i32 i = 0; i < laneCount; ++i) addLevelAxes(i, active, order.data());
            builtTo = laneCount;
            addItem(new WaveGrid);
        } else {
            addItem(new WaveGrid);
            i32 from, to;
            lanesInSight(kWaveLanePagesBuilt, &from, &to);
            buildLaneItems(from, to);
        }
    }
    if (relayout) {
        invalidateLayout();
        if (hwnd) invalidate();
        if (!redrawLock) notifyOwner(WavePaneChanged, nullptr);
    }
}

void WavePane::laneTitle(i32 i, char* label, size_t size, u32 active, const u32* order) const {
    const WaveLane& lane = lanes[i];
    const u32 tracks = format->trackCount();
    if (waveViewOptions.trackMode() == WaveTrackOverlap && active > 1) {
        snprintf(label, size, ravoText(RavoText::WaveShownTracks), (int)active, (int)tracks);
        return;
    }
    u32 t = lane.track >= 0 ? (u32)lane.track : order[0];
    if (lane.track < 0)
        for (u32 k = 0; k < tracks; ++k)
            if (format->tracks[order[k]].flags & trackSelected) {
                t = order[k];
                break;
            }
    int n = snprintf(label, size, ravoText(RavoText::WaveTrackLabel), (int)t + 1);
    const char* info = format->tracks[t].info;
    if (n > 0 && info[0] && (size_t)n < size) snprintf(label + n, size - (size_t)n, ": %.32s", info);
}

void WavePane::addLevelAxes(i32 i, u32 active, const u32* order) {
    // Level axes: the four kinds over the common lane of overlapping tracks (values, then factors
    // beside the plot at the left; percent, then decibels at the right), else one per lane.
    const WaveLane& lane = lanes[i];
    const u32 view = waveViewOptions.viewFlags, mode = view & WaveTrackModeMask;
    if (lane.folded || (dataKind == WaveSamples && !lane.plotted && mode != WaveTrackOverlap)) return;
    const bool four = dataKind == WaveSamples && mode == WaveTrackOverlap && active > 0;
    const u32 single = dataKind == WaveSamples && (view & WaveDecibels) ? LevelDecibels : LevelValues;
    const u32 firstKind = four ? LevelValues : single, endKind = four ? LevelDecibels + 1 : single + 1;
    WaveLevelAxis* sides[2] = {nullptr, nullptr};
    char label[160];
    for (u32 kind = firstKind; kind < endKind; ++kind) {
        WaveLevelAxis* level = new WaveLevelAxis;
        level->kind = kind;
        const bool right = four && kind >= LevelPercent;
        level->flags |= AxisVertical | AxisLabels | AxisShortTicks;
        level->flags |= right ? GraphDockRight | AxisTicksFar | AxisLabelsFar : GraphDockLeft;
        level->beside = sides[right];
        sides[right] = level;
        // The title boxes of these modes stand at the left edge.
        if (dataKind == WaveSamples && (mode == WaveTrackAll || mode == WaveTrackShrink) && !right)
            level->clearLeft = WaveTitleBoxClear;
        level->lineColour = level->tickColour = colour(WaveColorAxis);
        level->labelColour = level->titleColour = colour(WaveColorDigits);
        placeInLane(level, lane.top, kindZoom(kind, dataKind == WaveSamples ? levelScale : 1.0));
        // The label beside the plot: on the inner axis at the left.
        if (dataKind == WaveSamples && kind == (four ? LevelFactors : single)) {
            laneTitle(i, label, sizeof label, active, order);
            level->setTitles(nullptr, label);
        }
        addItem(level);
    }
}

void WavePane::lanesInSight(i32 pages, i32* from, i32* to) const {
    // The plot's span in content values, widened by the pages; the lanes' tops ascend.
    const double page = (double)std::max<i64>(vertical.page, 1);
    const double low = (double)vertical.origin - contentOffsetY - pages * page;
    const double high = (double)vertical.origin - contentOffsetY + (pages + 1) * page;
    const double span = kWaveLaneSpan * scaleY;
    const WaveLane* begin = lanes;
    const WaveLane* end = lanes + laneCount;
    const WaveLane* first = std::partition_point(begin, end, [&](const WaveLane& l) { return l.top.at(scaleY) + span < low; });
    const WaveLane* last = std::partition_point(first, end, [&](const WaveLane& l) { return l.top.at(scaleY) - titleHeight <= high; });
    *from = (i32)(first - lanes);
    *to = (i32)(last - lanes);
}

void WavePane::buildLaneItems(i32 from, i32 to) {
    // The items after the curves' start are the lanes' and the grid, which stays last. Those of
    // before are deleted at the next paint: a caller may hold one meanwhile (a zoom's anchor).
    GGraphItem* grid = itemAt(itemCount() - 1);
    for (u32 i = firstCurve; i + 1 < itemCount(); ++i) retiredItems.push_back(itemAt(i));
    items.count = firstCurve;
    for (i32 i : builtLanes) lanes[i].curve = -1;
    // The first and the last lane bound the content, the widest title the axes' strip.
    builtLanes.clear();
    builtFrom = std::max(from, 0);
    builtTo = std::min(to, laneCount);
    for (i32 i : {0, widestLane, laneCount - 1})
        if (i >= 0 && i < laneCount && (i < builtFrom || i >= builtTo)) builtLanes.push_back(i);
    for (i32 i = builtFrom; i < builtTo; ++i) builtLanes.push_back(i);
    std::sort(builtLanes.begin(), builtLanes.end());
    builtLanes.erase(std::unique(builtLanes.begin(), builtLanes.end()), builtLanes.end());

    const u32 tracks = format->trackCount();
    frameView.tracks.clear();
    for (i32 i : builtLanes) {
        WaveLane& lane = lanes[i];
        if (lane.folded) {
            GGraphItem* strip = new GGraphItem;
            strip->anchorY = lane.top;
            addItem(strip);
            continue;
        }
        const u32 t = (u32)lane.track;
        WaveTrackCurve* curve = new WaveTrackCurve(this, (i32)t);
        placeInLane(curve, lane.top);
        curve->extentRight.factor = (double)frameCount;
        curve->flags = waveViewOptions.styleFlags & WaveStyleMask;
        curve->colour = waveTrackColour(format->tracks[t], t, tracks);
        lane.curve = (i32)itemCount();
        addItem(curve);
        frameView.tracks.push_back(t);
    }
    endCurve = itemCount();
    std::sort(frameView.tracks.begin(), frameView.tracks.end());
    for (i32 i : builtLanes) addLevelAxes(i, 0, nullptr);
    addItem(grid);
}

void WavePane::dropRetiredItems() {
    for (GGraphItem* item : retiredItems) delete item;
    retiredItems.clear();
}

bool WavePane::keepLanesInSight() {
    if (!stackedLanes || !laneCount) return false;
    i32 from, to;
    lanesInSight(0, &from, &to);
    if (from >= builtFrom && to <= builtTo) return false;
    lanesInSight(kWaveLanePagesBuilt, &from, &to);
    buildLaneItems(from, to);
    // The new items measure themselves; the content and the strips stay as they were.
    for (u32 i = firstCurve; i < itemCount(); ++i) itemAt(i)->prepare(*this);
    return true;
}

void WavePane::setScrollState(const GScrollRange& h, const GScrollRange& v) {
    GGraph::setScrollState(h, v);
    if (keepLanesInSight()) placeItems();
    refreshData();
}

namespace {
// Gives the pane's fill a slice on each idle turn of the message loop while slices are left. A
// slice that throws ends the fill with what it read, and the failure is said; nothing leaves the
// loop's idle chain.
class WaveFillTurns : public GItemBase {
public:
    explicit WaveFillTurns(WavePane* pane) : pane(pane) {}
    bool onIdle() override {
        bool more = false;
        try {
            more = pane->continueFill();
        } catch (...) {
            if (pane->source) pane->source->stopFill();
            ListenerChain::unlink(lifeRecord());
            const std::exception_ptr failure = std::current_exception();
            callGuarded(nullptr, [&] { reportFailure(pane, failure); });
            return false;
        }
        if (!more) ListenerChain::unlink(lifeRecord());
        // The other idle work runs too; the slice's own wake brings the next turn.
        return false;
    }
    WavePane* pane;
};
}  // namespace

void WavePane::refreshData() {
    if (dataKind != WaveSamples || !source || !itemCount()) return;
    if (suspension) {
        viewData.release();
        source->dropWindow();
        return;
    }
    if (!hwnd) return;
    // The redraw lock hides the window meanwhile. A hidden pane (a tab behind another) reads when it
    // is next painted: what it holds was read for another view.
    if (!IsWindowVisible(hwnd) && !redrawLock) {
        viewData.release();
        source->dropWindow();
        return;
    }
    source->fill(frameView, viewData);
    if (source->filling()) {
        GApplication* app = application();
        if (!app) {
            source->fillWhole(frameView, viewData);
        } else {
            if (!fillTurns) fillTurns = new WaveFillTurns(this);
            if (fillTurns->lifeRecord()->owner != &app->idleList)
                ListenerChain::append(app->idleList, fillTurns->lifeRecord());
            // A turn of the loop that reaches the idle chain.
            PostMessageA(hwnd, WM_NULL, 0, 0);
        }
    }
    if (viewData.values) hadFill = true;
    // The owner shows how far the reading got.
    const i32 progress = source->loadProgress();
    if (progress != toldProgress) {
        toldProgress = progress;
        notifyOwner(kNewPeaksNotification, nullptr);
    }
    // Once, and outside the paint that may have read it.
    if (!toldTempFailure && source->tempFolderFailed()) {
        toldTempFailure = true;
        postNotification(this, kTempFolderFailedNotification);
    }
    const u32 mode = viewData.readMode;
    const u32 held = viewData.tracks.empty() ? format->trackCount() : (u32)viewData.tracks.size();
    const u32 width = mode == WaveReadMode::EveryFrame ? 1 : 2;
    for (u32 i = firstCurve; i < endCurve; ++i) {
        WaveTrackCurve* curve = dynamic_cast<WaveTrackCurve*>(itemAt(i));
        if (!curve) continue;
        curve->flags = (curve->flags & ~(u32)CurvePairs) | (mode & CurvePairs);
        curve->stride = held * width;
        // A track not held reads past the buffer: no values.
        const i32 slot = viewData.slotOf((u32)curve->trackIndex);
        curve->offset = slot >= 0 ? (u32)slot * width : ~0u;
    }
}

bool WavePane::continueFill() {
    if (!source || !source->filling() || suspension || !hwnd) return false;
    refreshData();
    invalidate();
    return true;
}

void WavePane::recalculateAll() {
    GWindowMap::Iterator walk(childWindowMap());
    while (GWindowMapEntry* entry = walk.next()) {
        GWindow* window = static_cast<GWindow*>(entry);
        if (!window->destroyed() && window->hwnd && window->typeId() == TypeWavePane)
            static_cast<WavePane*>(window)->recalculate(true);
    }
}
