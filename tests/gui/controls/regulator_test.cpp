// The regulator on real windows: steps and page steps, keys, drags past the ends and the quantum,
// the wheel, an empty range, notifications, the bound variable, and the tick and thumb pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>

#include "gui/controls/regulator.h"
#include "gui/input/input_event.h"
#include "gui/input/mouse_capture.h"
#include "gui/kernel/window_procedure.h"
#include "gui/paint/colors.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/value_fixture.h"

using namespace valuefix;

namespace {

// A horizontal regulator 113 pixels wide has a usable axis of 100 (6..106).
struct RegFixture : Fixture {
    GRegulator* reg;
    // With the default range and width one pixel is worth one, so a horizontal position x stands
    // for the value x - 6. The tests below rely on this.
    explicit RegFixture(u32 style = 0, i64 minimum = 0, i64 maximum = 100, RECT r = {0, 0, 113, 24}) {
        reg = GRegulator::create(builder, style, 0, 0);
        reg->minimum = minimum;
        reg->maximum = maximum;
        place(reg, r);
    }
    // Goes straight to handleKey, without a window message or the focus. The answer is 2 for a key
    // the regulator takes, even if the value stays the same, and 0 for one it leaves alone.
    i32 key(u32 vk, u32 mods = 0) {
        GInputEvent e = GInputEvent::keyDown(vk, mods);
        return reg->handleKey(&e);
    }
    // A press, one move and a release, sent synchronously, so the value is final on return. The
    // press already sets the value. Negative coordinates survive MAKELPARAM as signed 16-bit
    // halves.
    void drag(i32 x0, i32 y0, i32 x1, i32 y1) {
        SendMessageA(reg->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        SendMessageA(reg->hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y1));
        SendMessageA(reg->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
    }
};

TEST(Regulator, StepsAndPageStepsFollowTheRangeAndTheAxis) {
    RegFixture f;
    RegulatorGeometry g = f.reg->geometry();
    EXPECT_EQ(6, g.start);
    EXPECT_EQ(106, g.end);
    // The line step is the range divided by the axis length, at least 1: 1000 / 100 = 10, while 10
    // / 100 gives 1. The ticks in the table are powers of ten. Paging goes to the next multiple of
    // the tick strictly beyond the start, so 37 goes to 40 but 40 to 50, and the result is kept
    // inside the range. The last row has a range of 2^64 - 1, which does not fit a signed 64-bit
    // number.
    struct Case {
        i64 minimum, maximum, from;
        i32 direction;
        i64 step, tick, paged;
    } cases[] = {
        {0, 100, 37, +1, 1, 10, 40},        {0, 100, 40, +1, 1, 10, 50},        {-100, 100, -37, -1, 2, 10, -40},
        {0, 1000, 37, +1, 10, 100, 100},    {0, 1000, 995, +1, 10, 100, 1000},  {0, 10, 3, -1, 1, 1, 2},
        {5, 5, 5, +1, 1, 1, 5},             {INT64_MIN, INT64_MAX, 0, +1, 184467440737095516, 1000000000000000000, 1000000000000000000},
    };
    for (const Case& c : cases) {
        f.reg->minimum = c.minimum;
        f.reg->maximum = c.maximum;
        // The axis length of 100 is passed in, so these results do not depend on the window's
        // size.
        EXPECT_EQ(c.step, f.reg->lineStep(100)) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(c.tick, f.reg->tickStep(100)) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(c.paged, f.reg->pageFrom(c.from, c.direction, 100)) << c.minimum << ".." << c.maximum;
    }
    // An empty axis steps by one and pages by one.
    f.reg->minimum = 0;
    f.reg->maximum = 100;
    EXPECT_EQ(1, f.reg->lineStep(0));
    EXPECT_EQ(1, f.reg->tickStep(-3));
}

TEST(Regulator, KeysMoveTheValueByAxis) {
    RegFixture f(RegulatorHasDefault);
    f.reg->defaultValue = 42;
    // The rows build on each other, each starting from the value the row before left. Ctrl pages
    // by the tick of 10: 1 goes to 10, then to 20. Space goes to the default value, and the keys
    // of the other axis and Home with Shift are not taken.
    struct Step {
        u32 key, mods;
        i32 answer;
        i64 value;
    } horizontal[] = {{VK_RIGHT, 0, 2, 1},     {VK_RIGHT, ModCtrl, 2, 10}, {VK_RIGHT, ModCtrl, 2, 20},
                      {VK_LEFT, 0, 2, 19},     {VK_LEFT, ModCtrl, 2, 10},  {VK_END, 0, 2, 100},
                      {VK_RIGHT, 0, 2, 100},   {VK_HOME, 0, 2, 0},         {VK_LEFT, 0, 2, 0},
                      {VK_SPACE, 0, 2, 42},    {VK_UP, 0, 0, 42},          {VK_HOME, ModShift, 0, 42}};
    for (const Step& s : horizontal) {
        EXPECT_EQ(s.answer, f.key(s.key, s.mods)) << s.key;
        EXPECT_EQ(s.value, f.reg->value) << s.key;
    }
    // Upright, the maximum is at the top, so Home goes to 100 and End to 0. Space is not taken
    // here because the style lacks RegulatorHasDefault.
    RegFixture v(RegulatorVertical, 0, 100, {0, 0, 24, 113});
    struct Step vertical[] = {{VK_HOME, 0, 2, 100}, {VK_DOWN, 0, 2, 99}, {VK_NEXT, 0, 2, 90}, {VK_PRIOR, 0, 2, 100},
                              {VK_END, 0, 2, 0},    {VK_UP, 0, 2, 1},    {VK_RIGHT, 0, 0, 1}, {VK_SPACE, 0, 0, 1}};
    for (const Step& s : vertical) {
        EXPECT_EQ(s.answer, v.key(s.key, s.mods)) << s.key;
        EXPECT_EQ(s.value, v.reg->value) << s.key;
    }
}

TEST(Regulator, DraggingClampsToTheEndsAndTruncatesToTheQuantum) {
    RegFixture f(0, 0, 100);
    f.drag(50, 12, 300, 12);
    EXPECT_EQ(100, f.reg->value);
    f.drag(50, 12, -40, 12);
    EXPECT_EQ(0, f.reg->value);
    // 56 - 6 = 50 pixels along the axis, which is the value 50.
    f.drag(56, 12, 56, 12);
    EXPECT_EQ(50, f.reg->value);
    f.reg->quantum = 5;
    // Position 19 is 13 pixels along, and the quantum of 5 cuts 13 down to 10.
    f.drag(19, 12, 19, 12);  // worth 13
    EXPECT_EQ(10, f.reg->value);
    // Every drag above must have given the mouse capture back.
    EXPECT_EQ(0, captureCount());

    // Vertical: the maximum at the top, offsets from the bottom.
    RegFixture v(RegulatorVertical, -50, 50, {0, 0, 24, 113});
    v.drag(12, 50, 12, -20);
    EXPECT_EQ(50, v.reg->value);
    v.drag(12, 50, 12, 500);
    EXPECT_EQ(-50, v.reg->value);
    // The axis ends at 106, so 96 is 10 above the bottom: -50 + 10 = -40.
    v.drag(12, 96, 12, 96);  // 10 above the bottom of the axis
    EXPECT_EQ(-40, v.reg->value);

    // The widest range: the ends exactly, and no overflow in between.
    RegFixture w(RegulatorTicksBefore | RegulatorTicksAfter, INT64_MIN, INT64_MAX, {0, 0, 113, 36});
    w.drag(0, 18, 200, 18);
    // Paints with the widest range too, since drawing the ticks has to step through it without
    // overflowing.
    RedrawWindow(w.reg->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(INT64_MAX, w.reg->value);
    w.drag(56, 18, 56, 18);
    // 56 is the middle of the axis, so the value is near 0. One pixel is worth about 1.8e17 here,
    // so the tolerance is less than a pixel.
    EXPECT_NEAR(0.0, (double)w.reg->value, 1e17);
    w.drag(56, 18, -9, 18);
    // The next multiple of 10^18 below this start would be -10^19, which is under INT64_MIN, so
    // paging down stops at the minimum. Paging up reaches -9 * 10^18.
    EXPECT_EQ(INT64_MIN + 0, w.reg->pageFrom(INT64_MIN + 5, -1, 100));
    EXPECT_EQ(-9000000000000000000, w.reg->pageFrom(INT64_MIN + 5, +1, 100));
    EXPECT_EQ(INT64_MIN, w.reg->value);
}

TEST(Regulator, AnEmptyRangeOrAxisIsHarmless) {
    // With equal ends the range has length 0, so mapping positions to values and drawing the ticks
    // must both cope with a zero length.
    RegFixture f(RegulatorTicksBefore | RegulatorTicksAfter, 7, 7);
    f.reg->value = 7;
    f.drag(50, 12, 60, 12);
    EXPECT_EQ(7, f.reg->value);
    // The key is still taken, although the value has nowhere to go.
    EXPECT_EQ(2, f.key(VK_RIGHT));
    EXPECT_EQ(7, f.reg->value);
    RedrawWindow(f.reg->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Narrower than the thumb's margins: no axis at all.
    Fixture::place(f.reg, {0, 0, 8, 8});
    // The range is 7..100 from here on, so there are values to reach but no axis to show them on.
    // End still gets to 100 because it does not depend on pixels.
    f.reg->maximum = 100;
    f.drag(4, 4, 5, 4);
    EXPECT_EQ(2, f.key(VK_END));
    EXPECT_EQ(100, f.reg->value);
    RedrawWindow(f.reg->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_FALSE(windowFailures().holds());
}

TEST(Regulator, ChangesNotifyOnceAndWaitForTheRedrawLock) {
    RegFixture f;
    f.reg->setValue(10);
    f.reg->setValue(10);
    // Setting the same value again sends nothing, so two calls leave one notification.
    ASSERT_EQ(1u, f.dialog->notes.size());
    EXPECT_EQ(static_cast<GItemBase*>(f.reg), f.dialog->notes[0].source);
    // Both changes under the lock, 10 to 11 and 11 to 12, are reported as a single notification
    // when the lock ends.
    f.reg->beginRedrawLock();
    f.reg->setValue(11);
    f.key(VK_RIGHT);
    EXPECT_EQ(1u, f.dialog->notes.size());
    f.reg->endRedrawLock();
    EXPECT_EQ(2u, f.dialog->notes.size());
    EXPECT_EQ(12, f.reg->value);
}

TEST(Regulator, AReceiverMayEndTheRegulatorDuringADrag) {
    RegFixture f;
    // Taken while the regulator exists, so that its end can be checked later without touching the
    // object.
    LifeGuard life(f.reg->lifeRecord());
    // Destroys the window from inside the notification, while the regulator's own press handling
    // is still running.
    f.dialog->onNote = [&] { DestroyWindow(f.reg->hwnd); };
    // The press at 56 changes the value from 0 to 50, which sends the notification. The regulator
    // is gone when this returns, and f.reg must not be used after it.
    SendMessageA(f.reg->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(56, 12));
    EXPECT_FALSE(life.alive());
    // The press must not leave the mouse captured for a window that no longer exists.
    EXPECT_EQ(0, captureCount());
    EXPECT_FALSE(windowFailures().holds());
    f.dialog->onNote = nullptr;
}

TEST(Regulator, BoundRegulatorsStoreTheirValues) {
    Fixture f;
    // The start value is read from each variable: 30 is used as it is, and 500 is cut to the
    // maximum of 100.
    i32 a = 30, b = 500;
    GRegulator* ra = GRegulator::createSized(f.builder, &a, 0, 100);
    GRegulator* rb = GRegulator::createSized(f.builder, &b, 0, 100);
    EXPECT_EQ(30, ra->value);
    EXPECT_EQ(100, rb->value);  // kept inside the range
    // The builder points at the regulator created last, and storing from there must reach the
    // earlier one as well.
    EXPECT_EQ(rb, f.builder.boundRegulators);
    EXPECT_EQ(RegulatorVertical | RegulatorTicksBefore | RegulatorTicksAfter | RegulatorAlways, ra->style);
    i32 w = -1, h = 0;
    ra->getPreferredSize(&w, &h);
    EXPECT_EQ(22 + 10 + 4, w);
    EXPECT_EQ(104, h);
    ra->setValue(7);
    // Writes the current values back through the bound pointers: 7 to a, and the limited 100 to b
    // in place of its 500.
    storeBoundRegulators(f.builder.boundRegulators);
    EXPECT_EQ(7, a);
    EXPECT_EQ(100, b);
}

TEST(Regulator, PaintsTicksEveryTickStepAndTheThumbAtTheValue) {
    RegFixture f(RegulatorTicksBefore | RegulatorTicksAfter, 0, 100, {0, 0, 113, 36});
    // The colours are global, so they are saved here and put back at the end. The replacements
    // differ strongly, so that a single pixel tells which part was drawn there.
    ToolkitColors saved = toolkitColors;
    toolkitColors.darkShade = RGB(255, 0, 255);
    toolkitColors.lightShade = RGB(200, 200, 200);
    toolkitColors.background = RGB(40, 120, 40);
    // Set directly, without setValue, so the window is redrawn explicitly before the pixels are
    // read.
    f.reg->value = 50;
    RedrawWindow(f.reg->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Ticks at 10, ..., 100: x = 16, ..., 106, on rows 2..7 and 28..33 (the zero mark covers 0).
    for (i32 x = 16; x <= 106; x += 10) {
        EXPECT_EQ(RGB(255, 0, 255), pixelAt(f.reg->hwnd, x, 4)) << x;
        EXPECT_EQ(RGB(255, 0, 255), pixelAt(f.reg->hwnd, x, 30)) << x;
    }
    // One sample midway between two ticks, one below the upper tick rows and one above them.
    EXPECT_NE(RGB(255, 0, 255), pixelAt(f.reg->hwnd, 11, 4));
    EXPECT_NE(RGB(255, 0, 255), pixelAt(f.reg->hwnd, 16, 9));
    EXPECT_NE(RGB(255, 0, 255), pixelAt(f.reg->hwnd, 16, 1));
    EXPECT_EQ(RGB(0, 0, 0), pixelAt(f.reg->hwnd, 6, 4));  // the zero mark in the text colour
    // The thumb spans 52..60 across the track; outside it the groove shows.
    RegulatorGeometry g = f.reg->geometry();
    // The value 50 lies at pixel 56. The thumb reaches 4 pixels to either side, and right is
    // exclusive: 52..60 gives a right of 61.
    RECT thumb = f.reg->thumbRect(g, f.reg->positionOf(g, 50));
    EXPECT_EQ(52, thumb.left);
    EXPECT_EQ(61, thumb.right);
    i32 mid = (g.track.top + g.track.bottom) / 2;
    COLORREF inThumb = pixelAt(f.reg->hwnd, 56, mid);
    COLORREF groove = pixelAt(f.reg->hwnd, 30, mid);
    EXPECT_NE(inThumb, groove);
    // The value 10 lies at pixel 16. The old place must show the groove again, which proves that
    // the thumb was erased there and not just drawn a second time.
    f.reg->setValue(10);
    RedrawWindow(f.reg->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(groove, pixelAt(f.reg->hwnd, 56, mid));
    EXPECT_EQ(inThumb, pixelAt(f.reg->hwnd, 16, mid));
    toolkitColors = saved;
}

// Disabled, nothing but the thumb keeps the dark shade: ticks, groove and zero mark go grey.
TEST(Regulator, ADisabledRegulatorIsGreyedAlongItsWholeTrack) {
    for (u32 vertical : {0u, (u32)RegulatorVertical}) {
        RECT r = vertical ? RECT{0, 0, 36, 113} : RECT{0, 0, 113, 36};
        // The range runs through zero, so the zero mark lies in the middle of the axis, while the
        // value 50 keeps the thumb at the maximum end, clear of it.
        RegFixture f(vertical | RegulatorTicksBefore | RegulatorTicksAfter, -50, 50, r);
        ToolkitColors saved = toolkitColors;
        toolkitColors.darkShade = RGB(255, 0, 255);
        // The zero mark is drawn in the text colour when enabled, so blue must not appear either.
        toolkitColors.text = RGB(0, 0, 255);
        toolkitColors.lightShade = RGB(200, 200, 200);
        toolkitColors.background = RGB(40, 120, 40);
        f.reg->value = 50;
        EnableWindow(f.reg->hwnd, FALSE);
        RedrawWindow(f.reg->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RegulatorGeometry g = f.reg->geometry();
        RECT thumb = f.reg->thumbRect(g, f.reg->positionOf(g, 50));
        // Leaves out a border of 2 pixels on every side.
        for (i32 y = 2; y < r.bottom - 2; ++y)
            for (i32 x = 2; x < r.right - 2; ++x) {
                // Skips the thumb and one pixel around it. The right and bottom of the rectangle
                // are exclusive, so <= already takes in the extra pixel there.
                if (x >= thumb.left - 1 && x <= thumb.right && y >= thumb.top - 1 && y <= thumb.bottom) continue;
                COLORREF c = pixelAt(f.reg->hwnd, x, y);
                ASSERT_NE(RGB(255, 0, 255), c) << vertical << " " << x << "," << y;
                ASSERT_NE(RGB(0, 0, 255), c) << vertical << " " << x << "," << y;
            }
        toolkitColors = saved;
    }
}

// Enabling or disabling a shown regulator repaints it: nothing else invalidates it.
TEST(Regulator, EnablingOrDisablingRepaintsIt) {
    RegFixture f(RegulatorTicksBefore | RegulatorTicksAfter, -50, 50, {0, 0, 113, 36});
    f.reg->value = 20;
    const std::string enabled = windowPixels(f.reg->hwnd);
    EnableWindow(f.reg->hwnd, FALSE);
    // UpdateWindow paints only if part of the window is invalid, so a regulator that did not
    // invalidate itself on the change would keep its old pixels.
    UpdateWindow(f.reg->hwnd);
    const std::string disabled = shownPixels(f.reg->hwnd);
    // Compared inside EXPECT_TRUE so that a failure prints the message and not two whole pixel
    // strings.
    EXPECT_TRUE(enabled != disabled) << "the disabled look is not shown";
    EXPECT_TRUE(windowPixels(f.reg->hwnd) == disabled);
    EnableWindow(f.reg->hwnd, TRUE);
    UpdateWindow(f.reg->hwnd);
    EXPECT_TRUE(enabled == shownPixels(f.reg->hwnd)) << "the enabled look is not shown";
}

TEST(Regulator, TheWheelStepsOverTheRegulator) {
    // 1000 over an axis of 100 pixels gives a line step of 10, which is what one wheel notch
    // moves.
    RegFixture f(0, 0, 1000);
    // The messages below carry 0 as their position, so the real cursor is what lies over the
    // regulator.
    CursorOver cursor(f.reg->hwnd);
    SendMessageA(f.reg->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    SendMessageA(f.reg->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(20, f.reg->value);
    // The delta travels as a signed 16-bit number in the high word, hence the cast of the negative
    // value.
    SendMessageA(f.reg->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-WHEEL_DELTA), 0);
    EXPECT_EQ(10, f.reg->value);
}

}  // namespace
