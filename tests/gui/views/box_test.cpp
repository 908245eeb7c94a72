// GBox as the combo's drop-down on real windows: the list is a headerless table in a pop-up that
// never takes the activation, and a click on a row chooses it; the item operations of a combo.
#include "gui/views/box.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/bag.h"
#include "gui/controls/combo.h"
#include "gui/controls/combo_items.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/popup_menu.h"
#include "gui/views/table_menu.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/input_fixture.h"
#include "tests/gui/text_ink.h"

namespace {
// Makes combos drop a GBoxList for the scope. The initializer saves the old factory before
// installBoxList runs in the body, and the destructor puts it back for later tests.
struct BoxInstall {
    BoxInstall() : saved(comboListFactory) { installBoxList(); }
    ~BoxInstall() { comboListFactory = saved; }
    ComboListFactory saved;
};
}  // namespace

TEST(Box, DropsDownWithoutActivationAndAClickChoosesARow) {
    TestApplication app;
    BoxInstall install;
    InputFrame frame(nullptr, 200, 200, 400, 300);
    SetForegroundWindow(frame.hwnd);
    SetActiveWindow(frame.hwnd);
    // Activation is waited for because the checks below compare the active window with the frame,
    // which means nothing unless the frame was active to begin with.
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == frame.hwnd; }));

    GBag bag;
    for (const char* t : {"alpha", "beta", "gamma", "delta", "epsilon"}) bagWriteString(bag, t);
    GLayoutBuilder builder(&frame);
    GCombo* combo = GCombo::create(builder, &bag, 0, 12);
    MoveWindow(combo->hwnd, 10, 10, 150, 22, TRUE);

    // Set before the list drops, so that the column made for it receives the 18 as its format
    // parameter.
    combo->listMetric = 18;  // an image box of 18 pixels before each item
    combo->dropDown();
    ASSERT_TRUE(combo->dropped());
    // The cast holds only while BoxInstall is in scope, as its factory is what makes the list a
    // GBoxList.
    auto* list = static_cast<GBoxList*>(combo->list());
    ASSERT_NE(nullptr, list->box);
    EXPECT_EQ(18u, list->box->columns[0].formatParam);
    EXPECT_STREQ("GBox", list->box->className());
    EXPECT_TRUE(list->box->isKindOf(TypeBox) && list->box->isKindOf(TypeTable));
    EXPECT_FALSE(list->box->hasHeader());
    GPopupMenu rowMenu;  // a right click on a row shows no menu
    list->box->rowMenuProvider()->fillMenu(*list->box, rowMenu, 0, 0);
    EXPECT_EQ(0, GetMenuItemCount(rowMenu.menu));
    EXPECT_EQ(0, list->currentRow());
    // Windows sends this message before a click activates a window. MA_NOACTIVATE lets the click
    // through but leaves the frame active, so the combo stays in charge.
    EXPECT_EQ(MA_NOACTIVATE, SendMessageA(list->popupWindow(), WM_MOUSEACTIVATE, (WPARAM)frame.hwnd,
                                          MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
    EXPECT_EQ(frame.hwnd, GetActiveWindow());

    // Rows answer at their places; the caret follows the pointer.
    i32 rh = list->box->rowHeightPixels();
    // With no header, row 0 starts at y 0, so this is the middle of row 3: at a row height of 20,
    // y is 70 and 70 / 20 gives 3.
    EXPECT_EQ(3, list->rowAtPoint(5, 3 * rh + rh / 2));
    // One pixel below the top edge of row 2; moving there is enough to make it the current row,
    // without any button.
    list->forwardMouse(WM_MOUSEMOVE, 0, 5, 2 * rh + 1);
    EXPECT_EQ(2, list->currentRow());

    // A click on row 3, as the combo that holds the capture while open receives it.
    POINT p{5, 3 * rh + rh / 2};
    // The combo reads mouse positions in its own client area, so the point goes from the list to
    // the screen and from there to the combo.
    ClientToScreen(list->listWindow(), &p);
    ScreenToClient(combo->hwnd, &p);
    // Press and release arrive at the same point; after both the list is closed and row 3 is the
    // combo's selection.
    SendMessageA(combo->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(combo->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_FALSE(combo->dropped());
    EXPECT_EQ(3, combo->selection);
    EXPECT_EQ(frame.hwnd, GetActiveWindow());
}

// A combo narrower than its longest item drops a list as wide as the list's column: no row is cut.
TEST(Box, TheDroppedListHoldsItsColumn) {
    TestApplication app;
    BoxInstall install;
    InputFrame frame(nullptr, 200, 200, 400, 300);
    // Without and with an image box before the text, since the box takes width that the list has
    // to add.
    for (i32 metric : {0, 18}) {
        SCOPED_TRACE(metric);
        GBag bag;
        for (const char* t : {"Time", "Samples", "A longer item than the field"}) bagWriteString(bag, t);
        GLayoutBuilder builder(&frame);
        GCombo* combo = GCombo::create(builder, &bag, 0, 6);
        // 60 pixels is narrower than the longest item, so a list only as wide as the combo would
        // cut it.
        MoveWindow(combo->hwnd, 10, 10, 60, 22, TRUE);
        combo->listMetric = metric;
        combo->dropDown();
        ASSERT_TRUE(combo->dropped());
        auto* list = static_cast<GBoxList*>(combo->list());
        ASSERT_NE(nullptr, list->box);
        // The longest row's text, drawn in the list, shows as wide as drawn alone: no ellipsis, no cut.
        RECT client;
        GetClientRect(list->listWindow(), &client);
        // Paints at once, so the copy below takes finished rows and not what was on the screen
        // before.
        RedrawWindow(list->listWindow(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        DibCanvas canvas(client.right, client.bottom);
        HDC dc = GetDC(list->listWindow());
        BitBlt(canvas.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        ReleaseDC(list->listWindow(), dc);
        // The bounds start crossed, so the first text pixel sets both. If none is found, the width
        // comes out negative and cannot match.
        i32 rh = list->box->rowHeightPixels(), left = client.right, right = 0;
        // Row 2 holds the longest item. right is one past the last text column: ink from x 4 to x
        // 150 gives 4 and 151, a width of 147.
        for (i32 y = 2 * rh; y < 3 * rh && y < client.bottom; ++y)
            for (i32 x = 0; x < client.right; ++x)
                if (canvas.pixel(x, y) == toolkitColors.text) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        std::pair<i32, i32> free = freeInk("A longer item than the field");
        // Widths are compared, not positions, because the text starts further right in the list
        // when there is an image box.
        EXPECT_EQ(free.second - free.first, right - left);
        // The list is closed before its combo is destroyed, and the next pass starts with neither
        // on the frame.
        combo->closeUp(false);
        DestroyWindow(combo->hwnd);
    }
}

TEST(ComboItems, FillAndQueryACombo) {
    TestApplication app;
    InputFrame frame(nullptr, 200, 200, 400, 300);
    GBag bag;
    for (const char* t : {"alpha", "beta"}) bagWriteString(bag, t);
    GLayoutBuilder builder(&frame);
    GCombo* combo = GCombo::create(builder, &bag, 0, 12);
    GComboItems items(combo);

    items.addItem("gamma");
    EXPECT_EQ(3, items.itemCount());
    EXPECT_EQ(2, items.findItem("gamma"));
    // The search minds upper and lower case, and -1 means not found.
    EXPECT_EQ(-1, items.findItem("Gamma"));
    GString text;
    ASSERT_TRUE(items.itemText(1, text));
    EXPECT_STREQ("beta", text.c_str());
    // Index 3 equals the count and so is one past the last item; the call reports false.
    EXPECT_FALSE(items.itemText(3, text));

    struct Step {
        const char* name;
        void (GComboItems::*call)(i32);
        i32 index;
        i32 current;
    };
    // The steps run in order, each from the selection the one before it left. They set two calls
    // apart: setCurrentItem ignores -1 and stays on 2, while selectItem takes -1 as no selection.
    const Step steps[] = {
        {"set", &GComboItems::setCurrentItem, 2, 2},
        {"set at the count: nothing", &GComboItems::setCurrentItem, 3, 2},
        {"set negative: nothing", &GComboItems::setCurrentItem, -1, 2},
        {"select none", &GComboItems::selectItem, -1, -1},
        {"select", &GComboItems::selectItem, 1, 1},
    };
    for (const Step& s : steps) {
        (items.*s.call)(s.index);
        EXPECT_EQ(s.current, items.currentItem()) << s.name;
    }
}

TEST(ComboItems, CreateHandleAndCurrentIndex) {
    TestApplication app;
    InputFrame frame(nullptr, 200, 200, 400, 300);
    GLayoutBuilder builder(&frame);
    GCombo* tall = new GCombo(&frame);
    // The window is made directly, without GCombo::create, and the 30 acts as a least height for
    // the items.
    ASSERT_TRUE(tall->createHandle(30));
    builder.add(tall);
    MoveWindow(tall->hwnd, 10, 10, 150, 22, TRUE);
    // The taller of text line and 30, plus 6: a line of 16 gives 36, a line of 40 gives 46.
    EXPECT_EQ(std::max(tall->lineHeight, 30) + 6, tall->itemHeight);
    // GetWindowLongA returns other style bits too, so the mask leaves just the four that must be
    // set.
    EXPECT_EQ(WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP,
              (u32)GetWindowLongA(tall->hwnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP));
    EXPECT_EQ(0, tall->items().itemCount());
    EXPECT_EQ(-1, tall->items().currentItem());
    // A null bag and the index -1 are accepted. With no least height given, the item height is the
    // text line plus 6.
    GCombo* plain = GCombo::create(builder, (const GBag*)nullptr, -1, 10);
    EXPECT_EQ(plain->lineHeight + 6, plain->itemHeight);

    for (const char* t : {"alpha", "beta"}) tall->items().addItem(t);
    struct Step {
        i32 index, current;
        bool repainted;
    };
    // At or past the count nothing changes; a negative index is none.
    const Step steps[] = {{1, 1, true}, {2, 1, false}, {7, 1, false}, {0, 0, true}, {-4, -1, true}};
    for (const Step& s : steps) {
        // Empties the update region, so a region found after the call can only come from that call
        // and not from an earlier step.
        ValidateRect(tall->hwnd, nullptr);
        tall->setCurrentIndex(s.index);
        EXPECT_EQ(s.current, tall->selection) << s.index;
        EXPECT_EQ(s.repainted, GetUpdateRect(tall->hwnd, nullptr, FALSE) != 0) << s.index;
    }
}
