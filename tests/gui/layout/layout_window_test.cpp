// Layout with real windows: transactions and the uncovered area read back from the screen, the
// redraw lock, sizing, focus and default keys, the background erase, the splitter drag, scroll bars
// and the scrolling window.
#include <gtest/gtest.h>

#include <memory>

#include "gui/input/input_event.h"
#include "gui/input/system_input.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/user_window.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/layout_transaction.h"
#include "gui/layout/scroll_bar.h"
#include "gui/layout/splitter.h"
#include "gui/paint/colors.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/gui_fixture.h"

namespace {
// Three colours that tell who painted a pixel last: the marker means nobody has touched it since
// the test laid it down, the other two are what the toolkit paints with while Colours is alive.
const COLORREF kMarker = RGB(255, 0, 255);
const COLORREF kUncovered = RGB(10, 20, 30);
const COLORREF kFace = RGB(200, 100, 50);

// A top-level window that records what reaches it. The notification handlers return true, so a
// notification counts as handled here, while commands and messages are noted and then passed on to
// the base class.
class Frame : public GParentWindow {
public:
    bool onControlNotify(void* n) override {
        // Copied by value, so a test can still read it after the sender's structure is gone.
        last = *static_cast<GControlNotification*>(n);
        ++notifications;
        return true;
    }
    bool onControlCommand(void* n) override {
        last = *static_cast<GControlNotification*>(n);
        ++controlCommands;
        return true;
    }
    bool onCommand(u32 command, GStateQuery* query) override {
        commands.push_back(command);
        return GParentWindow::onCommand(command, query);
    }
    i32 commandState(u32 command) override { return command == 77 ? CommandEnabled : GParentWindow::commandState(command); }
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message == WM_MOUSEWHEEL) ++wheels;
        return GParentWindow::handleMessage(message, wParam, lParam, result);
    }
    GControlNotification last;
    int notifications = 0, controlCommands = 0, wheels = 0;
    std::vector<u32> commands;
};

// A child window of one colour that counts its paints.
class Swatch : public GUserWindow {
public:
    Swatch(GWindow* owner, COLORREF colour, i32 focusPriority = 0)
        : GUserWindow(owner), colour(colour), priority(focusPriority) {}
    // Fills the whole client area and ignores the update rectangle, so after a paint a visible
    // pixel of the window must have its colour. The counter tells a test whether a paint happened
    // at all.
    void paint(HDC dc, const RECT&, bool) override {
        ++paints;
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    void getPreferredSize(i32* w, i32* h) override {
        *w = 20;
        *h = 20;
    }
    i32 acceptsFocus() override { return priority; }
    // One bit for each kind of event, so kind 3 sets the value 8. A second event of the same kind
    // leaves no trace; the mask shows which kinds came, not how often.
    void onLayoutEvent(u32 kind) override { events |= 1u << kind; }
    bool onNotify(void* n) override {
        // Written into the notification itself; the routing test expects to get it back as the
        // result of WM_NOTIFY.
        static_cast<GControlNotification*>(n)->result = 42;
        return true;
    }
    bool onWheel(i32 delta, u32, bool vertical) override {
        // A horizontal turn is stored with its sign reversed, so mixing up the axes would show in
        // the value.
        wheel = vertical ? delta : -delta;
        return true;
    }
    bool isDefaultButton() override { return defaultButton; }
    void activateByKey() override { ++activations; }
    COLORREF colour;
    i32 priority;
    int paints = 0, activations = 0;
    u32 events = 0;
    i32 wheel = 0;
    bool defaultButton = false;
};

// A container that keeps its children where the test puts them.
class FreeItem : public GLayoutItem {
public:
    using GLayoutItem::GLayoutItem;
    // Records only its own rectangle and leaves the children alone, so a layout pass over the
    // frame cannot undo the places a test has set.
    void setRect(const RECT& r) override { rect = r; }
};

// Colours the transaction and the erase paint with, distinct from anything on screen.
class Colours {
public:
    // Changes global colours, so the old ones are kept here and put back by the destructor;
    // otherwise they would leak into later tests.
    Colours() : saved(toolkitColors) {
        toolkitColors.classBackground = kUncovered;
        toolkitColors.background = kFace;
    }
    ~Colours() { toolkitColors = saved; }

private:
    ToolkitColors saved;
};

// A visible frame at the top left of the screen, with the toolkit's colours replaced. The
// destructor body destroys the window before the members go, so the test colours and the
// application outlive it, and the members then end in reverse order: colours first, then the
// application.
struct Fixture {
    TestApplication app;
    Colours colours;
    Frame* frame = new Frame;

