// A real GGraph under the window system: zoom commands and their states, the wheel, fits, zoom
// mode, notifications, and what the paint and the overlays put on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/input/system_input.h"
#include "gui/kernel/gui_texts.h"
#include "gui/kernel/message_box.h"
#include "gui/kernel/message_boxes.h"
#include "gui/menus/action_table.h"
#include "gui/menus/action_texts.h"
#include "gui/paint/fonts.h"
#include "gui/paint/saved_dc.h"
#include "gui/views/graph.h"
#include "gui/views/graph_axis.h"
#include "tests/gui/control_fixture.h"
#include "tests/gui/dib_canvas.h"

using namespace controls;

// Static, so that each test file can have its own copy without a clash when they are linked
// together.
static bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {
// A curve of `count` values of one constant, counting its reads; its selection is settable.
struct TestCurve : GGraphCurve {
    double value = 0.5, odd = 0.5;  // the value of even and of odd columns
    i32 reads = 0;
    // Two constants on alternate columns give a curve with a known range, such as 2..5, and the
    // count shows whether a paint touched the data at all.
    double valueAt(i32 i) override {
        ++reads;
        return i % 2 ? odd : value;
    }
};

struct TestGraph : GGraph {
    using GGraph::GGraph;
    // Equal bounds mean an empty selection: at 0 and 0 fitting to the selection is disabled, at 10
    // and 20 it is enabled.
    double low = 0, high = 0;
    void selection(double* l, double* h) override {
        *l = low;
        *h = high;
    }
};

// Far outside the graph, so a wheel zoom keeps the centre column in place and the result does not
// depend on where the real mouse is.
POINT fakeCursor{-5000, -5000};
BOOL fakeCursorPos(POINT* p) {
    *p = fakeCursor;
    return TRUE;
}

std::string lastHint;
// Takes the place of the message box, so no box waits for a click in the middle of a test. A null
// text is stored as empty, since a std::string cannot be assigned from null.
i32 hintSink(const MessageBoxDescription*, GWindow*, const char* text) {
    lastHint = text ? text : "";
    return 1;
}

// Puts a graph with one curve into the base fixture's dialog, which exists before these members
// are built. The curve is added first and so is itemAt(0) in the tests. savedInput copies the
// global input hooks before the constructor body changes them, and the destructor restores them
// for the tests that follow.
struct GraphFixture : Fixture {
    TestGraph* graph = new TestGraph(dialog);
    TestCurve* curve = new TestCurve;
    SystemInput savedInput = systemInput;

    explicit GraphFixture(i32 width = 804, i32 height = 300) : Fixture(width + 20, height + 20) {
        systemInput.cursorPos = fakeCursorPos;
        // Set again for each test, because the variable is global and keeps what an earlier test
        // left in it.
        fakeCursor = POINT{-5000, -5000};
        curve->flags |= CurveLine;
        curve->extentRight.factor = 1000;
        curve->extentAbove.factor = 1;
        curve->extentBelow.factor = 1;
        graph->addItem(curve);
        graph->create(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
        graph->setRect(RECT{0, 0, width, height}, SWP_NOZORDER);
        // Extents are plain fields, and writing them tells the graph nothing. Tests that change
        // them later make this call again before painting or fitting.
        graph->invalidateLayout();
        setMessageBoxSink(hintSink);
    }
    ~GraphFixture() {
        systemInput = savedInput;
        setMessageBoxSink(nullptr);
    }
    // SendMessageA returns only after the graph has handled the command, so a test can check the
    // result on its next line.
    LRESULT command(u32 id) { return SendMessageA(graph->hwnd, WM_COMMAND, id, 0); }
    LRESULT wheel(i32 delta, u32 keys) {
        // The delta travels as a signed 16-bit number in the high word: -120 becomes 65416 there,
        // and the casts keep its sign bits from spilling over.
        return SendMessageA(graph->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(keys, (u16)(i16)delta), 0);
    }
    i32 state(u32 id) { return graph->commandState(id); }
    // The dialog collects notifications from all its controls; only the graph's are kept, in the
    // order they arrived.
    std::vector<u32> codes() {
        std::vector<u32> c;
        for (const GControlNotification& n : dialog->notifications)
            if (n.source == graph) c.push_back(n.code);
        return c;
    }
    // RDW_UPDATENOW makes the paint happen before the call returns; without it the tests would
    // read pixels from before the change.
    void paintNow() { RedrawWindow(graph->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
};
}  // namespace

TEST(GraphScale, NextScaleSteps) {
    struct Case {
        double scale;
        bool up;
        double next;
    };
    // A scale between two steps moves to its neighbour, so 0.8 goes up to 1 and down to 0.75. The
    // function knows no limits: 100 goes up to 150, and it is the commands that stop at 100.
    const Case cases[] = {{1.0, true, 1.5},   {1.0, false, 0.75}, {10, true, 15},   {1.5, true, 2},
                          {7.5, true, 10},    {0.1, false, 0.075}, {2.5, false, 2}, {100, true, 150},
                          {0.8, true, 1},     {0.8, false, 0.75}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.next, nextScale(c.scale, c.up)) << c.scale << " " << c.up;
}

TEST(GraphScale, CommandStatesAtTheLimitsAndWhenNotScalable) {
    GraphFixture f;
    TestGraph& g = *f.graph;
    EXPECT_EQ(CommandDisabled, f.state(GraphScaleNormal));
    g.setScale(0.1, 0.1);
    EXPECT_EQ(CommandDisabled, f.state(GraphScaleMinus));
    EXPECT_EQ(CommandDisabled, f.state(GraphHScaleMinus));
    EXPECT_EQ(CommandEnabled, f.state(GraphScalePlus));
    EXPECT_EQ(CommandEnabled, f.state(GraphScaleNormal));
    // Forty rounds are more than the steps from 0.1 to 100, so the last ones also show that a
    // command at the limit leaves the scale alone.
    for (int i = 0; i < 40; ++i) f.command(GraphScalePlus), f.command(GraphHScalePlus);
    EXPECT_EQ(100.0, g.scaleX);
    EXPECT_EQ(100.0, g.scaleY);
    EXPECT_EQ(CommandDisabled, f.state(GraphScalePlus));
    EXPECT_EQ(CommandDisabled, f.state(GraphHScalePlus));
    EXPECT_EQ(CommandEnabled, f.state(GraphScaleMinus));
    EXPECT_EQ(CommandDisabled, f.state(GraphFitSelection));
    g.low = 10;
    g.high = 20;
    EXPECT_EQ(CommandEnabled, f.state(GraphFitSelection));
    EXPECT_EQ(0, g.commandChecked(GraphZoom));
    EXPECT_EQ(CommandEnabled, f.state(178));
    EXPECT_EQ(CommandEnabled, f.state(GraphScaleMenu));
    // An id the graph does not know is reported as unknown, which is a different answer from
    // disabled.
    EXPECT_EQ(CommandUnknown, f.state(180));
    g.scalable = false;
    for (u32 id : {GraphScaleNormal, GraphScalePlus, GraphHScalePlus, GraphScaleMinus, GraphHScaleMinus, GraphFitX,
                   GraphFitY, GraphFitSelection, GraphZoom})
        EXPECT_EQ(CommandDisabled, f.state(id)) << id;
    // The command is sent although its state is disabled: the graph has to refuse it by itself,
    // not rely on a greyed menu.
    f.command(GraphScaleMinus);
    EXPECT_EQ(100.0, g.scaleY);
}

TEST(GraphScale, ActionsShowTheirImages) {
    for (u32 id : {GraphScaleNormal, GraphScalePlus, GraphHScalePlus, GraphScaleMinus, GraphHScaleMinus, GraphFitX,
                   GraphFitY, GraphFitSelection, GraphZoom, GraphScaleMenu}) {
        GActionItem* action = actionById((i32)id);
        // An ASSERT, since the next line passes the action on and a null one must not get there.
        ASSERT_NE(nullptr, action) << id;
        EXPECT_NE(nullptr, actionImageList(action, nullptr)) << id;
    }
}

TEST(GraphScale, WheelZoomsByItsKeysAboutTheCentreOutside) {
    GraphFixture f;
    TestGraph& g = *f.graph;
    f.wheel(120, MK_SHIFT);
    EXPECT_EQ(1.5, g.scaleY);
    EXPECT_EQ(1.0, g.scaleX);
    // Shift alone zooms vertically, Shift with Ctrl horizontally; a negative delta takes one step
    // down, from 1 to 0.75.
    f.wheel(-120, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(0.75, g.scaleX);
    // Ctrl alone scrolls: no zoom.
    f.wheel(120, MK_CONTROL);
    EXPECT_EQ(0.75, g.scaleX);
    // The cursor is outside: the value at the centre column stays there.
    g.setScale(1.0, g.scaleY);
    // Scrolling works on copies of both ranges, handed back together through setScrollState, which
    // also moves the items to the new origin.
    GScrollRange h = g.horizontal, v = g.vertical;
    h.setPosition(100);
    g.setScrollState(h, v);
    // 402 is half the width of 804. With the curve starting at pixel -100 the value there is 502.
    // At scale 1.5 the origin has to become 351, since (402 + 351) / 1.5 is 502 again.
    double centre = (402 - g.itemAt(0)->pixelX) / g.itemAt(0)->scaleX;
    f.wheel(120, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(1.5, g.scaleX);
    // One value of tolerance allows for the scroll position being rounded.
    EXPECT_NEAR(centre, (402 - g.itemAt(0)->pixelX) / g.itemAt(0)->scaleX, 1.0);
}

TEST(GraphFit, WidthAndHeight) {
    GraphFixture f;
    TestGraph& g = *f.graph;
    f.command(GraphFitX);
    // The fit keeps 4 of the 804 pixels free, and 800 pixels for 1000 values make 0.8.
    EXPECT_DOUBLE_EQ(0.8, g.scaleX);
    EXPECT_EQ(0, g.horizontal.origin);
    // Values 2..5: the fit takes 0..5.
    f.curve->value = 2;
    f.curve->odd = 5;
    f.curve->extentAbove.factor = 10;
    g.invalidateLayout();
    f.command(GraphFitY);
    // The fit goes by the values read and the base line at 0, not by the extent of 10 set above:
    // 296 pixels for 5 units make 59.2.
    EXPECT_DOUBLE_EQ((300 - 4) / 5.0, g.scaleY);
}

TEST(GraphZoom, TwiceRestoresScalesAndOriginsAndNotifies) {
    GraphFixture f;
    TestGraph& g = *f.graph;
    g.normalScaleY = 3;
    g.setScale(2.5, 0.7);
    GScrollRange h = g.horizontal, v = g.vertical;
    h.setPosition(333);
    g.setScrollState(h, v);
    // Drops what the set-up has sent so far, so that the list compared below starts with the zoom
    // command.
    f.dialog->notifications.clear();
    f.command(GraphZoom);
    EXPECT_TRUE(g.zoomMode());
    EXPECT_EQ(1, g.commandChecked(GraphZoom));
    EXPECT_EQ(std::string(guiText(GuiText::GraphZoomHint)), lastHint);
    f.wheel(120, 0);  // in zoom mode the plain wheel zooms horizontally
    EXPECT_EQ(3.0, g.scaleX);
    // Moves both scales away from their saved values, so that their return below cannot be a
    // coincidence.
    g.setScale(7.5, 0.2);
    f.command(GraphZoom);
    EXPECT_FALSE(g.zoomMode());
    // Compared exactly: the scales and the origin come back as they were, without being worked out
    // anew.
    EXPECT_EQ(2.5, g.scaleX);
    EXPECT_EQ(0.7, g.scaleY);
    EXPECT_EQ(333, g.horizontal.origin);
    // 12 reports a switch of zoom mode, on or off, and 5 a changed view. The whole list is
    // compared, so an extra, missing or misplaced notification fails.
    EXPECT_EQ((std::vector<u32>{12, 5, 5, 5, 12}), f.codes());

    // Escape ends zoom mode as the command does.
    f.command(GraphZoom);
    GInputEvent escape = keyEvent(KeyDown, VK_ESCAPE);
    EXPECT_EQ(2, g.handleKey(&escape));
    EXPECT_FALSE(g.zoomMode());
}

TEST(GraphZoom, ViewChangeUnderTheRedrawLockIsSentOnceAtItsRelease) {
    GraphFixture f;
    TestGraph& g = *f.graph;
    f.dialog->notifications.clear();
    g.beginRedrawLock();
    f.command(GraphHScalePlus);
    f.command(GraphScalePlus);
    EXPECT_TRUE(f.codes().empty());
    // A held-back notification is one bit in the flags, the base shifted left by its code. Two
    // zooms set the same bit twice, which is why only one notification follows when the lock ends.
    EXPECT_NE(0u, g.flags & (WindowLayoutEventBase << GraphViewChanged));
    EXPECT_EQ(0x4000u, WindowLayoutEventBase << GraphViewChanged);
    g.endRedrawLock();
    EXPECT_EQ((std::vector<u32>{5}), f.codes());
}

TEST(GraphZoom, ToSelectionAndIntoView) {
    GraphFixture f;
    TestGraph& g = *f.graph;
    g.low = 100;
    g.high = 300;
    f.command(GraphFitSelection);
    // Here the selection fills the whole width: 804 pixels for the 200 values from 100 to 300 make
    // 4.02, and value 100 stands at pixel 0.
    EXPECT_DOUBLE_EQ(804 / 200.0, g.scaleX);
    EXPECT_EQ(0, g.itemAt(0)->valueToPixelX(100));
    g.setScale(1.0, 1.0);
    GScrollRange h = g.horizontal, v = g.vertical;
    h.setPosition(0);
    g.setScrollState(h, v);
    g.maxScaleX = 1000;
    // Starting from origin 0, value 900 lies past the page of 804 and is brought to 794, so the
    // origin becomes 106. Value 50 is then at -56 and moves to 10 with origin 40. Value 5 would
    // need origin -5, so it ends at pixel 5 instead of 10.
    g.scrollToValue(0, 900);  // right of the page: 10 pixels inside the right edge
    EXPECT_EQ(804 - 10, g.itemAt(0)->valueToPixelX(900));
    g.scrollToValue(0, 50);  // left of it: 10 pixels inside the left edge
    EXPECT_EQ(10, g.itemAt(0)->valueToPixelX(50));
    g.scrollToValue(0, 5);  // the origin stops at the start
    EXPECT_EQ(5, g.itemAt(0)->valueToPixelX(5));
}

// Pixels of the graph's window.
TEST(GraphPaint, DockedItemStaysInItsStripAndOffPlotCurvesReadNothing) {
    GraphFixture f(200, 100);
    TestGraph& g = *f.graph;
    g.background = RGB(255, 255, 255);
    struct Filler : GGraphItem {
        void paint(GSavedDC& dc, GGraph&, const RECT&) override {
            // Fills far more than its strip, so only the clipping by the graph can keep the blue
            // out of the plot area.
            RECT all{-5000, -5000, 5000, 5000};
            HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
            FillRect(dc.dc(), &all, b);
            DeleteObject(b);
        }
    };
    Filler* filler = new Filler;
    filler->flags = GraphDockLeft;
    // The strip takes 19 pixels and one more beside it, which puts the plot's left edge at 20.
    filler->extentLeft.pixels = 19;
    g.addItem(filler);
    g.invalidateLayout();
    // Cleared right before the paint, so that values read while computing the layout do not count.
    f.curve->reads = 0;
    f.paintNow();
    RECT plot = plotAreaRect(g);
    EXPECT_EQ(20, plot.left);
    EXPECT_EQ((RECT{0, plot.top, 20, plot.bottom}), boundsOf(g.hwnd, RGB(0, 0, 255)));
    EXPECT_GT(f.curve->reads, 0);
    // Scrolled off the plot area: no value is read.
    f.curve->reads = 0;
    // At scale 1 the curve's 1000 values now end near pixel -4000, well left of the window.
    f.curve->pixelX = -5000;
    // Makes sure the curve still has columns to draw; with none, zero reads would prove nothing.
    ASSERT_GT(f.curve->columnCount, 0);
    GSavedDC dc(g.hwnd);
    g.drawCurves(dc, *f.curve);
    EXPECT_EQ(0, f.curve->reads);
}

TEST(GraphPaint, FarValuesAreDrawnAtTheClamp) {
    GraphFixture f(200, 100);
    TestGraph& g = *f.graph;
    g.background = RGB(255, 255, 255);
    f.curve->colour = RGB(255, 0, 0);
    f.curve->flags = CurveStems;
    // At scale 1 these stems would end a billion pixels up; the conversion stops at -10000, still
    // well above the window.
    f.curve->value = f.curve->odd = 1e9;  // far above: each stem runs to the top edge
    g.invalidateLayout();
    f.paintNow();
    RECT red = boundsOf(g.hwnd, RGB(255, 0, 0));
    EXPECT_EQ(0, red.top);
    // The bottom of the bounds is exclusive, so the stem includes the anchor row itself.
    EXPECT_EQ(g.itemAt(0)->anchorPixelY() + 1, red.bottom);
}

TEST(GraphPaint, XorOverlaysDrawnTwiceRestoreThePixels) {
    GraphFixture f(200, 100);
    TestGraph& g = *f.graph;
    g.background = RGB(255, 255, 255);
    g.border = 4;
    f.curve->flags = CurveStems;
    f.curve->colour = RGB(0, 0, 0);
    f.curve->value = f.curve->odd = 20;
    GGraphItem* top = new GGraphItem;
    top->flags = GraphDockTop;
    top->extentBelow.pixels = 9;
    g.addItem(top);
    g.invalidateLayout();
    f.paintNow();
    RECT client{0, 0, 200, 100};
    // Reads the client area row by row, so pixel (x, y) is element y * 200 + x, which is how the
    // lambda `at` below finds it.
    auto snapshot = [&] {
        std::vector<COLORREF> p;
        HDC dc = GetDC(g.hwnd);
        for (i32 y = 0; y < client.bottom; ++y)
            for (i32 x = 0; x < client.right; ++x) p.push_back(GetPixel(dc, x, y));
        ReleaseDC(g.hwnd, dc);
        return p;
    };
    std::vector<COLORREF> before = snapshot();
    RECT plot = plotAreaRect(g);
    i32 x = g.itemAt(0)->valueToPixelX(50);
    {
        // The block ends the device context's life before the next snapshot opens its own.
        GSavedDC dc(g.hwnd);
        g.drawXorLine(dc, RGB(0, 128, 0), 50);
    }
    std::vector<COLORREF> once = snapshot();
    auto at = [&](const std::vector<COLORREF>& p, i32 px, i32 py) { return p[py * client.right + px]; };
    i32 mid = (plot.top + plot.bottom) / 2;
    // In the plot area the overlay changes the columns on both sides of the value and leaves the
    // value's own column readable; in the docked strip it is that column which changes.
    EXPECT_EQ(at(before, x, mid), at(once, x, mid));      // the column itself stays
    EXPECT_NE(at(before, x - 1, mid), at(once, x - 1, mid));
    EXPECT_NE(at(before, x + 1, mid), at(once, x + 1, mid));
    EXPECT_NE(at(before, x, plot.top - 1), at(once, x, plot.top - 1));  // the top strip's column
    {
        GSavedDC dc(g.hwnd);
        g.drawXorLine(dc, RGB(0, 128, 0), 50);
    }
    // XOR undoes itself when applied twice, so the second call must use the same colour and value.
    // The whole window is compared, which would also reveal a stray pixel elsewhere.
    EXPECT_EQ(before, snapshot());
    g.low = 20;
    g.high = 60;
    for (int i = 0; i < 2; ++i) {
        GSavedDC dc(g.hwnd);
        g.drawSelectionFrame(dc, RGB(200, 0, 0));
        if (i == 0) {
            // Without this check, a frame that draws nothing would pass the comparison after the
            // loop.
            EXPECT_NE(before, snapshot());
        }
    }
    EXPECT_EQ(before, snapshot());
}

// Two axes and a sine: the labels of both stand in their strips, beside their ticks.
TEST(GraphPaint, AxisLabelsBesideThePlotArea) {
    GraphFixture f(600, 300);
    TestGraph& g = *f.graph;
    g.background = RGB(255, 255, 255);
    struct Sine : GGraphCurve {
        double valueAt(i32 i) override { return std::sin(i * 0.02); }
    };
    Sine* sine = new Sine;
    sine->flags = CurveLine;
    sine->extentRight.factor = 1000;
    sine->extentAbove.factor = sine->extentBelow.factor = 1;
    sine->colour = RGB(200, 0, 0);
    g.addItem(sine);
    // Each axis has a label colour of its own, so the bounds of one set of labels can be found
    // without the other.
    const COLORREF leftLabels = RGB(0, 0, 255), bottomLabels = RGB(0, 160, 0);
    GGraphAxis* left = new GGraphAxis;
    left->flags |= GraphDockLeft | AxisVertical | AxisLabels | AxisShortTicks | AxisEndArrow;
    // The same range as the sine, so the ticks at 1 and -1 checked below fall inside the plot
    // area.
    left->extentAbove.factor = left->extentBelow.factor = 1;
    left->labelColour = leftLabels;
    left->setTitles("low", "Level");
    g.addItem(left);
    GGraphAxis* bottom = new GGraphAxis;
    bottom->flags |= GraphDockBottom | AxisLabels | AxisLongTicks | AxisEndArrow | AxisTime;
    bottom->extentRight.factor = 1000;
    bottom->labelColour = bottomLabels;
    bottom->setTitles("Start", "Time");
    g.addItem(bottom);
    g.invalidateLayout();
    f.command(GraphFitX);
    f.command(GraphFitY);
    f.paintNow();
    // The copy is only for looking at; the checks below read the window itself.
    DibCanvas shot(600, 300);
    HDC dc = GetDC(g.hwnd);
    BitBlt(shot.dc(), 0, 0, 600, 300, dc, 0, 0, SRCCOPY);
    ReleaseDC(g.hwnd, dc);
    saveShot(shot, "graph_axes.bmp");

    RECT plot = plotAreaRect(g);
    ASSERT_GT(bottom->tickStep, 0);
    RECT b = boundsOf(g.hwnd, bottomLabels);
    // labelRect is relative to the axis line, whose position is fractional and is rounded down
    // before the two are added.
    EXPECT_GE(b.top, (LONG)std::floor(bottom->pixelY) + bottom->labelRect.top);
    EXPECT_LE(b.bottom, (LONG)std::floor(bottom->pixelY) + bottom->labelRect.bottom);
    EXPECT_GE(b.top, plot.bottom);
    EXPECT_GE(b.left, bottom->valueToPixelX(0) + 2);  // "0.000" two pixels after its tick
    // A few pixels of play, because a glyph can have blank columns before its first ink.
    EXPECT_LT(b.left, bottom->valueToPixelX(0) + 6);
    EXPECT_GT(b.right, bottom->valueToPixelX(bottom->tickStep));  // and the next label
    RECT l = boundsOf(g.hwnd, leftLabels);
    EXPECT_LT(l.right, plot.left);
    EXPECT_GE(l.top, plot.top);
    EXPECT_LT(l.top, left->valueToPixelY(1));          // "1" centred on its tick
    // Labels are centred on their ticks, so half of "-1" hangs below its tick, as half of "1"
    // rises above.
    EXPECT_GT(l.bottom, left->valueToPixelY(-1));       // down to "-1"
}

// Scrolled so that a tick of the bottom axis stands `shift` pixels left of the plot's left edge: a
// label that edge would cut is left out, the first label shown starts two pixels after its tick.
TEST(GraphPaint, AxisLabelTheLeftEdgeWouldCutIsLeftOut) {
    GraphFixture f(600, 200);
    TestGraph& g = *f.graph;
    g.background = RGB(255, 255, 255);
    const COLORREF ink = RGB(0, 160, 0);
    GGraphAxis* bottom = new GGraphAxis;
    bottom->flags |= GraphDockBottom | AxisLabels | AxisLongTicks | AxisTime;
    bottom->extentRight.factor = 1000;
    bottom->labelColour = ink;
    g.addItem(bottom);
    g.invalidateLayout();
    f.command(GraphFitX);
    // Three steps past the fit make the content wider than the window, which gives it room to
    // scroll, and spread the labels apart.
    for (int i = 0; i < 3; ++i) f.command(GraphHScalePlus);
    f.paintNow();
    ASSERT_GT(bottom->tickStep, 0);
    const RECT plot = plotAreaRect(g);
    struct Case {
        double ticks;  // how far left of the edge the tick of label k = 3 stands, in label distances
        i32 firstShown;
    };
    // The label of k = 3 is wider than a quarter of the distance: shifted less, part of it would show.
    for (const Case& c : {Case{0.0, 3}, Case{0.1, 4}, Case{0.25, 4}}) {
        SCOPED_TRACE(c.ticks);
        GScrollRange h = g.horizontal, v = g.vertical;
        // Back to the start first: the tick positions used below depend on the scroll, and only at
        // origin 0 do they give the new position directly.
        h.setPosition(0);
        g.setScrollState(h, v);
        // Measured over ten steps and divided, so the rounding to whole pixels shrinks to a tenth.
        const double distance = (bottom->valueToPixelX(10 * bottom->tickStep) - bottom->valueToPixelX(0)) / 10.0;
        ASSERT_GT(distance, 40);
        // The first two terms put the third tick on the plot's left edge, and the last pushes it
        // further left: 0.25 of a distance of 60 would be 15 pixels.
        h.setPosition(bottom->valueToPixelX(3 * bottom->tickStep) - plot.left + (i64)std::lround(c.ticks * distance));
        g.setScrollState(h, v);
        f.paintNow();
        char text[64];
        bottom->labelText(text, sizeof text, 3 * bottom->tickStep);
        HDC screen = GetDC(g.hwnd);
        // A fresh device context starts with the system font, so the message font must be selected
        // before the text is measured.
        SelectObject(screen, getMessageFont()->font);
        // The label begins 2 pixels after its tick. Being wider than a quarter of the distance, it
        // still crosses the edge at the largest shift of 0.25, so leaving it out is a real choice
        // and not a label already out of sight.
        ASSERT_GT(graphTextExtent(text, screen).cx, distance / 4 + 4) << text;
        ReleaseDC(g.hwnd, screen);
        const i32 tick = bottom->valueToPixelX(c.firstShown * bottom->tickStep);
        ASSERT_GE(tick, plot.left);
        RECT b = boundsOf(g.hwnd, ink);
        ASSERT_LT(b.left, b.right) << "no label";
        EXPECT_GE(b.left, tick + 2);
        EXPECT_LT(b.left, tick + 6);
    }
}

// Points every 50 values, alternating +20 and -20; counts the points read.
TEST(GraphPaint, PointCurveReadsOnlyThePointsAcrossThePlotArea) {
    struct Zigzag : GGraphPointCurve {
        i32 reads = 0;
        void pointAt(i32 i, double* x, double* y) override {
            ++reads;
            *x = 50.0 * i;
            *y = i % 2 ? -20 : 20;
        }
        // Gives the last point at or before the value: 475 gives 9, the point at 450. Before the
        // first point it is -1; there is no upper bound, so 1100 gives 22 although only 21 points
        // exist.
        i32 findPoint(double value) override { return value < 0 ? -1 : (i32)std::floor(value / 50); }
    };
    GraphFixture f(200, 100);
    TestGraph& g = *f.graph;
    g.background = RGB(255, 255, 255);
    f.curve->flags |= 0x1;  // hidden
    Zigzag* zig = new Zigzag;
    // 21 points are needed for 20 gaps of 50, so that the last one stands at 1000, the end of the
    // extent.
    zig->pointCount = 21;
    zig->colour = RGB(255, 0, 0);
    zig->extentRight.factor = 1000;
    zig->extentAbove.factor = zig->extentBelow.factor = 20;
    zig->anchorY.pixels = 25;
    g.addItem(zig);
    g.currentItem = 1;
    double low, high;
    zig->valueRangeX(&low, &high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(1000, high);
    zig->valueRangeY(&low, &high);
    EXPECT_EQ(-20, low);
    EXPECT_EQ(20, high);
    g.invalidateLayout();
    f.paintNow();
    RECT plot = plotAreaRect(g);
    RECT red = boundsOf(g.hwnd, RGB(255, 0, 0));
    EXPECT_EQ(plot.left, red.left);
    EXPECT_EQ(plot.right, red.right);
    EXPECT_EQ(zig->valueToPixelY(20), red.top);
    EXPECT_EQ(zig->valueToPixelY(-20) + 1, red.bottom);

    // Scrolled to 475..675: the points from 450 to 700 are read, and the line reaches both edges.
    GScrollRange h = g.horizontal, v = g.vertical;
    // The distance from the plot's left edge to value 475 is added to the current origin, so this
    // holds from any scroll position.
    h.setPosition(h.origin + zig->valueToPixelX(475) - plot.left);
    g.setScrollState(h, v);
    zig->reads = 0;
    f.paintNow();
    // Points 9 to 14. The ones at 450 and 700 lie outside the view, but without them the line
    // would stop at 500 and 650, short of both edges.
    EXPECT_EQ(6, zig->reads);
    RECT column{plot.left, plot.top, plot.left + 1, plot.bottom};
    // The line moves 40 pixels vertically over 50 horizontally, less than one per column, so a
    // single pixel of it falls into each edge column.
    EXPECT_EQ(1, countColour(g.hwnd, column, RGB(255, 0, 0)));
    column = RECT{plot.right - 1, plot.top, plot.right, plot.bottom};
    EXPECT_EQ(1, countColour(g.hwnd, column, RGB(255, 0, 0)));
    // The line passes through a point.
    EXPECT_EQ(RGB(255, 0, 0), pixelAt(g.hwnd, zig->valueToPixelX(550), zig->valueToPixelY(-20)));
}
