// Labels, separators and the group box on a real dialog: pixels read back, sizes, texts, mnemonics
// and the group box's share in a layout transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "gui/controls/edit_line.h"
#include "gui/controls/label.h"
#include "gui/kernel/window_behaviour.h"
#include "gui/layout/grid_layout.h"
#include "gui/layout/group_box_item.h"
#include "gui/layout/layout_builder.h"
#include "gui/layout/layout_rows.h"
#include "gui/layout/layout_transaction.h"
#include "gui/paint/draw_text.h"
#include "gui/paint/text_measure.h"
#include "tests/gui/control_fixture.h"
#include "tests/gui/dib_canvas.h"
#include "tests/gui/text_ink.h"

using namespace controls;

namespace {
// A root that keeps its children where the test puts them.
class FreeItem : public GLayoutItem {
public:
    using GLayoutItem::GLayoutItem;
    // Only records the rectangle and passes nothing on to the children, so sizing the root does
    // not undo a position the test has set.
    void setRect(const RECT& r) override { rect = r; }
};

// Makes the free root the content of the dialog and the current container of the returned builder,
// so controls created through that builder are added below it. Call it once per fixture, before
// creating controls, because each call sets a new content.
GLayoutBuilder freeBuilder(Fixture& f) {
    GLayoutBuilder builder(f.dialog);
    FreeItem* root = new FreeItem(f.dialog);
    f.dialog->setContent(root);
    builder.current = root;
    return builder;
}

// RDW_UPDATENOW makes the window erase and paint before RedrawWindow returns. Without it the paint
// would wait in the message queue and the pixel reads that follow would see old contents.
void placeAndPaint(GChildWindow* w, RECT r) {
    w->setRect(r);
    RedrawWindow(w->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
}  // namespace

// The labels of the table have empty text, so a pixel is either edge or background. The inset is
// also the edge's width: with inset 2, pixel (2, 2) must be background and pixel (1, 1) must not.
TEST(Label, EdgesAndColours) {
    const COLORREF back = RGB(10, 200, 30), fore = RGB(0, 0, 255);
    struct Case {
        u32 style;
        bool edgeDrawn;  // the corner is not the background
        i32 inset;       // the first pixel of the background
    } cases[] = {
        {0, false, 0}, {LabelSunken, true, 2}, {LabelBump, true, 2}, {LabelEtched, true, 2},
        {LabelRaised, true, 2}, {LabelThinBorder, true, 1}, {LabelSunken | LabelThinBorder, false, 2},
    };
    Fixture f;
    GLayoutBuilder builder = freeBuilder(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        GLabel* label = GLabel::create(builder, "", c.style);
        // The result tells whether anything changed: the first call sets a new pair of colours and
        // returns true, the second repeats the pair and returns false.
        EXPECT_TRUE(label->setValue(back, fore));
        EXPECT_FALSE(label->setValue(back, fore));
        placeAndPaint(label, RECT{10, 10, 70, 34});
        EXPECT_EQ(back, pixelAt(label->hwnd, 30, 12));
        EXPECT_EQ(back, pixelAt(label->hwnd, c.inset, c.inset));
        // False only skips this check and does not claim that the corner is background. The sunken
        // label with a thin border leaves its corner open this way, while its pixel (1, 1) is
        // still checked below.
        if (c.edgeDrawn) {
            EXPECT_NE(back, pixelAt(label->hwnd, 0, 0));
        }
        if (c.inset) {
            EXPECT_NE(back, pixelAt(label->hwnd, c.inset - 1, c.inset - 1));
        }
        // Every case uses the same rectangle, so this window has to go before the next label is
        // placed there.
        DestroyWindow(label->hwnd);
    }
    // Text in its own colour, and in the toolkit's when none is set.
    GLabel* label = GLabel::create(builder, "WWW", 0);
    label->setValue(back, fore);
    label->setText("WWW");
    placeAndPaint(label, RECT{10, 10, 70, 34});
    EXPECT_GT(countColour(label->hwnd, RECT{0, 0, 60, 24}, fore), 10);
    // All bits set stands for no colour of its own. Writing the field directly asks for no
    // repaint, hence the explicit redraw before the pixels are counted again.
    label->textColour = (COLORREF)-1;
    RedrawWindow(label->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(0, countColour(label->hwnd, RECT{0, 0, 60, 24}, fore));
    EXPECT_GT(countColour(label->hwnd, RECT{0, 0, 60, 24}, toolkitColors.text), 10);
}

// A borderless label asks for exactly its text, and an empty one for the extent of "WQ", so it
// keeps a usable height. A border adds twice its width plus 4 across and plus 2 down: the thin
// one, 1 wide, gives 6 and 4, the etched one, 2 wide, gives 8 and 6.
TEST(Label, PreferredSizes) {
    Fixture f;
    GLayoutBuilder builder = freeBuilder(f);
    SIZE wq = textExtent(getMessageFont(), "WQ");
    SIZE text = textExtent(getMessageFont(), "Longer text");
    struct Case {
        const char* text;
        u32 style;
        SIZE expected;
    } cases[] = {
        {"", 0, wq},
        {"", LabelThinBorder, {wq.cx + 6, wq.cy + 4}},
        {"Longer text", LabelEtched, {text.cx + 8, text.cy + 6}},
    };
    for (const Case& c : cases) {
        GLabel* label = GLabel::create(builder, c.text, c.style);
        // Starting at -1 keeps a size that was never written from passing as a result.
        i32 w = -1, h = -1;
        label->getPreferredSize(&w, &h);
        EXPECT_EQ(c.expected.cx, w) << c.text << " " << c.style;
        EXPECT_EQ(c.expected.cy, h) << c.text << " " << c.style;
    }
    // Sized by a sample, not by its own text.
    GLabel* variant = GLabel::createVariant(builder, nullptr, "Longer text");
    // The new text is much shorter than the sample, so a width taken from the current text would
    // fail the check below.
    variant->setText("x");
    i32 w = -1, h = -1;
    variant->getPreferredSize(&w, &h);
    EXPECT_EQ(text.cx, w);
    // Sized by characters: "U-" in the cell, centred text.
    GLabel* chars = GLabel::createWithLayout(builder, 10, 0);
    chars->getPreferredSize(&w, &h);
    // Only a loose lower bound, more than 3 pixels for each of the 10 characters, since the exact
    // width depends on the message font.
    EXPECT_GT(w, 10 * 3);
    EXPECT_EQ('U', chars->hAlign);
    EXPECT_EQ('|', chars->textAlign[0]);
}

TEST(Label, AlignmentStringKeepsTheCellLettersAndPlacesTheText) {
    Fixture f;
    GLayoutBuilder builder = freeBuilder(f);
    // The first two characters are for the cell and the last two for the text. A '*' in the cell
    // part is held as '?', while '|' and 'v' reach textAlign unchanged.
    GLabel* label = GLabel::create(builder, "W", 0, "**|v");
    EXPECT_EQ('?', label->hAlign);
    EXPECT_EQ('?', label->vAlign);
    EXPECT_EQ('|', label->textAlign[0]);
    EXPECT_EQ('v', label->textAlign[1]);
    placeAndPaint(label, RECT{0, 0, 100, 60});
    RECT text = boundsOf(label->hwnd, toolkitColors.text);
    // Stops here if no text pixel was found, as the middle of an empty rectangle would say nothing
    // about the placement.
    ASSERT_LT(text.left, text.right);
    // Half of the 100 pixel width, with 3 pixels of play because the ink of a glyph need not be
    // centred in its cell. Vertically, all the ink must lie below row 30, the middle of the 60
    // high label.
    EXPECT_NEAR(50, (text.left + text.right) / 2, 3);
    EXPECT_GT(text.top, 30);
}

TEST(Label, SameTextDoesNotRepaint) {
    Fixture f;
    GLayoutBuilder builder = freeBuilder(f);
    GLabel* label = GLabel::create(builder, "Same", 0);
    placeAndPaint(label, RECT{0, 0, 80, 20});
    // Empties the update region first, so that whatever GetUpdateRect reports later was caused by
    // setText alone.
    ValidateRect(label->hwnd, nullptr);
    EXPECT_FALSE(label->setText("Same"));
    // The argument is the label's own buffer. The comparison has to come before that buffer is
    // released or overwritten, or the label would read from its own changed storage.
    EXPECT_FALSE(label->setText(label->text.data));
    EXPECT_FALSE(GetUpdateRect(label->hwnd, nullptr, FALSE));
    EXPECT_TRUE(label->setText("Other"));
    EXPECT_TRUE(GetUpdateRect(label->hwnd, nullptr, FALSE));
    // WM_SETTEXT goes into the label's text; setTextF formats.
    label->GWindow::setText("Sent");  // WM_SETTEXT
    EXPECT_STREQ("Sent", label->text.data);
    label->setTextF("%d of %d", 3, 7);
    EXPECT_STREQ("3 of 7", label->text.data);
}

TEST(Label, MnemonicFocusesTheNextWindowInEitherCase) {
    Fixture f;
    GColumnsItem* column = new GColumnsItem(f.dialog);
    f.dialog->setContent(column);
    GLayoutBuilder builder(f.dialog);
    builder.current = column;
    GLabel* label = GLabel::create(builder, "&File", 0);
    Patch* target = new Patch(f.dialog, RGB(1, 2, 3));
    target->create(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    builder.add(target);
    Patch* other = new Patch(f.dialog, RGB(1, 2, 3));
    other->create(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    builder.add(other);
    f.layout();
    for (u32 typed : {(u32)'F', (u32)'f'}) {
        // Each pass starts with the focus on the window after the target. Otherwise the second
        // letter would find the focus already on the target and prove nothing.
        giveFocus(other);
        EXPECT_TRUE(label->matchesMnemonic(typed));
        EXPECT_EQ(target->hwnd, GetFocus());
        EXPECT_EQ(target, f.dialog->focusChild);
    }
    // The letter occurs in "File" but does not follow the '&', so it is no mnemonic.
    EXPECT_FALSE(label->matchesMnemonic('i'));
    // A disabled target keeps the focus where it is, but the letter is still taken.
    giveFocus(other);
    EnableWindow(target->hwnd, FALSE);
    EXPECT_TRUE(label->matchesMnemonic('f'));
    EXPECT_EQ(other->hwnd, GetFocus());
}

// The width decides the direction, not the longer side: the window of 2 x 30 is drawn as a
// vertical line, while the one of 3 x 30, also taller than wide, is drawn as a horizontal one.
TEST(Separators, Line2IsVerticalWhenTwoWide) {
    Fixture f;
    GLayoutBuilder builder = freeBuilder(f);
    GLine2* vertical = GLine2::create(builder);
    GLine2* horizontal = GLine2::create(builder);
    GLine1* solid = GLine1::create(builder);
    placeAndPaint(vertical, RECT{10, 10, 12, 40});
    placeAndPaint(horizontal, RECT{20, 10, 23, 40});
    placeAndPaint(solid, RECT{30, 10, 31, 40});
    const COLORREF back = toolkitColors.classBackground;
    // Vertical: both columns drawn along the whole height.
    EXPECT_NE(back, pixelAt(vertical->hwnd, 0, 15));
    EXPECT_NE(back, pixelAt(vertical->hwnd, 1, 15));
    // Horizontal: the top rows drawn, the rest background.
    EXPECT_NE(back, pixelAt(horizontal->hwnd, 2, 0));
    EXPECT_EQ(back, pixelAt(horizontal->hwnd, 2, 15));
    EXPECT_EQ(toolkitColors.darkShade, pixelAt(solid->hwnd, 0, 15));
    i32 w, h;
    vertical->getPreferredSize(&w, &h);
    EXPECT_EQ(2, w);
    solid->getPreferredSize(&w, &h);
    EXPECT_EQ(1, h);
}

TEST(GroupBox, CaptionOnlyWhenTheBoxIsWideEnough) {
    Fixture f;
    GLayoutItem* root = new FreeItem(f.dialog);
    f.dialog->setContent(root);
    GGroupBoxItem* group = new GGroupBoxItem(f.dialog, "Group");
    root->addChild(group);
    i32 w, h;
    group->frame->getPreferredSize(&w, &h);
    EXPECT_EQ(textExtent(getMessageFont(), "Group").cx + 12, w);
    i32 caption = group->frame->captionHeight();
    // 14 and 15 stand on either side of the limit: at 14 no caption pixel may appear, from 15 on
    // some must. 100 is an ordinary width.
    for (i32 width : {14, 15, 100}) {
        SCOPED_TRACE(width);
        placeAndPaint(group->frame, RECT{10, 10, 10 + width, 90});
        i32 textPixels = countColour(group->frame->hwnd, RECT{0, 0, width, caption}, toolkitColors.text);
        if (width < 15)
            EXPECT_EQ(0, textPixels);
        else
            EXPECT_GT(textPixels, 0);
        // The frame is there in every width.
        EXPECT_NE(toolkitColors.background, pixelAt(group->frame->hwnd, 0, 60));
    }
    // Has neither parent nor caption, so the size must come out without a window. The 12 pixels
    // beside the caption are not added when there is no caption, which leaves a width of 0.
    GGroupBox bare(nullptr, "");
    bare.getPreferredSize(&w, &h);
    EXPECT_EQ(0, w);
    EXPECT_EQ(2, h);
}

// The caption band is in the colour of uncovered areas, not the button face.
TEST(GroupBox, CaptionBandTakesThePanelColour) {
    Fixture f;
    // The colours are global and other tests read them, so they are put back at the end. The
    // checks in between use EXPECT, which carries on after a failure; an ASSERT would return and
    // leave the changed colours behind.
    ToolkitColors saved = toolkitColors;
    toolkitColors.classBackground = RGB(40, 180, 90);
    toolkitColors.background = RGB(200, 60, 60);
    GLayoutItem* root = new FreeItem(f.dialog);
    f.dialog->setContent(root);
    GGroupBoxItem* group = new GGroupBoxItem(f.dialog, "Group");
    root->addChild(group);
    placeAndPaint(group->frame, RECT{10, 10, 210, 90});
    const i32 caption = group->frame->captionHeight();
    // Inside the caption box left of the text, and above the frame line right of the caption.
    EXPECT_EQ(RGB(40, 180, 90), pixelAt(group->frame->hwnd, 5, 1));
    // Column 190 is near the right end of the 200 wide box, well past the short caption, and the
    // row is just above the middle of the caption band.
    EXPECT_EQ(RGB(40, 180, 90), pixelAt(group->frame->hwnd, 190, caption / 2 - 1));
    EXPECT_EQ(0, countColour(group->frame->hwnd, RECT{0, 0, 200, caption}, RGB(200, 60, 60)));
    toolkitColors = saved;
}

TEST(GroupBox, TransactionRepaintsTheInsideAsUncoveredButNeverTheFrame) {
    Fixture f;
    GLayoutItem* root = new FreeItem(f.dialog);
    f.dialog->setContent(root);
    GGroupBoxItem* group = new GGroupBoxItem(f.dialog, "Group");
    root->addChild(group);
    Patch* content = new Patch(f.dialog, RGB(255, 0, 0));
    content->create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    group->addChild(content);
    group->frame->setRect(RECT{10, 10, 210, 150});
    content->setRect(RECT{40, 50, 80, 90});
    RedrawWindow(f.dialog->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    ASSERT_EQ(RGB(255, 0, 0), pixelAt(f.dialog->hwnd, 60, 70));
    // The rectangle ends before row 150, so (10, 149) is the bottom left pixel of the frame.
    COLORREF frameCorner = pixelAt(f.dialog->hwnd, 10, 149);

    // Moving the group box lists only its frame band as its own area.
    beginLayoutTransaction();
    // One pixel more in height makes this a real change. The uncovered area must then be as large
    // as the frame pieces of the old rectangle; had the inside been listed too, it would be
    // larger.
    group->frame->setRect(RECT{10, 10, 210, 151});
    RectangleList band;
    group->frame->framePieces(RECT{10, 10, 210, 150}, band);
    EXPECT_EQ(band.area(), uncoveredArea().area());
    // Back to the first rectangle, so that the frame corner can be compared at the same place
    // after the transaction.
    group->frame->setRect(RECT{10, 10, 210, 150});
    content->setRect(RECT{120, 50, 160, 90});
    endLayoutTransaction(f.dialog);
    // Paints the content at its new place now, before its pixel is read.
    UpdateWindow(content->hwnd);

    // Where the content was, inside the frame, is now the uncovered background; the frame stays.
    EXPECT_EQ(toolkitColors.classBackground, pixelAt(f.dialog->hwnd, 60, 70));
    EXPECT_EQ(RGB(255, 0, 0), pixelAt(f.dialog->hwnd, 140, 70));
    EXPECT_EQ(frameCorner, pixelAt(f.dialog->hwnd, 10, 149));
    // Guards the check before it: if the frame had the colour of uncovered areas, an erased corner
    // would pass as an intact one.
    EXPECT_NE(toolkitColors.classBackground, frameCorner);
}


// Labels in a two-column grid in a group box, beside edit fields, as dialogs build them: each
// label's window is as wide as it asks, and every column of its glyphs shows, the last one too.
TEST(Label, GridLabelsShowTheirLastGlyphColumn) {
    const char* texts[] = {"Buffers per second", "Window:", "Lower depth", "Buffers", "Sent &ahead:"};
    const char* alignments[] = {nullptr, "<C", "U-|-", "U->-"};
    for (const char* alignment : alignments) {
        SCOPED_TRACE(alignment ? alignment : "default");
        ColumnFixture f;
        f.builder.pushContainer(new GGroupBoxItem(f.dialog, "Player"), nullptr, "U^");
        addGridLayout(2, 5, f.builder, "U^");
        std::vector<GLabel*> labels;
        for (const char* text : texts) {
            labels.push_back(GLabel::create(f.builder, text, 0, alignment));
            GEditLine::create(f.builder, 10);
        }
        // Closes the grid, and the next call closes the group box, in the reverse order of
        // opening.
        f.builder.endContainer();
        f.builder.endContainer();
        f.layout();
        saveWindowShot(f.dialog->hwnd, "grid_labels.bmp");
        for (GLabel* label : labels) {
            SCOPED_TRACE(label->text.data);
            i32 w, h;
            label->getPreferredSize(&w, &h);
            RECT r;
            GetClientRect(label->hwnd, &r);
            // At least, not exactly: a label may be given more room than it asks for, as the
            // widest one sets what its column needs.
            EXPECT_GE(r.right, w);
            EXPECT_GE(w, textExtent(getMessageFont(), label->text.data).cx);
            std::pair<i32, i32> drawn = windowInk(label->hwnd), free = freeInk(label->text.data);
            // Compares the widths of the ink and not its positions, since the alignment shifts the
            // text within the window. A missing last column makes the drawn ink narrower than the
            // free one.
            EXPECT_EQ(free.second - free.first, drawn.second - drawn.first);
            EXPECT_GE(drawn.first, 0);
            EXPECT_LE(drawn.second, r.right);
        }
    }
}

// The caption band holds the whole caption, ink past its measured width included.
TEST(GroupBox, CaptionShowsItsLastGlyphColumn) {
    Fixture f;
    GLayoutItem* root = new FreeItem(f.dialog);
    f.dialog->setContent(root);
    for (const char* caption : {"Lower depth", "Window:", "Player"}) {
        SCOPED_TRACE(caption);
        GGroupBoxItem* group = new GGroupBoxItem(f.dialog, caption);
        root->addChild(group);
        placeAndPaint(group->frame, RECT{10, 10, 210, 90});
        // Searches the whole window, which works as long as the caption alone is painted in the
        // text colour.
        RECT text = boundsOf(group->frame->hwnd, toolkitColors.text);
        std::pair<i32, i32> free = freeInk(caption);
        EXPECT_EQ(free.second - free.first, text.right - text.left);
        // The next caption's box takes the same rectangle, so this one is removed first.
        DestroyWindow(group->frame->hwnd);
    }
}