    // A popup without a border has a client area as large as the window, so width and height are
    // also the client size the tests calculate with. WS_CLIPCHILDREN keeps the frame's own drawing
    // off the children.
    explicit Fixture(i32 width = 300, i32 height = 200, u32 style = WS_POPUP | WS_CLIPCHILDREN) {
        createTopLevelWindow(frame, style, 0, "");
        SetWindowPos(frame->hwnd, HWND_TOP, 0, 0, width, height, SWP_SHOWWINDOW);
        SetForegroundWindow(frame->hwnd);
    }
    ~Fixture() {
        if (!IsWindow(frame->hwnd)) return;
        // Wine waits two seconds for a visible top-level window to be withdrawn; without the
        // visible style it destroys it at once.
        SetWindowLongA(frame->hwnd, GWL_STYLE, GetWindowLongA(frame->hwnd, GWL_STYLE) & ~WS_VISIBLE);
        DestroyWindow(frame->hwnd);
    }
    // A root that keeps its children where the test puts them.
    GLayoutItem* freeRoot() {
        // The root becomes the frame's content while it is still empty; swatches added later join
        // a tree that already belongs to the frame.
        FreeItem* root = new FreeItem(frame);
        frame->setContent(root);
        return root;
    }
    Swatch* swatch(GLayoutItem* into, COLORREF colour, u32 style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                   i32 priority = 0) {
        // The window's parent is the frame whatever item the swatch joins: items are only layout,
        // so a swatch in a nested item is still placed in the frame's client coordinates.
        Swatch* s = new Swatch(frame, colour, priority);
        s->create(style);
        into->addChild(s);
        return s;
    }
};

// Reads what is on the screen, in client coordinates. It triggers no paint, so pending paints have
// to be delivered first, by UpdateWindow, RedrawWindow or the message pump.
COLORREF pixelAt(HWND hwnd, i32 x, i32 y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

// Where the system has the window, in its parent's client coordinates. Comparing this with the
// cell's rect separates a place that was only recorded from one the window has really moved to.
RECT placeOf(GChildWindow* w) {
    RECT r;
    GetWindowRect(w->hwnd, &r);
    // The rectangle is converted as two points, hence the count 2; the null source window stands
    // for screen coordinates.
    MapWindowPoints(nullptr, GetParent(w->hwnd), (POINT*)&r, 2);
    return r;
}

bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != 0; }

// A condition for pumpUntil: each of the windows has had at least its first paint.
bool allPainted(std::initializer_list<Swatch*> swatches) {
    for (Swatch* s : swatches)
        if (!s->paints) return false;
    return true;
}

// The position testCursor reports in place of the real pointer, so the wheel test does not depend
// on where the mouse happens to be.
POINT g_cursor;
BOOL testCursor(POINT* p) {
    *p = g_cursor;
    return TRUE;
}

GInputEvent keyDown(u32 vk, u32 modifiers = 0) { return GInputEvent::keyDown(vk, modifiers); }
}  // namespace

// Moves A twice, hides B and sets C to the place it already has, all in one transaction. Only the
// old places of A and B may be painted with the uncovered colour; a marker laid over the frame
// beforehand shows any pixel painted beyond them.
TEST(LayoutTransactionWindows, MovingAndHidingRepaintsExactlyTheUncoveredArea) {
    Fixture f;
    GLayoutItem* root = f.freeRoot();
    Swatch* a = f.swatch(root, RGB(255, 0, 0));
    Swatch* b = f.swatch(root, RGB(0, 255, 0));
    Swatch* c = f.swatch(root, RGB(0, 0, 255));
    a->setRect(RECT{10, 10, 60, 60});
    b->setRect(RECT{10, 100, 60, 150});
    c->setRect(RECT{200, 100, 250, 150});
    // The first paints must be over before the counters are read below, or a late one would look
    // like the work of the transaction.
    ASSERT_TRUE(pumpUntil([&] { return allPainted({a, b, c}); }));

    // Mark the whole client area of the frame (children are clipped out) and keep it valid.
    HDC dc = GetDC(f.frame->hwnd);
    RECT client{0, 0, 300, 200};
    HBRUSH marker = CreateSolidBrush(kMarker);
    FillRect(dc, &client, marker);
    DeleteObject(marker);
    ReleaseDC(f.frame->hwnd, dc);
    // Takes away any pending update region, so that no outstanding paint or erase wipes the
    // marker.
    ValidateRect(f.frame->hwnd, nullptr);
    int paintsA = a->paints, paintsC = c->paints;

    beginLayoutTransaction();
    a->setRect(RECT{40, 20, 90, 70});
    a->setRect(RECT{100, 10, 150, 60});  // twice: one entry with the rectangle before the first change
    b->notify(LayoutHide);
    c->setRect(RECT{200, 100, 250, 150});  // unchanged: not listed
    // Four calls leave two entries: A once, B once and C not at all. The entry keeps A's rectangle
    // from before the first move, because that is the area the window really uncovers.
    ASSERT_EQ(2u, layoutTransactionEntries().size());
    EXPECT_TRUE(same(layoutTransactionEntries()[0].rect, RECT{10, 10, 60, 60}));
    EXPECT_TRUE(same(placeOf(a), RECT{10, 10, 60, 60}));  // nothing moves before the end
    // A's new place at 100..150 touches neither old rectangle, so both count in full: 2500 + 2500
    // = 5000 pixels.
    EXPECT_EQ(2 * 50 * 50, uncoveredArea().area());
    endLayoutTransaction(f.frame);
    ASSERT_TRUE(pumpUntil([&] { return a->paints > paintsA; }));

    EXPECT_TRUE(same(placeOf(a), RECT{100, 10, 150, 60}));
    EXPECT_FALSE(IsWindowVisible(b->hwnd));
    // The probes sit on the edges as well: (59,59) is the last pixel of A's old place, (60,120)
    // the first to the right of B's and (10,99) the one just above B's. An area one pixel too
    // large or too small would show.
    struct Probe {
        i32 x, y;
        COLORREF colour;
    } probes[] = {
        {30, 30, kUncovered},       {59, 59, kUncovered},  {30, 120, kUncovered}, // what A and B left
        {120, 30, RGB(255, 0, 0)},  {220, 120, RGB(0, 0, 255)},                      // windows now
        {5, 5, kMarker},            {75, 30, kMarker},     {160, 30, kMarker},    {280, 190, kMarker},
        {10, 99, kMarker},          {60, 120, kMarker},                              // untouched
    };
    for (const Probe& p : probes) EXPECT_EQ(p.colour, pixelAt(f.frame->hwnd, p.x, p.y)) << p.x << "," << p.y;
    // C did not move, so repainting it would be wasted work and visible flicker.
    EXPECT_EQ(paintsC, c->paints);
}

