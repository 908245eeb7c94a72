// Check boxes and radio boxes on a real dialog: states, keys, the mouse, groups, the redraw lock,
// bound variables, geometry and the painted marks.
#include <gtest/gtest.h>

#include "gui/controls/mark_window.h"
#include "gui/input/input_event.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/paint/text_measure.h"
#include "tests/gui/control_fixture.h"
#include "tests/gui/text_ink.h"

using namespace controls;

namespace {
// The count covers all notifications since the dialog was made or the list was last cleared, so
// tests compare it with an earlier count or clear the list first.
struct MarkFixture : ColumnFixture {
    i32 changes() { return (i32)dialog->notifications.size(); }
};

// Counts within the mark's rectangle only, so a black caption does not add to the result. The text
// rectangle is not needed here and is passed as null.
i32 blackIn(GMarkWindow* w) {
    RECT mark;
    w->geometry(&mark, nullptr);
    return countColour(w->hwnd, mark, RGB(0, 0, 0));
}
}  // namespace

// From state 0 a plain box goes 1, 0, 1, and one with three states goes 1, -1, 0. Each click sends
// exactly one notification that carries the new state.
TEST(CheckBox, ClicksCycleTheStates) {
    MarkFixture f;
    struct Case {
        u32 style;
        std::vector<i32> states;
    } cases[] = {
        {0, {1, 0, 1}},
        {MarkThreeState, {1, -1, 0}},
    };
    for (const Case& c : cases) {
        GCheckBox* box = GCheckBoxItem::create(f.builder, "Box", 0, nullptr, c.style);
        // The dialog is shared by both cases, so the clicks of the first would otherwise spoil the
        // count of the second.
        f.dialog->notifications.clear();
        for (size_t i = 0; i < c.states.size(); ++i) {
            box->click();
            EXPECT_EQ(c.states[i], box->state) << c.style << " click " << i;
            // An ASSERT, because back() on an empty list is undefined.
            ASSERT_EQ(i + 1, f.dialog->notifications.size());
            EXPECT_EQ(box, f.dialog->notifications.back().source);
            EXPECT_EQ(c.states[i], f.dialog->notifications.back().value);
        }
        // A disabled box does not change.
        EnableWindow(box->hwnd, FALSE);
        // A click that got through would show: the plain box would go from 1 to 0, the other from
        // 0 to 1.
        box->click();
        EXPECT_EQ(c.states.back(), box->state);
    }
}

// The return value 2 means that the key was taken, 0 that it was not. The press takes the focus
// and sets spacePressed but leaves the state alone; the release changes the state and ends the
// press, so a second release finds nothing to do.
TEST(CheckBox, SpacePressAndReleaseToggleOnce) {
    MarkFixture f;
    GCheckBox* box = GCheckBoxItem::create(f.builder, "Space", 0);
    f.layout();
    GInputEvent up = keyEvent(KeyUp, VK_SPACE);
    EXPECT_EQ(0, box->handleKey(&up));  // a release without a press does nothing
    EXPECT_EQ(0, box->state);
    GInputEvent down = keyEvent(KeyDown, VK_SPACE);
    EXPECT_EQ(2, box->handleKey(&down));
    EXPECT_TRUE(box->spacePressed);
    EXPECT_EQ(box->hwnd, GetFocus());
    EXPECT_EQ(0, box->state);
    EXPECT_EQ(2, box->handleKey(&up));
    EXPECT_EQ(1, box->state);
    EXPECT_EQ(0, box->handleKey(&up));
    EXPECT_EQ(1, box->state);
    // Space with Shift is not taken, nor is another key.
    GInputEvent shifted = keyEvent(KeyDown, VK_SPACE, ModShift);
    GInputEvent other = keyEvent(KeyDown, 'A');
    EXPECT_EQ(0, box->handleKey(&shifted));
    EXPECT_EQ(0, box->handleKey(&other));
}

TEST(CheckBox, MouseReleaseOverTheMarkOrTextClicks) {
    MarkFixture f;
    GCheckBox* box = GCheckBoxItem::create(f.builder, "Mouse", 0, "<^");
    f.layout();
    RECT mark, text;
    box->geometry(&mark, &text);
    // The middle of the mark, in client coordinates as the mouse messages expect them.
    i32 mx = (mark.left + mark.right) / 2, my = (mark.top + mark.bottom) / 2;
    SendMessageA(box->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mx, my));
    SendMessageA(box->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(mx, my));
    EXPECT_EQ(1, box->state);
    SendMessageA(box->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mx, my));
    // Row 200 lies below the box. This release does not click, but it has to end the press, which
    // the next step relies on.
    SendMessageA(box->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(mx, 200));  // released away from it
    EXPECT_EQ(1, box->state);
    // If the release outside had left the press standing, this one would complete it and change
    // the state.
    SendMessageA(box->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(mx, my));   // no press before
    EXPECT_EQ(1, box->state);
}

