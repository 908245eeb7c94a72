/*
 * Checks how linked tool bar records become bars in the strips of a window, and how dragging a bar
 * by its grip changes those records. The tests link records on the stack, let arrangeToolBars
 * build the bars, then compare strip rows and record places as short strings. The drag tests go on
 * from there with mouse messages sent straight to the bar, while an input seam supplies the
 * pointer position. The frame must exist and hold its strips before the records are arranged.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/controls/tool_bar.h"
#include "gui/layout/strip_item.h"
#include "gui/menus/grip_tracker.h"
#include "gui/menus/tool_bar_strips.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"
#include "tests/gui/menu_fixture.h"

namespace {
enum : i32 { A = 501, B = 502, C = 503 };
const i32 kIds[] = {A, B, C};

// A record of a tool bar at a place.
struct Record {
    // The spec is linked by address, so a Record must stay where it was built until its destructor
    // unlinks it.
    GToolBarSpec spec;
    // The parameters run p1, p3, p2, as place() prints them and unlike the order of the fields:
    // strip, row, then position in the row. So (1, -1, 0) asks strip 1 for a new row.
    Record(WindowKind* kind, const char* name, i32 p1, i32 p3, i32 p2, i32 p4 = 0, u8 shown = 1) {
        spec.name = name;
        spec.entryKind = SpecToolBar;
        spec.defaultIds = kIds;
        spec.defaultCount = 3;
        spec.p1 = p1;
        spec.p2 = p2;
        spec.p3 = p3;
        spec.p4 = p4;
        spec.shown = shown;
        linkSpec(kind, &spec);
    }
    ~Record() { unlinkSpec(&spec); }
    std::string place() const {
        return std::to_string(spec.p1) + " " + std::to_string(spec.p3) + " " + std::to_string(spec.p2) + " " +
               (spec.p4 ? std::string(1, (char)spec.p4) : "0");
    }
};

// The cast holds as long as the strip contains nothing but tool bars. An empty cell prints as an
// underscore.
std::string rowsOf(GStripItem* strip) {
    std::string out;
    for (const auto& row : strip->rows) {
        out += "[";
        for (GLayoutCell* c : row) out += c ? std::string(static_cast<GToolBar*>(c)->name) + " " : "_ ";
        out += "]";
    }
    return out;
}

BOOL CALLBACK countBar(HWND hwnd, LPARAM arg) {
    GChildWindow* w = windowFromHandle(hwnd);
    // A handle may belong to no toolkit window, hence the null check before the kind is asked.
    if (w && w->isKindOf(TypeToolBar)) ++*(int*)arg;
    return TRUE;
}
int countBars(HWND top) {
    int n = 0;
    EnumChildWindows(top, countBar, (LPARAM)&n);
    return n;
}
BOOL CALLBACK listBar(HWND hwnd, LPARAM arg) {
    GChildWindow* w = windowFromHandle(hwnd);
    if (w && w->isKindOf(TypeToolBar)) ((std::set<HWND>*)arg)->insert(hwnd);
    return TRUE;
}
// Collects handles rather than a count, so that a test can tell a reused window from one destroyed
// and made again.
std::set<HWND> barWindows(HWND top) {
    std::set<HWND> windows;
    EnumChildWindows(top, listBar, (LPARAM)&windows);
    return windows;
}

class Strips : public ::testing::Test {
protected:
    void SetUp() override {
        ansiMode = 0;
        for (i32 id : kIds) fx.add((u32)id, "Action", nullptr);
        ASSERT_TRUE(frame.create());
        // The width of 300 is the right edge that the drag test measures against.
        SetWindowPos(frame.hwnd, HWND_TOPMOST, 100, 100, 300, 200, SWP_NOACTIVATE);
        seam.active = frame.hwnd;
    }
    void TearDown() override { DestroyWindow(frame.hwnd); }

    TestApplication test;
    InputSeam seam;
    ActionFixture fx;
    KindFrame& frame = *new KindFrame(EditorKindId);  // deletes itself with its window
};

// Links eight records, of which four can give a bar, and arranges twice. First opens a row, Far is
// appended because position 5 is past the end, and Same goes in front at position 0, so the
// positions written back are Same 0, First 1, Far 2. The second pass starts from those written
// places and has to reproduce them.
TEST_F(Strips, ArrangeBuildsTheBarsAndWritesTheirPlacesBack) {
    GLayoutItem* root = new GLayoutItem(&frame);
    GStripItem* top = new GStripItem(&frame, 1, 0);
    GStripItem* hidden = new GStripItem(&frame, 2, 0);
    GStripItem* side = new GStripItem(&frame, 3, 1);
    root->addChild(top);
    root->addChild(hidden);
    root->addChild(side);
    // With its strip invisible, Lost gets no bar and keeps the place it asked for, including a p4
    // of 0.
    hidden->cellFlags &= ~CellVisible;
    frame.setContent(root);

    Record first(&fx.editor, "First", 1, -1, 0);    // a new first row
    Record distant(&fx.editor, "Far", 1, 0, 5);         // past the row's end
    Record same(&fx.editor, "Same", 1, 0, 0);       // the place of First: inserted before it
    Record lost(&fx.editor, "Lost", 2, 0, 0);       // its strip is hidden
    Record off(&fx.editor, "Off", 3, 0, 0, 0, 0);   // not shown
    Record column(&fx.editor, "Column", 3, 0, -1, 'v');
    Record empty(&fx.editor, "Empty", 3, 0, 0);
    empty.spec.defaultCount = 0;
    Record menu(&fx.editor, "Menu", 3, 0, 0);
    menu.spec.entryKind = SpecMenu;

    std::set<HWND> firstWindows;
    for (int pass = 0; pass < 2; ++pass) {
        arrangeToolBars(&frame);
        std::set<HWND> windows = barWindows(frame.hwnd);
        if (pass == 0) firstWindows = windows;
        EXPECT_EQ(windows, firstWindows) << "the windows of the first pass show the records again";
        EXPECT_EQ(rowsOf(top), "[Same First Far ]") << pass;
        EXPECT_EQ(rowsOf(side), "[Column ]") << pass;
        EXPECT_EQ(first.place(), "1 0 1 <") << pass;
        EXPECT_EQ(distant.place(), "1 0 2 <") << pass;
        EXPECT_EQ(same.place(), "1 0 0 <") << pass;
        EXPECT_EQ(column.place(), "3 0 0 v") << pass;
        EXPECT_EQ(lost.place(), "2 0 0 0") << pass;
        // Four windows for eight records: Lost, Off, Empty and Menu add none.
        EXPECT_EQ(countBars(frame.hwnd), 4) << pass;
    }
    // One record fewer: its window ends; one more: a window is made for it.
    distant.spec.shown = 0;
    arrangeToolBars(&frame);
    EXPECT_EQ(rowsOf(top), "[Same First ]");
    EXPECT_EQ(countBars(frame.hwnd), 3);
    distant.spec.shown = 1;
    arrangeToolBars(&frame);
    EXPECT_EQ(rowsOf(top), "[Same First Far ]");
    EXPECT_EQ(countBars(frame.hwnd), 4);
    // By now the bars have been arranged with one record fewer and then one more, so each must
    // carry the name of the record it points at.
    for (GLayoutCell* cell : top->rows[0]) {
        GToolBar* shown = static_cast<GToolBar*>(cell);
        EXPECT_EQ(shown->spec->name, std::string(shown->name));
        EXPECT_EQ(shown->buttons.size(), 3u);
    }
    GToolBar* bar = static_cast<GToolBar*>(top->rows[0][0]);
    EXPECT_EQ(bar->spec, &same.spec);
    EXPECT_EQ(bar->buttons.size(), 3u);
    EXPECT_TRUE(bar->hasGrip());

    // A window without a kind only loses its bars.
    KindFrame& plain = *new KindFrame(1700);
    ASSERT_TRUE(plain.create());
    GStripItem* strip = new GStripItem(&plain, 1, 0);
    plain.setContent(strip);
    // This bar comes from no record. Arranging has to empty the strip and also destroy the bar's
    // window.
    strip->add(GToolBar::create(&plain, "Old", 0, 0), 0, -1, 0);
    arrangeToolBars(&plain);
    EXPECT_TRUE(strip->rows.empty());
    EXPECT_EQ(countBars(plain.hwnd), 0);
    DestroyWindow(plain.hwnd);
}

// An application window of a kind, recording when its tool-bar set changed.
class AppWindowStub : public KindFrame {
public:
    explicit AppWindowStub(u32 type) : KindFrame(type) {}
    // Answers to TypeAppWindow on top of the frame's own kinds, so that a search for application
    // windows can find the stub.
    bool isKindOf(u32 id) const override { return id == TypeAppWindow || KindFrame::isKindOf(id); }
    int updates = 0;
};

class Grips : public Strips {
protected:
    void SetUp() override {
        Strips::SetUp();
        strip = new GStripItem(&frame, 1, 0);
        frame.setContent(strip);
        // Kept for TearDown, because the hook is global and the replacement would outlive the
        // test.
        saved = toolBarSetChanged;
        // The cast is right only for AppWindowStub windows, so a test must not cause the hook to
        // be called for another class.
        toolBarSetChanged = [](GParentWindow* window) { ++static_cast<AppWindowStub*>(window)->updates; };
    }
    void TearDown() override {
        toolBarSetChanged = saved;
        Strips::TearDown();
    }
    void (*saved)(GParentWindow*) = nullptr;
    // A message to the bar at a client point, with the pointer there.
    void at(GToolBar* bar, u32 message, i32 x, i32 y) {
        seam.pointAt(bar->hwnd, x, y);
        SendMessageA(bar->hwnd, message, 0, MAKELPARAM((u16)x, (u16)y));
    }
    // A move with the pointer at a client point of the frame.
    void dragTo(GToolBar* bar, i32 x, i32 y) {
        seam.pointAt(frame.hwnd, x, y);
        // The bar moves during a drag and its client coordinates move with it, so the point is
        // converted from the screen afresh on each call.
        POINT p = seam.cursor;
        ScreenToClient(bar->hwnd, &p);
        // A point left of or above the bar is negative and goes out as its low 16 bits: -20 is
        // sent as 65516.
        SendMessageA(bar->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((u16)p.x, (u16)p.y));
    }
    GToolBar* barAt(int row, int index) { return static_cast<GToolBar*>(strip->rows[row][index]); }

    GStripItem* strip = nullptr;
};

// The point (3, 10) lies on the grip. No move comes between press and release, so no drag begins
// and the rows stay as they were.
TEST_F(Grips, PressAndReleaseWithoutAMoveStaysInHover) {
    Record one(&fx.editor, "One", 1, 0, 0);
    Record two(&fx.editor, "Two", 1, 1, 0);
    arrangeToolBars(&frame);
    GToolBar* bar = barAt(1, 0);
    at(bar, WM_MOUSEMOVE, 3, 10);
    EXPECT_EQ(bar->gripTracker->state, GripHover);
    at(bar, WM_LBUTTONDOWN, 3, 10);
    EXPECT_EQ(bar->gripTracker->state, GripPressed);
    at(bar, WM_LBUTTONUP, 3, 10);
    EXPECT_EQ(bar->gripTracker->state, GripHover);
    EXPECT_EQ(rowsOf(strip), "[One ][Two ]");
    // Leaving the grip ends the hover.
    at(bar, WM_MOUSEMOVE, 40, 10);
    EXPECT_EQ(bar->gripTracker->state, GripIdle);
    EXPECT_EQ(bar->gripTracker->hot, 0);
}

TEST_F(Grips, DragIntoAnotherRowAlignsAndStoresEveryPlace) {
    Record one(&fx.editor, "One", 1, 0, 0);
    Record two(&fx.editor, "Two", 1, 1, 0);
    AppWindowStub& same = *new AppWindowStub(EditorKindId);
    AppWindowStub& other = *new AppWindowStub(OtherKindId);
    ASSERT_TRUE(same.create());
    ASSERT_TRUE(other.create());
    arrangeToolBars(&frame);
    GToolBar* bar = barAt(1, 0);
    const i32 length = bar->width();
    at(bar, WM_MOUSEMOVE, 3, 10);
    at(bar, WM_LBUTTONDOWN, 3, 10);
    at(bar, WM_MOUSEMOVE, 3, 10);  // the drag starts; the pointer has not moved
    EXPECT_EQ(bar->gripTracker->state, GripDragging);
    EXPECT_EQ(rowsOf(strip), "[One ][Two ]");

    // Into the first row, right of One, at a free place.
    dragTo(bar, 100 + 3, 0 + 10);
    EXPECT_EQ(rowsOf(strip), "[One Two ]");
    EXPECT_EQ(bar->hAlign, '|');
    EXPECT_EQ(bar->gripTracker->lastCursor, 8001u);
    // The bar was gripped at x 3, so a pointer at 103 puts its left edge at 100.
    EXPECT_EQ(bar->rect.left, 100);
    // Its own place again: it stays in the row; against the far edge it goes to the end.
    dragTo(bar, 290, 10);
    EXPECT_EQ(rowsOf(strip), "[One Two ]");
    EXPECT_EQ(bar->hAlign, '>');
    EXPECT_EQ(bar->gripTracker->lastCursor, 8002u);
    // The pointer alone would put the left edge at 287 and the bar's end past the frame, so the
    // bar stops with its right edge at 300.
    EXPECT_EQ(bar->rect.right, 300);
    // Past the dock's right end: no slot.
    dragTo(bar, 340, 10);
    EXPECT_EQ(bar->gripTracker->lastCursor, 8006u);
    EXPECT_EQ(rowsOf(strip), "[One Two ]");

    // Back over the strip first, so that the release happens at a valid slot.
    dragTo(bar, 290, 10);
    seam.pointAt(frame.hwnd, 290, 10);
    POINT p = seam.cursor;
    ScreenToClient(bar->hwnd, &p);
    SendMessageA(bar->hwnd, WM_LBUTTONUP, 0, MAKELPARAM((u16)p.x, (u16)p.y));
    EXPECT_EQ(bar->gripTracker->state, GripIdle);
    // Two has left row 1 for position 1 of row 0, and its alignment is stored as p4.
    EXPECT_EQ(two.place(), "1 0 1 >");
    EXPECT_EQ(one.place(), "1 0 0 <");
    // Only the stub of the frame's own kind is told of the change, once for the whole drag.
    EXPECT_EQ(same.updates, 1);
    EXPECT_EQ(other.updates, 0);
    EXPECT_EQ(bar->rect.right - bar->rect.left, length);
    DestroyWindow(same.hwnd);
    DestroyWindow(other.hwnd);
}

// A new row above the only bar would give the same [One ] again, so the rows alone prove little.
// The cursor is checked too: it is the one shown where there is no slot.
TEST_F(Grips, TheBandAboveALoneBarDoesNotMoveIt) {
    Record one(&fx.editor, "One", 1, 0, 0);
    arrangeToolBars(&frame);
    GToolBar* bar = barAt(0, 0);
    at(bar, WM_MOUSEMOVE, 3, 10);
    at(bar, WM_LBUTTONDOWN, 3, 10);
    at(bar, WM_MOUSEMOVE, 3, 10);
    dragTo(bar, 3, 10 - 20);  // the bar's top at -20: in the band above the row
    EXPECT_EQ(bar->gripTracker->lastCursor, 8006u);
    EXPECT_EQ(rowsOf(strip), "[One ]");
    // A right button ends the drag.
    at(bar, WM_RBUTTONDOWN, 3, 10);
    EXPECT_EQ(bar->gripTracker->state, GripIdle);
    EXPECT_EQ(one.place(), "1 0 0 <");
}
}  // namespace