TEST(LayoutTransactionWindows, NestingHiddenWindowsAndRemoval) {
    Fixture f;
    GLayoutItem* root = f.freeRoot();
    Swatch* a = f.swatch(root, RGB(255, 0, 0));
    Swatch* hidden = f.swatch(root, RGB(0, 255, 0));
    a->setRect(RECT{0, 0, 10, 10});
    hidden->setRect(RECT{50, 50, 60, 60});
    hidden->notify(LayoutHide);
    EXPECT_FALSE(IsWindowVisible(hidden->hwnd));

    // Only the outermost end touches the windows.
    beginLayoutTransaction();
    beginLayoutTransaction();
    a->setRect(RECT{20, 0, 30, 10});
    hidden->setRect(RECT{70, 70, 80, 80});
    // The depth only drops from 2 to 1, so A's window still has its old place.
    endLayoutTransaction(f.frame);
    EXPECT_TRUE(same(placeOf(a), RECT{0, 0, 10, 10}));
    endLayoutTransaction(f.frame);
    EXPECT_TRUE(same(placeOf(a), RECT{20, 0, 30, 10}));
    EXPECT_EQ(0, layoutTransactionDepth);
    // A hidden window keeps its place, and its recorded rectangle is the old one again.
    EXPECT_TRUE(same(placeOf(hidden), RECT{50, 50, 60, 60}));
    EXPECT_TRUE(same(hidden->rect, RECT{50, 50, 60, 60}));

    // A window taken out of one transaction is still moved by the next one.
    beginLayoutTransaction();
    a->setRect(RECT{40, 0, 50, 10});
    // Taking A out cancels the move to 40. The single entry in the following transaction shows
    // that A can be listed again after its removal.
    removeFromLayoutTransaction(a);
    EXPECT_TRUE(layoutTransactionEntries().empty());
    endLayoutTransaction(f.frame);
    beginLayoutTransaction();
    a->setRect(RECT{60, 0, 70, 10});
    EXPECT_EQ(1u, layoutTransactionEntries().size());
    endLayoutTransaction(f.frame);
    EXPECT_TRUE(same(placeOf(a), RECT{60, 0, 70, 10}));

    // A window destroyed inside a transaction leaves it before its memory goes.
    beginLayoutTransaction();
    a->setRect(RECT{0, 20, 10, 30});
    // The entry refers to the window, so it has to be gone before the end of the transaction works
    // through the list. The root keeps an empty entry at index 0 instead of moving the next child
    // up.
    DestroyWindow(a->hwnd);
    EXPECT_TRUE(layoutTransactionEntries().empty());
    EXPECT_EQ(nullptr, root->childAt(0));
    endLayoutTransaction(f.frame);
}

// Two holds on a window have to be given back before anything held becomes visible. The repaint is
// remembered as a flag on the window, and the layout event is delivered by the last endRedrawLock.
TEST(RedrawLock, DefersRepaintsAndLayoutEvents) {
    Fixture f;
    GLayoutItem* root = f.freeRoot();
    Swatch* s = f.swatch(root, RGB(255, 0, 0));
    s->setRect(RECT{0, 0, 40, 40});
    UpdateWindow(s->hwnd);
    int paints = s->paints;

    s->beginRedrawLock();
    s->beginRedrawLock();
    s->invalidate();
    s->markDirty(3);
    // UpdateWindow paints only when there is an invalid area. That the counter stays the same
    // shows that invalidate passed nothing to the system while the lock was held.
    UpdateWindow(s->hwnd);
    EXPECT_EQ(paints, s->paints);
    EXPECT_TRUE(s->flags & WindowRepaintPending);
    EXPECT_EQ(0u, s->events);
    s->endRedrawLock();
    EXPECT_EQ(0u, s->events);  // still held once
    s->endRedrawLock();
    // The event marked dirty under the lock arrives now, as bit 3.
    EXPECT_EQ(1u << 3, s->events);
    EXPECT_FALSE(s->flags & WindowRepaintPending);
    UpdateWindow(s->hwnd);
    EXPECT_EQ(paints + 1, s->paints);

    // Inside a transaction the repaint waits for the end.
    beginLayoutTransaction();
    s->invalidate();
    UpdateWindow(s->hwnd);
    EXPECT_EQ(paints + 1, s->paints);
    endLayoutTransaction(f.frame);
    UpdateWindow(s->hwnd);
    EXPECT_EQ(paints + 2, s->paints);
}

// Moves an item with a window in it from one frame to another. The owner of the item, the owner of
// the window and the system's parent window must change together, or messages would go to one
// frame and the layout to the other.
TEST(LayoutTree, ReparentingMovesWindowsToTheNewOwner) {
    Fixture f;
    Fixture other;
    GLayoutItem* root = f.freeRoot();
    GLayoutItem* inner = new FreeItem(f.frame);
    root->addChild(inner);
    Swatch* s = f.swatch(inner, RGB(1, 2, 3));
    // Set by hand so that the old frame has a record to lose; kept after the move, it would point
    // to a window in another frame.
    f.frame->focusChild = s;
    GLayoutItem* target = other.freeRoot();
    // Only takes the item out of the list and does not delete it, so it can be added to the new
    // root.
    root->removeChild(inner);
    target->addChild(inner);  // the item and the window in it change owner
    EXPECT_EQ(other.frame, inner->owner);
    EXPECT_EQ(other.frame, s->owner);
    EXPECT_EQ(other.frame->hwnd, GetParent(s->hwnd));
    EXPECT_EQ(nullptr, f.frame->focusChild);
}