TEST(MarkWindow, GeometryAndSize) {
    MarkFixture f;
    GCheckBox* left = GCheckBoxItem::create(f.builder, "Caption", 0);
    GCheckBox* right = GCheckBoxItem::create(f.builder, "Caption", 0, nullptr, MarkTextLeft);
    GCheckBox* bare = GCheckBoxItem::create(f.builder, "", 0);
    SIZE t = textExtent(getMessageFont(), "Caption");
    i32 w, h;
    left->getPreferredSize(&w, &h);
    // The mark is 15 wide, then come a gap of 4, the text and a margin of 2: 15 + 4 + 2 is the 15
    // + 6 here. The text rectangle checked below ends at the same distance.
    EXPECT_EQ(15 + t.cx + 6, w);
    EXPECT_EQ(std::max<i32>(t.cy, 15) + 4, h);
    bare->getPreferredSize(&w, &h);
    // Without a caption the gap and the margin are left out too.
    EXPECT_EQ(15, w);
    left->setRect(RECT{0, 0, 200, 25});
    right->setRect(RECT{0, 30, 200, 55});
    RECT mark, text;
    left->geometry(&mark, &text);
    EXPECT_EQ(0, mark.left);
    EXPECT_EQ(15, mark.right);
    EXPECT_EQ(5, mark.top);  // (25 - 15) / 2
    // The text rectangle reaches 2 pixels beyond the text on each side, so it starts at 17
    // although the text starts at 19.
    EXPECT_EQ(15 + 4 - 2, text.left);
    EXPECT_EQ(15 + 4 + t.cx + 2, text.right);
    right->geometry(&mark, &text);
    // Mirrored: the mark takes the last 15 of the 200 columns, and the text rectangle ends at 183,
    // 2 pixels into the gap of 4.
    EXPECT_EQ(185, mark.left);
    EXPECT_EQ(185 - 4 + 2, text.right);
    // Narrower than the mark: the mark takes the whole width.
    left->setRect(RECT{0, 0, 10, 8});
    left->geometry(&mark, &text);
    EXPECT_EQ(10, mark.right);
    EXPECT_EQ(8, mark.bottom);
    // Nothing is left for the text here, but the rectangle without its margins of 2 must not turn
    // inside out.
    EXPECT_LE(text.left + 2, text.right - 2);
}