// Checks the stacking of sibling windows against the layout order, and that a group frame lying in
// front of its content neither covers it nor takes its mouse hits.
TEST(GroupBoxWindows, ContentShowsInsideTheFrameAndZOrderFollowsTheLayout) {
    Fixture f;
    GColumnsItem* column = new GColumnsItem(f.frame);
    Swatch* above = f.swatch(column, RGB(0, 255, 0));
    GGroupBoxItem* group = new GGroupBoxItem(f.frame, "Group");
    column->addChild(group);
    Swatch* inside = new Swatch(f.frame, RGB(255, 0, 0), 0);
    inside->create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    group->addChild(inside);
    setAlignmentCode(inside, "<^");
    setAlignmentCode(group, "UC");
    setAlignmentCode(column, "UC");
    f.frame->setContent(column);
    // RDW_UPDATENOW paints before the call returns, so the pixels can be read without pumping
    // messages.
    RedrawWindow(f.frame->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    // Layout order is z-order: the window above, the frame, then the content behind it.
    EXPECT_EQ(above->hwnd, GetWindow(f.frame->hwnd, GW_CHILD));
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the chain reads from
    // front to back.
    EXPECT_EQ(group->frame->hwnd, GetWindow(above->hwnd, GW_HWNDNEXT));
    EXPECT_EQ(inside->hwnd, GetWindow(group->frame->hwnd, GW_HWNDNEXT));
    RECT r = inside->rect;
    EXPECT_EQ(RGB(255, 0, 0), pixelAt(f.frame->hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(f.frame->hwnd, &centre);
    // The frame is in front of the content, so this holds only if the frame does not claim the
    // points inside it.
    EXPECT_EQ(inside->hwnd, WindowFromPoint(centre));
    EXPECT_NE(RGB(255, 0, 0), pixelAt(f.frame->hwnd, group->frame->rect.left + 1, r.top - 1));
    // The inside of the frame around the content is the parent's background.
    RECT hole = group->frame->innerRect(group->frame->rect);
    // The content keeps its 20 by 20 size at the top left, so this corner is free of it and shows
    // what lies behind the frame.
    EXPECT_EQ(kUncovered, pixelAt(f.frame->hwnd, hole.right - 3, hole.bottom - 3));
}

TEST(UserWindow, PaintsThroughTheOffscreenBuffer) {
    Fixture f;
    GLayoutItem* root = f.freeRoot();
    Swatch* s = f.swatch(root, RGB(0, 128, 255));
    s->drawStyle |= DrawOffscreen;
    s->setRect(RECT{10, 10, 70, 50});
    InvalidateRect(s->hwnd, nullptr, TRUE);
    UpdateWindow(s->hwnd);
    EXPECT_EQ(RGB(0, 128, 255), pixelAt(s->hwnd, 0, 0));
    // The window is 60 by 40, so this is its last pixel; a buffer copied too small would miss it.
    EXPECT_EQ(RGB(0, 128, 255), pixelAt(s->hwnd, 59, 39));
}

// A frame, edge or scroll bar is still drawn around a drawn window; without one the window's own
// paint reaches its edges. Probes are in window coordinates of a 60 by 40 window.
TEST(UserWindow, DrawsAFrameOnlyWhereTheStyleGivesOne) {
    const COLORREF colour = RGB(0, 128, 255);
    // The probe is the top left corner for borders and the right edge for the vertical scroll bar.
    // The first two cases probe both places without any frame, where the window's own colour has
    // to show.
    struct Case {
        u32 style, exStyle;
        POINT probe;
        bool framed;
    } cases[] = {{0, 0, {0, 0}, false},
                 {0, 0, {59, 20}, false},
                 {WS_BORDER, 0, {0, 0}, true},
                 {0, WS_EX_CLIENTEDGE, {0, 0}, true},
                 {WS_VSCROLL, 0, {59, 20}, true}};
    for (const Case& c : cases) {
        Fixture f;
        GLayoutItem* root = f.freeRoot();
        Swatch* s = new Swatch(f.frame, colour);
        ASSERT_TRUE(s->create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | c.style, c.exStyle));
        root->addChild(s);
        s->setRect(RECT{10, 10, 70, 50});
        UpdateWindow(f.frame->hwnd);
        // The whole window in the marker first: a frame not drawn again would leave it.
        HDC dc = GetWindowDC(s->hwnd);
        // Window coordinates, starting at the outer corner: a client DC could not reach the border
        // or the scroll bar.
        RECT whole{0, 0, 60, 40};
        HBRUSH marker = CreateSolidBrush(kMarker);
        FillRect(dc, &whole, marker);
        DeleteObject(marker);
        ReleaseDC(s->hwnd, dc);
        // RDW_FRAME asks for the frame to be drawn again too; without it only the client area
        // would be redrawn and the marker would stay on the edges.
        RedrawWindow(s->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        dc = GetWindowDC(s->hwnd);
        COLORREF probed = GetPixel(dc, c.probe.x, c.probe.y);
        ReleaseDC(s->hwnd, dc);
        EXPECT_NE(kMarker, probed) << std::hex << c.style << " " << c.exStyle << " " << c.probe.x;
        // The check before this one shows that the pixel was drawn again, this one by whom: the
        // window's own colour means its paint reaches the edge, another colour means a frame part
        // is there.
        EXPECT_EQ(c.framed, probed != colour) << std::hex << c.style << " " << c.exStyle << " " << c.probe.x;
        EXPECT_EQ(colour, pixelAt(s->hwnd, 1, 1)) << std::hex << c.style << " " << c.exStyle;
    }
}

// With margins and gap 4 in 200 by 100, the top child gets 4..24 and the fill child 28..96. A
// plain resize lays out at once, while during interactive sizing the layout waits for the end.
TEST(ParentWindow, LaysOutOnSizeAndOnceAfterInteractiveSizing) {
    Fixture f(200, 100);
    GColumnsItem* column = new GColumnsItem(f.frame);
    setLayoutDigits(column, "44444");
    Swatch* top = f.swatch(column, RGB(255, 0, 0));
    Swatch* fill = f.swatch(column, RGB(0, 255, 0));
    setAlignmentCode(top, "U^");
    setAlignmentCode(fill, "UC");
    f.frame->setContent(column);
    EXPECT_TRUE(same(placeOf(top), RECT{4, 4, 196, 24}));
    EXPECT_TRUE(same(placeOf(fill), RECT{4, 28, 196, 96}));

    SetWindowPos(f.frame->hwnd, nullptr, 0, 0, 300, 150, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_TRUE(same(placeOf(fill), RECT{4, 28, 296, 146}));

    SendMessageA(f.frame->hwnd, WM_ENTERSIZEMOVE, 0, 0);
    // Neither of these two sizes may reach the children. The layout after WM_EXITSIZEMOVE uses the
    // last one, 260 by 130, which gives the right edge 256 and the bottom 126.
    SetWindowPos(f.frame->hwnd, nullptr, 0, 0, 250, 120, SWP_NOZORDER | SWP_NOMOVE);
    SetWindowPos(f.frame->hwnd, nullptr, 0, 0, 260, 130, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_TRUE(same(placeOf(fill), RECT{4, 28, 296, 146}));
    SendMessageA(f.frame->hwnd, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_TRUE(same(placeOf(fill), RECT{4, 28, 256, 126}));

    // The preferred size comes from the children and margins, not from the present 260 by 130.
    SIZE preferred = f.frame->getPreferredSize();
    EXPECT_EQ(4 + 20 + 4, preferred.cx);
    EXPECT_EQ(4 + 20 + 4 + 20 + 4, preferred.cy);
}

// Follows the focus through the idle refresh, Tab and Shift+Tab, a disabled window and the end of
// the focused window. handleKey returns 2 for a key it has taken and 0 for one it leaves to
// others.
TEST(ParentWindow, TabAndTheIdleRefreshMoveTheFocus) {
    Fixture f;
    GColumnsItem* column = new GColumnsItem(f.frame);
    const u32 style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    Swatch* first = f.swatch(column, RGB(255, 0, 0), style, 1);
    Swatch* plain = f.swatch(column, RGB(0, 0, 255), WS_CHILD | WS_VISIBLE, 1);  // no tab stop
    Swatch* second = f.swatch(column, RGB(0, 255, 0), style, 5);
    f.frame->setContent(column);

    // The idle refresh of the activated window gives the focus to the highest priority.
    f.frame->flags |= WindowDirty;
    // Setting this and WindowDirty by hand gives the refresh something to do; both must be clear
    // once it has run.
    relayoutPending = true;
    installIdleRefresh();
    // The refresh runs from the message loop, so messages have to be pumped until it has cleared
    // the flag.
    ASSERT_TRUE(pumpUntil([] { return !relayoutPending; }));
    EXPECT_EQ(second->hwnd, GetFocus());
    EXPECT_EQ(second, focusWindow);
    EXPECT_EQ(0u, f.frame->flags & WindowDirty);

    GInputEvent tab = keyDown(VK_TAB), backTab = keyDown(VK_TAB, ModShift);
    EXPECT_EQ(2, f.frame->handleKey(&tab));
    EXPECT_EQ(first->hwnd, GetFocus());  // wraps past the end, skips the window without a tab stop
    // Going back from the first window wraps to the last one with a tab stop.
    EXPECT_EQ(2, f.frame->handleKey(&backTab));
    EXPECT_EQ(second->hwnd, GetFocus());

    // With one focusable window Tab leaves the focus where it is.
    EnableWindow(first->hwnd, FALSE);
    EXPECT_EQ(2, f.frame->handleKey(&tab));
    EXPECT_EQ(second->hwnd, GetFocus());
    (void)plain;

    // Alt+letter with no matching window is left for the menus.
    GInputEvent alt;
    alt.kind = KeyCharacter;
    alt.key = 'x';
    alt.modifiers = ModAlt;
    EXPECT_EQ(0, f.frame->handleKey(&alt));

    // Destroying the focused window clears the focus records.
    DestroyWindow(second->hwnd);
    EXPECT_EQ(nullptr, focusWindow);
    EXPECT_EQ(nullptr, f.frame->focusChild);
}

// Sends raw messages to the frame and checks which handler gets each one: its own for commands,
// the control's for notifications, and for the wheel whichever window is under the pointer.
TEST(ParentWindow, RoutesCommandsNotificationsKeysAndTheWheel) {
    Fixture f;
    GLayoutItem* root = f.freeRoot();
    Swatch* s = f.swatch(root, RGB(255, 0, 0));
    s->setRect(RECT{10, 10, 60, 60});

    // With lParam 0 the message comes from a menu and reaches onCommand. With a window handle
    // there it comes from a control: the high word of wParam, 3, is then the code and the window
    // becomes the source.
    SendMessageA(f.frame->hwnd, WM_COMMAND, MAKEWPARAM(77, 0), 0);  // a menu item
    ASSERT_EQ(1u, f.frame->commands.size());
    EXPECT_EQ(77u, f.frame->commands[0]);
    SendMessageA(f.frame->hwnd, WM_COMMAND, MAKEWPARAM(1005, 3), (LPARAM)s->hwnd);  // a control
    EXPECT_EQ(1, f.frame->controlCommands);
    EXPECT_EQ(s, f.frame->last.source);
    EXPECT_EQ(3u, f.frame->last.code);
    NMHDR header{s->hwnd, 1005, 12};
    // The frame hands the notification to the control that sent it, and the control's answer comes
    // back as the message result.
    EXPECT_EQ(42, SendMessageA(f.frame->hwnd, WM_NOTIFY, 1005, (LPARAM)&header));
    // For this message -1 tells the list box to carry out its default action for the key.
    EXPECT_EQ(-1, SendMessageA(f.frame->hwnd, WM_VKEYTOITEM, 0, 0));

    // The wheel over the window goes to it; away from it, to its owner, once.
    systemInput.cursorPos = testCursor;
    POINT inside{20, 20};
    ClientToScreen(f.frame->hwnd, &inside);
    g_cursor = inside;
    // The high word of wParam carries the signed turn, -120 for one notch towards the user.
    SendMessageA(s->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(inside.x, inside.y));
    EXPECT_EQ(-120, s->wheel);
    EXPECT_EQ(0, f.frame->wheels);
    g_cursor = POINT{-500, -500};
    SendMessageA(s->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    // The old value shows that the second turn did not reach the swatch.
    EXPECT_EQ(-120, s->wheel);
    EXPECT_EQ(1, f.frame->wheels);
    // Put back because systemInput is shared; later tests would otherwise read the fixed position.
    systemInput.cursorPos = systemInputDefaults.cursorPos;

    // Enter activates the default button; F1 without a help page is taken and does nothing.
    s->defaultButton = true;
    GInputEvent enter = keyDown(VK_RETURN), f1 = keyDown(VK_F1), other = keyDown('Q');
    EXPECT_EQ(2, f.frame->handleKey(&enter));
    EXPECT_EQ(1, s->activations);
    EXPECT_EQ(2, f.frame->handleKey(&f1));
    EXPECT_EQ(0, f.frame->handleKey(&other));
    EXPECT_EQ(CommandDisabled, f.frame->commandState(9));
}

// Escape and Ctrl+F4 both have to arrive as command 2. The dialog has no window here; handleKey is
// called on the object directly.
TEST(Dialog, EscapeAsksForACancel) {
    TestApplication app;
    struct Box : GDialog {
        Box() : GDialog(nullptr, nullptr) {}
        bool onCommand(u32 command, GStateQuery*) override {
            cancelled = command == 2;
            return true;
        }
        i32 commandState(u32 command) override { return command == 2 ? CommandEnabled : CommandUnknown; }
        bool cancelled = false;
    } dialog;
    GInputEvent escape = keyDown(VK_ESCAPE), ctrlF4 = keyDown(VK_F4, ModCtrl);
    EXPECT_EQ(2, dialog.handleKey(&escape));
    EXPECT_TRUE(dialog.cancelled);
    // Cleared so that the second key has to set it by itself.
    dialog.cancelled = false;
    EXPECT_EQ(2, dialog.handleKey(&ctrlF4));
    EXPECT_TRUE(dialog.cancelled);
}

// The erase uses one colour for the frame and another inside a cell with its own background. The
// panel covers x 100..300, so (70,100) lies outside it and (120,100) inside it, left of its swatch
// at 150.
TEST(ParentWindow, BackgroundEraseAroundChildrenAndOwnBackgroundCells) {
    Fixture f;
    FreeItem* root = new FreeItem(f.frame);
    FreeItem* panel = new FreeItem(f.frame);
    panel->cellFlags |= CellOwnBackground;
    panel->rect = RECT{100, 0, 300, 200};
    root->addChild(panel);
    Swatch* inPanel = f.swatch(panel, RGB(0, 0, 255));
    Swatch* outside = f.swatch(root, RGB(255, 0, 0));
    f.frame->setContent(root);
    inPanel->setRect(RECT{150, 50, 200, 100});
    outside->setRect(RECT{10, 10, 50, 50});
    RedrawWindow(f.frame->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(kUncovered, pixelAt(f.frame->hwnd, 70, 100));
    EXPECT_EQ(kFace, pixelAt(f.frame->hwnd, 120, 100));
    EXPECT_EQ(RGB(0, 0, 255), pixelAt(f.frame->hwnd, 160, 60));
    EXPECT_EQ(RGB(255, 0, 0), pixelAt(f.frame->hwnd, 20, 20));
}

// Of 406 pixels the bar takes 6 and each pane 200. Only the distance between press and release
// counts: from 3 to 43 is 40, so the left pane grows to 240.
TEST(SplitterWindows, DragMovesTheSplitByTheDistanceDragged) {
    Fixture f(406, 100);
    GSplitterItem* split = new GSplitterItem(f.frame, false, -1, -1);
    Swatch* left = f.swatch(split, RGB(255, 0, 0));
    Swatch* right = f.swatch(split, RGB(0, 255, 0));
    f.frame->setContent(split);
    EXPECT_TRUE(same(placeOf(left), RECT{0, 0, 200, 100}));
    EXPECT_TRUE(same(placeOf(split->bar), RECT{200, 0, 206, 100}));
    EXPECT_TRUE(split->bar->leftRight);

    HWND bar = split->bar->hwnd;
    // The positions are in the bar's own client coordinates, so 3 is a point in the middle of its
    // 6 pixels.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 50));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 50));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(43, 60));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(43, 60));
    EXPECT_TRUE(same(placeOf(left), RECT{0, 0, 240, 100}));
    EXPECT_TRUE(same(placeOf(split->bar), RECT{240, 0, 246, 100}));
    EXPECT_TRUE(same(placeOf(right), RECT{246, 0, 406, 100}));
    // One notification for the whole drag, although the mouse moved twice on the way.
    EXPECT_EQ(1, f.frame->notifications);
    EXPECT_EQ(split, f.frame->last.source);
    EXPECT_EQ(kSplitMoved, f.frame->last.code);

    // Resizing keeps the proportion; a drag past the end stops at the limit.
    SetWindowPos(f.frame->hwnd, nullptr, 0, 0, 206, 100, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_TRUE(same(placeOf(left), RECT{0, 0, 120, 100}));
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 50));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(3, 50));  // ends where it began: same split
    EXPECT_TRUE(same(placeOf(left), RECT{0, 0, 120, 100}));
    // The drag covers 497 pixels, far more than the 80 that pane 2 has left, so pane 1 stops at
    // the full 200.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 50));
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(500, 50));
    EXPECT_EQ(200, split->sizeA);
    EXPECT_EQ(0, split->sizeB);  // 0 stands for pane 2's preferred width, 20: 200 * 200 / 220
    EXPECT_TRUE(same(placeOf(left), RECT{0, 0, 181, 100}));
    // Escape cancels a drag.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 50));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-50, 50));
    // The key comes before the button is released, so the release must no longer find a drag to
    // finish.
    SendMessageA(bar, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(-50, 50));
    EXPECT_TRUE(same(placeOf(left), RECT{0, 0, 181, 100}));
}

namespace {
// Paints every pixel by its content position: a header and a footer in the top and bottom margins
// that follow the horizontal origin, a ruler in the left margin that follows the vertical origin,
// corners that never move.
class Sheet : public GUserImage {
public:
    using GUserImage::GUserImage;
    // Neighbouring pixels differ in colour, so content that is off by a single pixel shows up in
    // the comparison.
    static COLORREF content(i64 x, i64 y) { return RGB((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) / 4) & 0xFF); }
    void paint(HDC dc, const RECT& update, bool) override {
        RECT client;
        GetClientRect(hwnd, &client);
        i32 L = horizontal.leadingInset, T = vertical.leadingInset;
        i32 right = client.right - horizontal.trailingInset, bottom = client.bottom - vertical.trailingInset;
        // Paints only the update rectangle. Pixels moved by a scroll therefore stay as they were
        // moved, and a wrong distance is not painted over.
        for (i32 y = update.top; y < update.bottom; ++y)
            for (i32 x = update.left; x < update.right; ++x) {
                // The origin counts units, not pixels. With a left inset of 12, a unit width of 10
                // and origin 1, the pixel at x = 20 shows content column 20 - 12 + 10 = 18.
                i64 cx = x - L + horizontal.origin * unitWidth, cy = y - T + vertical.origin * unitHeight;
                bool marginX = x < L || x >= right, marginY = y < T || y >= bottom;
                COLORREF c;
                // Tested first because a corner also meets the conditions for the header, the
                // footer and the ruler.
                if (marginX && marginY)
                    c = RGB(0, 0, 0);
                else if (y < T)
                    c = RGB(255, (cx * 3) & 0xFF, 0);
                else if (marginY)
                    c = RGB(128, (cx * 3) & 0xFF, 0);
                else if (marginX)
                    c = RGB(0, (cy * 3) & 0xFF, 255);
                else
                    c = content(cx, cy);
                SetPixelV(dc, x, y, c);
            }
    }
};

// Copies what is on the screen now, so the window has to be up to date before the call.
void grab(HWND hwnd, DibCanvas& canvas) {
    HDC dc = GetDC(hwnd);
    BitBlt(canvas.dc(), 0, 0, canvas.width, canvas.height, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
}
}  // namespace

// Scrolls in several ways, keeps the resulting picture and compares it with a complete repaint at
// the same origin. Header, footer and ruler each follow one axis, so a scroll that moved too much
// or too little of the window would leave different pixels.
TEST(ScrollingWindow, MovedPixelsMatchAFreshPaint) {
    Fixture f(200, 160);
    GLayoutItem* root = f.freeRoot();
    Sheet* sheet = new Sheet(f.frame);
    sheet->unitWidth = 10;
    sheet->unitHeight = 2;
    sheet->horizontal.leadingInset = 12;
    sheet->vertical.leadingInset = 9;
    sheet->vertical.trailingInset = 5;
    ASSERT_TRUE(sheet->create(1000, 5000, WS_CHILD | WS_VISIBLE));
    root->addChild(sheet);
    sheet->setRect(RECT{0, 0, 150, 120});
    EXPECT_EQ(13, sheet->horizontal.page);  // (150 - 12) / 10
    EXPECT_EQ(53, sheet->vertical.page);    // (120 - 9 - 5) / 2
    UpdateWindow(sheet->hwnd);

    sheet->scrollBy(1, 0);  // less than a unit still moves one
    EXPECT_EQ(1, sheet->horizontal.origin);
    // Each step is painted before the next one, so the next scroll moves finished pixels and the
    // final picture is put together from all the steps.
    UpdateWindow(sheet->hwnd);
    GInputEvent down = keyDown(VK_DOWN), pageDown = keyDown(VK_NEXT);
    EXPECT_EQ(2, sheet->handleKey(&down));
    UpdateWindow(sheet->hwnd);
    EXPECT_EQ(2, sheet->handleKey(&pageDown));
    UpdateWindow(sheet->hwnd);
    sheet->onWheel(-120, 0, true);
    UpdateWindow(sheet->hwnd);
    EXPECT_EQ(1 + 53 + 97, sheet->vertical.origin);  // a line, a page, 195 pixels of 2

    DibCanvas moved(150, 120), fresh(150, 120);
    grab(sheet->hwnd, moved);
    // Makes the whole window invalid, so the second picture owes nothing to moved pixels.
    InvalidateRect(sheet->hwnd, nullptr, FALSE);
    UpdateWindow(sheet->hwnd);
    grab(sheet->hwnd, fresh);
    i32 differ = 0;
    for (i32 y = 0; y < 120; ++y)
        for (i32 x = 0; x < 150; ++x) differ += moved.pixel(x, y) != fresh.pixel(x, y);
    EXPECT_EQ(0, differ);
}

// The content is larger than 32 bits can count, so the bar works on a scaled range of 10000 steps.
// WM_VSCROLL has only 16 bits for the position, and this range fits into them.
TEST(ScrollingWindow, ScrollBarsReachTheEndOfHugeContent) {
    Fixture f(200, 160);
    GLayoutItem* root = f.freeRoot();
    Sheet* sheet = new Sheet(f.frame);
    const i64 total = (i64)20 << 33;  // 2^33 rows of 20 pixels
    ASSERT_TRUE(sheet->create(100, total, WS_CHILD | WS_VISIBLE | WS_VSCROLL));
    root->addChild(sheet);
    sheet->setRect(RECT{0, 0, 150, 120});

    SCROLLINFO info = {};
    // GetScrollInfo needs the size and the mask set beforehand; the same structure serves the
    // later calls too.
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(sheet->hwnd, SB_VERT, &info);
    EXPECT_EQ(0, info.nMin);
    EXPECT_EQ(9999, info.nMax);
    EXPECT_EQ(1u, info.nPage);
    // The largest position the system lets a scroll bar take, here 9999 - 1 + 1 = 9999.
    i32 last = info.nMax - (i32)info.nPage + 1;
    SendMessageA(sheet->hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, last), 0);
    // The last step must reach the very end: each step stands for a great many rows, and rounding
    // down would leave the final ones out of reach.
    EXPECT_EQ(sheet->vertical.maxOrigin(), sheet->vertical.origin);
    EXPECT_EQ(last, GetScrollPos(sheet->hwnd, SB_VERT));
    SendMessageA(sheet->hwnd, WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(0, GetScrollPos(sheet->hwnd, SB_VERT));
    SendMessageA(sheet->hwnd, WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    EXPECT_EQ(last, GetScrollPos(sheet->hwnd, SB_VERT));

    // Refreshed after a resize: new pages, centred origins, the layout events of both changes.
    struct Events : Sheet {
        using Sheet::Sheet;
        void onLayoutEvent(u32 kind) override { events |= 1u << kind; }
        u32 events = 0;
    };
    Events* centred = new Events(f.frame);
    ASSERT_TRUE(centred->create(1000, 1000, WS_CHILD | WS_VISIBLE));
    root->addChild(centred);
    centred->setRect(RECT{0, 0, 100, 100});
    // Resized a second time, so the refresh has to work with 200 by 50 and not with the first
    // size.
    centred->setRect(RECT{0, 0, 200, 50});
    centred->refreshScrollState(1 | 2 | 4);
    EXPECT_EQ(200, centred->horizontal.page);
    // Centred means half of what does not fit: (1000 - 200) / 2 = 400 across and (1000 - 50) / 2 =
    // 475 down.
    EXPECT_EQ(400, centred->horizontal.origin);
    EXPECT_EQ(475, centred->vertical.origin);
    EXPECT_EQ((1u << 1), centred->events);
    centred->horizontal.leadingInset = 50;  // a wider margin: a smaller page that shows the caret again
    // Cleared so that the bits checked below come from the next refresh alone.
    centred->events = 0;
    centred->refreshScrollState(1);
    EXPECT_EQ(150, centred->horizontal.page);
    EXPECT_EQ(0, centred->horizontal.origin);
    EXPECT_EQ((1u << 1) | (1u << 2), centred->events);

    GScrollBar bar{sheet->hwnd, SB_VERT};
    // Total, position and page are scaled to the 10000 steps: 500 of 1000 becomes 5000 for both
    // the position and the page.
    bar.sync(1000, 500, 500);
    GetScrollInfo(sheet->hwnd, SB_VERT, &info);
    EXPECT_EQ(5000u, info.nPage);
    EXPECT_EQ(5000, info.nPos);
    bar.sync(1000, 300, 1000);  // the page covers all: position 0
    GetScrollInfo(sheet->hwnd, SB_VERT, &info);
    EXPECT_EQ(0, info.nPos);
}