TEST(CheckBox, MarksArePainted) {
    MarkFixture f;
    GCheckBox* box = GCheckBoxItem::create(f.builder, "Paint", 0, "<^", MarkThreeState);
    f.layout();
    EXPECT_EQ(0, blackIn(box));
    struct Case {
        i32 state;
        bool black;
    } cases[] = {{1, true}, {-1, false}, {0, false}};
    RECT mark;
    box->geometry(&mark, nullptr);
    for (const Case& c : cases) {
        // Set directly and not by a click, so the box asks for no repaint itself and each state
        // needs the explicit redraw.
        box->state = c.state;
        RedrawWindow(box->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(c.black, blackIn(box) > 5) << c.state;
    }
    // The third state shows a greyed mark that the off state does not.
    box->state = -1;
    RedrawWindow(box->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Samples the centre of the mark. The rectangle from the start of the test still holds, as
    // changing the state does not move the mark.
    COLORREF third = pixelAt(box->hwnd, (mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    box->state = 0;
    RedrawWindow(box->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_NE(third, pixelAt(box->hwnd, (mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2));
}

// All four boxes are in the same column, so only the group number, 1 or 2, can keep the check of
// the last one from being cleared by a click in the first group.
TEST(RadioBox, GroupValueDecidesWhichBoxIsUnchecked) {
    MarkFixture f;
    GRadioBox* a = new GRadioBox(f.builder, "A", 1, true);
    GRadioBox* b = new GRadioBox(f.builder, "B", 1, false);
    GRadioBox* c = new GRadioBox(f.builder, "C", 1, false);
    GRadioBox* other = new GRadioBox(f.builder, "Other", 2, true);
    f.layout();
    b->click();
    EXPECT_FALSE(a->checked);
    EXPECT_TRUE(b->checked);
    EXPECT_FALSE(c->checked);
    EXPECT_TRUE(other->checked);
    EXPECT_EQ(b->hwnd, GetFocus());
    i32 changes = f.changes();
    // The third box was unchecked before and stays so, and therefore sends nothing.
    EXPECT_EQ(2, changes);  // a unchecked, b checked
    b->click();             // already checked: nothing
    EXPECT_EQ(changes, f.changes());
    EXPECT_TRUE(b->checked);
    // Keys: Space on c moves the check within the group.
    GInputEvent down = keyEvent(KeyDown, VK_SPACE), up = keyEvent(KeyUp, VK_SPACE);
    c->handleKey(&down);
    c->handleKey(&up);
    EXPECT_TRUE(c->checked);
    EXPECT_FALSE(b->checked);
    EXPECT_TRUE(other->checked);
}

// Three clicks take the box from 0 over 1 and 0 back to 1. Under the lock they send nothing;
// ending the lock sends a single notification with the final state.
TEST(MarkWindow, ClicksUnderTheRedrawLockNotifyOnceAtTheEnd) {
    MarkFixture f;
    GCheckBox* box = GCheckBoxItem::create(f.builder, "Locked", 0);
    GRadioBox* radio = new GRadioBox(f.builder, "Radio", 3, false);
    f.layout();
    box->beginRedrawLock();
    radio->beginRedrawLock();
    box->click();
    box->click();
    box->click();
    radio->click();
    EXPECT_EQ(0, f.changes());
    EXPECT_TRUE(box->flags & WindowRepaintPending);
    // Drops what is invalid so far, so that the update region found at the end comes from ending
    // the lock.
    ValidateRect(box->hwnd, nullptr);
    box->endRedrawLock();
    radio->endRedrawLock();
    ASSERT_EQ(2, f.changes());
    // The notifications arrive in the order in which the locks end, the box before the radio box.
    EXPECT_EQ(box, f.dialog->notifications[0].source);
    EXPECT_EQ(1, f.dialog->notifications[0].value);
    EXPECT_EQ(radio, f.dialog->notifications[1].source);
    EXPECT_TRUE(GetUpdateRect(box->hwnd, nullptr, FALSE));
}

TEST(MarkWindow, BoundBoxesCommitTheirStates) {
    MarkFixture f;
    u8 flag = 0, preset = 1;
    // 5 is the value of neither radio box of the first group, so both start unchecked. The 2
    // matches the box of the other group, which starts checked.
    i32 choice = 5, second = 2;
    GLayoutBuilder builder(f.dialog);
    builder.current = f.column;
    GCheckBox* box = GCheckBoxItem::createAlt(builder, "Three", &flag, nullptr, MarkThreeState);
    GCheckBox* on = GCheckBoxItem::createAlt(builder, "On", &preset);
    GRadioBox* one = addRadioBox(builder, "One", 1, &choice, 1);
    GRadioBox* two = addRadioBox(builder, "Two", 1, &choice, 2);
    GRadioBox* picked = addRadioBox(builder, "Picked", 4, &second, 2);
    f.layout();
    EXPECT_EQ(0, box->state);
    EXPECT_EQ(1, on->state);
    EXPECT_FALSE(one->checked || two->checked);
    EXPECT_TRUE(picked->checked);
    box->click();
    box->click();  // the third state
    ASSERT_EQ(-1, box->state);
    on->click();
    // A successful validate also stores the fields, as the variables are read right after it. The
    // state -1 is stored as 1 and not converted to a byte, which would give 255.
    EXPECT_TRUE(f.dialog->validate(&f.dialog->fields));
    EXPECT_EQ(1, flag);      // the third state counts as set
    EXPECT_EQ(0, preset);
    EXPECT_EQ(5, choice);    // no radio box of the group checked: untouched
    EXPECT_EQ(2, second);
    two->click();
    f.dialog->fields.commit();
    EXPECT_EQ(2, choice);
    // A box that is gone is skipped.
    DestroyWindow(two->hwnd);
    // The destroyed box was checked and would store 2 if it were still asked. The other box of the
    // group is unchecked and stores nothing, so 9 must remain.
    choice = 9;
    f.dialog->fields.commit();
    EXPECT_EQ(9, choice);
}

// A box as wide as it asks shows every column of its caption's glyphs, the last one too.
TEST(CheckBox, ShowsTheLastGlyphColumnOfItsCaption) {
    for (const char* text : {"Buffers per second", "Fade in and out", "Loudness", "Word"}) {
        SCOPED_TRACE(text);
        MarkFixture f;
        GCheckBox* box = GCheckBoxItem::create(f.builder, text, 0, "<-");
        f.layout();
        i32 w, h;
        box->getPreferredSize(&w, &h);
        RECT client, mark;
        GetClientRect(box->hwnd, &client);
        EXPECT_EQ(w, client.right);
        box->geometry(&mark, nullptr);
        RedrawWindow(box->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // The search starts right of the mark, so only the caption's ink is measured.
        std::pair<i32, i32> drawn = windowInk(box->hwnd, mark.right + 1), free = freeInk(text);
        EXPECT_EQ(free.second - free.first, drawn.second - drawn.first);
        EXPECT_LE(drawn.second, client.right);
    }
}

// The mnemonic's underline stands under its letter wherever the text stands: at the box's preferred
// width, in a wider column, right-aligned, and with the text cut by an ellipsis (none when the
// letter is cut away); under a letter with a descender too, and clear of all ink. The underline is
// what differs from the same box showing the text without its "&"; the letter's columns are those
// its ink adds to the text before it, drawn alone.
TEST(CheckBox, UnderlinesItsMnemonicLetterUnderItsInk) {
    const struct Case {
        const char* text;
        // At 130 pixels the ellipsis removes the last letter and with it the underline. At 90 the
        // other caption is cut as well, but its underlined letter comes early enough to stay.
        i32 width;  // 0: the preferred width
        u32 style;
        const char* before;  // the letters before the underlined one; null: no underline
    } cases[] = {
        {"Double Click on Empty Space Adds a Ta&b", 0, 0, "Double Click on Empty Space Adds a Ta"},
        {"Double Click on Empty Space Adds a Ta&b", 300, 0, "Double Click on Empty Space Adds a Ta"},
        {"Double Click on Empty Space Adds a Ta&b", 300, MarkTextLeft, "Double Click on Empty Space Adds a Ta"},
        {"Double Click on Empty Space Adds a Ta&b", 130, 0, nullptr},
        {"Tab Buttons Need a D&ouble Click", 0, 0, "Tab Buttons Need a D"},
        {"Attach B&utton on Every Tab of the Strip", 90, 0, "Attach B"},
        {"Show Fre&quent Tools", 0, 0, "Show Fre"},
        {"Dra&g Tabs Out", 0, 0, "Dra"},
        {"Cop&y", 0, MarkTextLeft, "Cop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width) + " " + std::to_string(c.style));
        MarkFixture f;
        GCheckBox* box = GCheckBoxItem::create(f.builder, c.text, 0, "<-", c.style);
        f.layout();
        i32 w, h;
        box->getPreferredSize(&w, &h);
        if (c.width) box->setRect(RECT{0, 0, c.width, h});
        std::unique_ptr<DibCanvas> marked = shootWindow(box->hwnd);
        std::string plain;
        for (const char* p = c.text; *p; ++p)
            if (*p != '&') plain += *p;
        // Replaces the text in place, without a new layout, so both pictures have the same size
        // and differ in the underline alone.
        stringAssignText(box->text, plain.c_str());
        std::unique_ptr<DibCanvas> bare = shootWindow(box->hwnd);
        RECT mark;
        box->geometry(&mark, nullptr);
        // Starts as an empty range, left at the width and right at 0. If the pictures do not
        // differ it stays that way, which the checks after the loop use to tell that there is no
        // underline.
        i32 left = bare->width, right = 0, inkLeft = bare->width;
        for (i32 y = 0; y < bare->height; ++y)
            for (i32 x = 0; x < bare->width; ++x) {
                if (marked->pixel(x, y) != bare->pixel(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    for (i32 dy = -1; dy <= 1; ++dy)
                        for (i32 dx = -1; dx <= 1; ++dx) {
                            // Looks at the picture without the underline, at the pixel itself and
                            // its eight neighbours. A neighbour of a pixel at the border can lie
                            // outside the picture, so 0xFFFFFFFF is accepted besides the
                            // background.
                            const COLORREF beside = bare->pixel(x + dx, y + dy);
                            EXPECT_TRUE(beside == toolkitColors.classBackground || beside == 0xFFFFFFFFu)
                                << "the underline touches ink at " << x << "," << y;
                        }
                }
                // Leaves out the mark and one column on either side, so that inkLeft becomes the
                // first column of the caption's ink whichever side the mark is on.
                const bool onMark = x >= mark.left - 1 && x <= mark.right + 1;
                if (!onMark && bare->pixel(x, y) != toolkitColors.classBackground) inkLeft = std::min(inkLeft, x);
            }
        if (!c.before) {
            EXPECT_EQ(0, right) << "an underline with its letter cut away";
            continue;
        }
        ASSERT_LT(left, right) << "no underline";
        // For "Cop&y" these are "Cop" and "Copy": the character of the plain text at index 3 is
        // the underlined one.
        const std::string before = c.before, letter = before + plain[before.size()];
        // The letter's columns in the window: the text starts where its first letter's ink does.
        const i32 offset = inkLeft - freeInk(letter.c_str()).first;
        // From the end of the ink before the letter to the end of the ink with it. If the
        // caption's ink starts at column 20 and the free text's at 1, the offset is 19, and free
        // ends at 18 and 24 give columns 37 to 43.
        const i32 from = offset + freeInk(before.c_str()).second, to = offset + freeInk(letter.c_str()).second;
        EXPECT_GE(left, from - 1) << "underline " << left << ".." << right << ", letter " << from << ".." << to;
        EXPECT_LE(right, to + 1) << "underline " << left << ".." << right << ", letter " << from << ".." << to;
        // A stray differing pixel or two does not count as an underline.
        EXPECT_GE(right - left, 3);
    }
}
