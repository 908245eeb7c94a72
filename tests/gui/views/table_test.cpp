// GTable in a real dialog under Xvfb: heights from the font, preferred size, scroll bars and the
// fill column on resize, row operations with the selection, clicks, the redraw lock.
#include "gui/views/table.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gui/input/input_event.h"
#include "gui/input/system_input.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_cell.h"
#include "gui/paint/colors.h"
#include "gui/paint/drawing.h"
#include "gui/paint/system_metrics.h"
#include "gui/paint/text_measure.h"
#include "gui/views/cell_grid_model.h"
#include "gui/views/table_type_ahead.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Counts the notifications that reach the dialog, by code. Tests clear the counts after filling a
// table, so that only the operation under test is counted.
class TableDialog : public GDialog {
public:
    TableDialog() : GDialog(nullptr, "index.htm") {}
    bool onControlNotify(void* n) override {
        // The pointer arrives untyped and is cast without a check, so the sender must pass a
        // GControlNotification.
        auto* notification = static_cast<GControlNotification*>(n);
        codes[notification->code]++;
        return true;
    }
    std::map<u32, int> codes;
};

// A container that keeps its children where the test puts them.
class FreeItem : public GLayoutItem {
public:
    using GLayoutItem::GLayoutItem;
    void setRect(const RECT& r) override { rect = r; }
};

// Appends "row 0" to "row n-1", the same text in three columns. One buffer serves all the rows, so
// this relies on appendRows copying the characters.
void addRows(GTable* table, int n) {
    char text[16];
    for (int i = 0; i < n; ++i) {
        snprintf(text, sizeof text, "row %d", i);
        const char* texts[] = {text, text, text};
        table->appendRows(texts);
    }
}

// Owns the application object, a shown dialog of 400 by 300 and a container for the tables. The
// member order matters: app is built before the dialog and destroyed after it.
struct Fixture {
    TestApplication app;
    TableDialog dialog;
    GLayoutItem* root = nullptr;

    Fixture() {
        createTopLevelWindow(&dialog, WS_POPUP | WS_CLIPCHILDREN, 0, "");
        SetWindowPos(dialog.hwnd, HWND_TOP, 0, 0, 400, 300, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        root = new FreeItem(&dialog);
        dialog.setContent(root);
    }
    ~Fixture() {
        // The window may already be gone, and then there is nothing to take down.
        if (!IsWindow(dialog.hwnd)) return;
        // Clears the visible bit in the style word directly, so the window no longer counts as
        // visible when it is destroyed.
        SetWindowLongA(dialog.hwnd, GWL_STYLE, GetWindowLongA(dialog.hwnd, GWL_STYLE) & ~WS_VISIBLE);
        DestroyWindow(dialog.hwnd);
    }
    // Creates a table under the container and places it, by default at 300 by 200 pixels. A test
    // that needs other tables in the same dialog either deletes this one with deleteChildCell or
    // gives the next its own place.
    GTable* table(GTableDesc& desc, RECT place = RECT{10, 10, 310, 210}) {
        GTable* t = createTable(root, &dialog, desc);
        t->setRect(place);
        return t;
    }
    // A two-column multi-selection table of n rows.
    GTable* multiTable(int n) {
        GTableDesc desc;
        desc.flags |= TableMultiSelect;
        desc.columnCount = 2;
        GTable* t = table(desc);
        addRows(t, n);
        return t;
    }
};

// Rows 2..4 and 7 selected, the caret on 7.
GMultiSelection* selectTwoToFourAndSeven(GTable* t) {
    // The cast is unchecked and holds only for a table created with TableMultiSelect.
    GMultiSelection* s = static_cast<GMultiSelection*>(t->selection());
    s->addRange(2, 4, true);
    s->toggleRow(7);
    s->setCaret(7);
    return s;
}

// Builds a key event to hand straight to handleKey, without the message queue.
GInputEvent keyDown(u32 key, u32 modifiers = 0) {
    GInputEvent e;
    e.kind = KeyDown;
    e.key = key;
    e.modifiers = modifiers;
    return e;
}

// Measures the message font apart from the table, so the expected heights do not come from the
// code under test. The old font goes back into the DC before the DC is released.
i32 messageFontHeight() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, getMessageFont()->font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}


TEST(TableWindow, HeaderAndRowHeightsFollowTheFont) {
    Fixture f;
    i32 font = messageFontHeight();
    struct Case {
        const char* name;
        u32 flags, columns;
        i32 minHeader, headerHeight, rowHeight;
        u8 tall, padded;
        i32 expectedHeader, expectedRow;
    };
    // A height of -1 means it is worked out from the font. With a font 13 pixels high the header
    // is 13 + 6 = 19 and a row 13 + 7 = 20; a tall row is 19 + 7 = 26, since 19 is its least text
    // height, and a padded row gets 4 more, 24. Without the grid a row loses one pixel. The
    // minimum header text of 30 gives 30 + 6 = 36, and fixed heights are taken as they stand.
    const Case cases[] = {
        {"defaults", 0x10BA0, 2, 0, -1, -1, 0, 0, std::max(font, 10) + 6, font + 7},
        {"tall rows", 0x10BA0, 2, 0, -1, -1, 1, 0, std::max(font, 10) + 6, std::max(font, 19) + 7},
        {"padded", 0x10BA0, 2, 0, -1, -1, 0, 1, std::max(font, 10) + 6, font + 11},
        {"one column without header has no grid", 0, 1, 0, -1, -1, 0, 0, 0, font + 6},
        {"minimum header text", 0x10BA0, 2, 30, -1, -1, 0, 0, 36, font + 7},
        {"fixed", 0x10BA0, 2, 0, 25, 17, 0, 0, 25, 17},
    };
    for (const Case& c : cases) {
        GTableDesc desc;
        desc.flags = c.flags;
        desc.columnCount = c.columns;
        desc.minHeaderTextHeight = c.minHeader;
        desc.headerHeight = c.headerHeight;
        desc.rowHeight = c.rowHeight;
        desc.tallRows = c.tall;
        desc.paddedRows = c.padded;
        GTable* t = f.table(desc);
        EXPECT_EQ(t->headerHeightPixels(), c.expectedHeader) << c.name;
        EXPECT_EQ(t->rowHeightPixels(), c.expectedRow) << c.name;
        EXPECT_EQ(t->hasGrid(), c.columns != 1 || (c.flags & TableHeader)) << c.name;
        EXPECT_STREQ(t->className(), "GTable");
        EXPECT_EQ(t->typeId(), 86u);
        // Deleted in each round so that tables of different settings do not pile up in the one
        // dialog.
        deleteChildCell(t);
    }
}

TEST(TableWindow, LeavesTheSharedMessageFontAlone) {
    Fixture f;
    HFONT shared = getMessageFont()->font;
    GTableDesc desc;
    GTable* t = f.table(desc);
    // Nothing holds the shared font selected, so a wrong delete would take effect.
    selectScreenFont((HFONT)GetStockObject(DEFAULT_GUI_FONT));
    deleteChildCell(t);
    // GetObjectType returns 0 for a handle that has been deleted, so this shows the font outlived
    // the table.
    EXPECT_EQ(OBJ_FONT, (int)GetObjectType(shared));
    selectScreenFont(shared);
}

// The table has no rows: the height comes from visibleRows, not from the model. Each column counts
// one pixel more than its width, so 100 and 60 give 101 + 61. Room for both scroll bars is
// included although neither is needed yet.
TEST(TableWindow, PreferredSize) {
    Fixture f;
    GTableDesc desc;
    desc.columnSpec = "A:W=100,B:W=60";
    desc.visibleRows = 5;
    GTable* t = f.table(desc);
    i32 w = 0, h = 0;
    t->getPreferredSize(&w, &h);
    EXPECT_EQ(w, 101 + 61 + systemMetrics.cxVScroll + 4);  // client edge
    EXPECT_EQ(h, 5 * t->rowHeightPixels() + t->headerHeightPixels() + systemMetrics.cyHScroll + 4);
}

// Tells whether a bar is present and has somewhere to scroll. nMax is inclusive, so the range
// holds nMax + 1 positions: with nMax 99 and a page of 100 all of it fits, and the answer is
// false.
bool hasBar(GTable* t, int bar) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    LONG style = GetWindowLongA(t->hwnd, GWL_STYLE);
    if (!(style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) return false;
    return GetScrollInfo(t->hwnd, bar, &info) && info.nPage < (UINT)info.nMax + 1;
}

TEST(TableWindow, SizeShowsAndHidesBarsAndTheFillColumnTakesTheRest) {
    Fixture f;
    GTableDesc desc;
    desc.columnSpec = "Name:W=80,Rest:F:W=40";
    // No client edge, so the client area is the full 300 pixels when no bar is shown.
    desc.exStyle = 0;
    GTable* t = f.table(desc, RECT{0, 0, 300, 200});
    RECT client;
    GetClientRect(t->hwnd, &client);
    EXPECT_FALSE(hasBar(t, SB_VERT));
    EXPECT_FALSE(hasBar(t, SB_HORZ));
    // The first column takes 80 + 1 pixels and the fill column its width + 1, which must add up to
    // the client width: 81 + 218 + 1 = 300.
    EXPECT_EQ(81 + t->columns[1].width + 1, client.right);

    addRows(t, 40);  // taller than the window: a vertical bar, the fill column shrinks by its width
    GetClientRect(t->hwnd, &client);
    EXPECT_TRUE(hasBar(t, SB_VERT));
    EXPECT_FALSE(hasBar(t, SB_HORZ));
    EXPECT_EQ(81 + t->columns[1].width + 1, client.right);
    EXPECT_EQ(client.right, 300 - systemMetrics.cxVScroll);

    // The columns need at least 81 + 41 = 122 pixels. The fill column does not shrink below its
    // base width of 40, so a horizontal bar appears instead.
    t->setRect(RECT{0, 0, 100, 200});  // narrower than the columns at their base: both bars
    EXPECT_TRUE(hasBar(t, SB_VERT));
    EXPECT_TRUE(hasBar(t, SB_HORZ));
    EXPECT_EQ(t->columns[1].width, 40);

    t->setRect(RECT{0, 0, 300, 2000});  // every row fits: no bars
    GetClientRect(t->hwnd, &client);
    EXPECT_FALSE(hasBar(t, SB_VERT));
    EXPECT_FALSE(hasBar(t, SB_HORZ));
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(81 + t->columns[1].width + 1, 300);
}

TEST(TableWindow, RemoveRowsThenEnsureSelection) {
    Fixture f;
    GTable* t = f.multiTable(10);
    GMultiSelection* s = selectTwoToFourAndSeven(t);
    // Rows 2, 3, 4 and 7 go, which leaves 0 1 5 6 8 9: "row 5" is now row 2. Three of the removed
    // rows lay above the caret, so it ends on 7 - 3 = 4.
    t->removeRows();
    EXPECT_EQ(t->rowCount(), 6u);
    EXPECT_EQ(t->model()->rowCount(), 6u);
    EXPECT_EQ(t->vertical.total, 6 * t->rowHeightPixels());  // the scroll bar no longer covers removed rows
    GString scratch;
    EXPECT_STREQ(t->model()->cellText(scratch, 2, 0), "row 5");
    EXPECT_EQ(t->model()->findRowByText("row 7", 0), -1);
    // The caret row (7, now 4) is selected again.
    EXPECT_EQ(s->caret(), 4);
    EXPECT_EQ(s->selectedCount(), 1);
    EXPECT_TRUE(s->isSelected(4));

    // With no caret the caret goes to row 0 and the view to the top.
    t->setRect(RECT{0, 0, 200, 60});
    // The table is now only 60 pixels high, so showing row 5 has to scroll; the return to origin 0
    // below would prove nothing otherwise.
    t->setCaretRow(5);
    EXPECT_GT(t->vertical.origin, 0);
    s->clearSelection();
    s->setCaret(-1);
    t->ensureSelection();
    EXPECT_EQ(s->caret(), 0);
    EXPECT_TRUE(s->isSelected(0));
    EXPECT_EQ(t->vertical.origin, 0);

    // Everything removed: no rows, nothing selected.
    t->selectAll();
    t->removeRows();
    EXPECT_EQ(t->rowCount(), 0u);
    EXPECT_EQ(s->selectedCount(), 0);
}

// Runs removeRows on a fresh table for each case and compares the remaining texts, the row counts,
// the caret and the selection.
TEST(TableWindow, RemoveRowsTakesExactlyTheSelectedRows) {
    struct Case {
        const char* name;
        bool multi;
        int rows;
        std::vector<std::pair<i64, i64>> selected;  // multi: inclusive ranges
        i64 caret;
        std::string left;
        i64 caretAfter;
    };
    // The caret moves up by the number of removed rows above it and is then held to the last row.
    // With rows 0 and 5 of six removed, the caret goes from 5 to 4, but only four rows are left,
    // so it ends on 3. Without a caret a single-selection table removes nothing, yet the caret
    // still comes to row 0; with no rows left it is -1.
    const Case cases[] = {
        {"single, caret in the middle", false, 5, {}, 2, "0 1 3 4", 2},
        {"single, caret on the last row", false, 5, {}, 4, "0 1 2 3", 3},
        {"single, caret on the first row", false, 5, {}, 0, "1 2 3 4", 0},
        {"single, the only row", false, 1, {}, 0, "", -1},
        {"single, no caret", false, 5, {}, -1, "0 1 2 3 4", 0},
        {"multi, two ranges", true, 10, {{2, 4}, {7, 7}}, 7, "0 1 5 6 8 9", 4},
        {"multi, first and last rows", true, 6, {{0, 0}, {5, 5}}, 5, "1 2 3 4", 3},
        {"multi, one row of three ranges", true, 8, {{1, 1}, {3, 3}, {5, 6}}, 1, "0 2 4 7", 1},
        {"multi, everything", true, 4, {{0, 3}}, 0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        GTableDesc desc;
        desc.flags = c.multi ? 0x10BA0 | TableMultiSelect : 0x10BA0;
        GTable* t = f.table(desc);
        char text[16];
        for (int i = 0; i < c.rows; ++i) {
            snprintf(text, sizeof text, "%d", i);
            const char* texts[] = {text};
            t->appendRows(texts);
        }
        GSelectionModel* s = t->selection();
        if (c.multi) {
            auto* multi = static_cast<GMultiSelection*>(s);
            multi->clearSelection();
            // Added with false, so each range joins the ones before it; the case with three ranges
            // depends on that.
            for (auto& r : c.selected) multi->addRange(r.first, r.second, false);
        }
        s->setCaret(c.caret);
        t->removeRows();
        std::string left;
        GString scratch;
        // Each row's text is its original number, so the joined string shows which rows survived
        // and in what order.
        for (u64 row = 0; row < t->rowCount(); ++row) left += std::string(row ? " " : "") + t->model()->cellText(scratch, row, 0);
        EXPECT_EQ(c.left, left);
        // The table, the model and the selection each answer for a number of rows, and the three
        // must agree after a removal.
        EXPECT_EQ(t->model()->rowCount(), t->rowCount());
        EXPECT_EQ(s->length(), (i64)t->rowCount());
        EXPECT_EQ(c.caretAfter, s->caret());
        // Rows remain: the caret row is the selection again.
        EXPECT_EQ(t->rowCount() ? 1 : 0, s->selectedCount());
        if (c.caretAfter >= 0) { EXPECT_TRUE(s->isSelected(c.caretAfter)); }
        deleteChildCell(t);
    }
}

TEST(TableWindow, RemoveOneRowFromBothRowModels) {
    Fixture f;
    GTable* t = f.multiTable(10);
    GMultiSelection* s = selectTwoToFourAndSeven(t);
    // Filling and selecting have already notified the dialog; from here only the removals count.
    f.dialog.codes.clear();
    GString scratch;
    // Each step: the row removed, then the rows, caret and selection left.
    struct Step {
        u64 row;
        u64 rows;
        i64 caret;
        std::vector<i64> selected;
        const char* rowThree;
    };
    // The steps build on each other, starting from rows 2, 3, 4 and 7 with the caret on 7.
    // Removing row 3 leaves 2, 3 and 6. Removing row 6 takes the caret row, and the row that moves
    // into its place is not selected. After row 0 goes as well, the original rows 1 2 4 5 6 8 9
    // remain, so row 3 reads "row 5".
    const Step steps[] = {
        {3, 9, 6, {2, 3, 6}, "row 4"},  // inside a range: the range shrinks, rows below move up
        {6, 8, 6, {2, 3}, "row 4"},     // the caret row: the caret stays on the row now there
        {0, 7, 5, {1, 2}, "row 5"},     // above everything: all move up
        {9, 7, 5, {1, 2}, "row 5"},     // past the rows: nothing
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.row);
        tableRemoveRow(t, step.row);
        EXPECT_EQ(t->rowCount(), step.rows);
        EXPECT_EQ(t->model()->rowCount(), step.rows);
        EXPECT_EQ(t->vertical.total, (i64)step.rows * t->rowHeightPixels());
        EXPECT_EQ(s->caret(), step.caret);
        std::vector<i64> selected;
        for (i64 row = s->firstSelected(); row >= 0; row = s->nextSelected(row)) selected.push_back(row);
        EXPECT_EQ(selected, step.selected);
        EXPECT_STREQ(t->model()->cellText(scratch, 3, 0), step.rowThree);
    }
    // Three of the four steps removed a row. The one past the rows must send no notification.
    EXPECT_EQ(f.dialog.codes[TableSelectionChanged], 3);
    EXPECT_EQ(f.dialog.codes[TableCaretMoved], 3);

    // The last row while the caret is on it: the caret goes to the new last row. The view repaints
    // the selection with the shared brush, which outlives the painting.
    s->setCaret(6);
    tableRemoveRow(t, 6);
    EXPECT_EQ(s->caret(), 5);
    COLORREF saved = toolkitColors.selection;
    // An unusual colour that a pixel can be matched against exactly. The setting is shared by the
    // toolkit, so the old value is put back below.
    toolkitColors.selection = RGB(1, 2, 200);
    s->addRange(4, 4, true);
    InvalidateRect(t->hwnd, nullptr, FALSE);
    // Waits until nothing is left to repaint; before that the pixels would be those of the old
    // picture.
    ASSERT_TRUE(pumpUntil([&] { return !GetUpdateRect(t->hwnd, nullptr, FALSE); }));
    RECT cell = t->cellRect(4, 1);
    HDC dc = GetDC(t->hwnd);
    // Taken near the right edge, away from the short text at the left. The second sample lies 3
    // pixels above the cell, in row 3, which is not selected.
    COLORREF inside = GetPixel(dc, cell.right - 4, cell.top + 2);
    COLORREF above = GetPixel(dc, cell.right - 4, cell.top - 3);
    ReleaseDC(t->hwnd, dc);
    EXPECT_EQ(inside, RGB(1, 2, 200));
    EXPECT_NE(above, RGB(1, 2, 200));
    // A deleted brush would give 0 here.
    EXPECT_NE(GetObjectType(getSelectionBrush()), 0u);
    toolkitColors.selection = saved;

    // A single-selection table: the caret row goes, the next row takes the caret.
    GTableDesc desc;
    // Placed below the first table, so the two do not overlap.
    GTable* single = f.table(desc, RECT{10, 220, 310, 290});
    addRows(single, 3);
    single->setCaretRow(1);
    tableRemoveRow(single, 1);
    EXPECT_EQ(single->selection()->caret(), 1);
    EXPECT_STREQ(single->model()->cellText(scratch, 1, 0), "row 2");
    // The caret row is now "row 2", the last one. Once it and row 0 are gone no row is left to
    // hold the caret.
    tableRemoveRow(single, 1);
    tableRemoveRow(single, 0);
    EXPECT_EQ(single->rowCount(), 0u);
    EXPECT_EQ(single->selection()->caret(), -1);
}

TEST(TableWindow, SingleSelectionTableIgnoresRangeOperations) {
    Fixture f;
    GTableDesc desc;
    GTable* t = f.table(desc);
    addRows(t, 5);
    t->setCaretRow(3);
    // None of these three calls may change a single selection: the caret row 3 stays the one
    // selected row.
    t->selectAll();
    t->invertSelection();
    t->clearSelection();
    EXPECT_EQ(t->selection()->caret(), 3);
    EXPECT_EQ(t->selection()->selectedCount(), 1);
    // In a single-selection table, selecting a row moves the caret to it.
    t->setRowSelected(1, true);
    EXPECT_EQ(t->selection()->caret(), 1);
    t->setCaretRow(99);  // past the rows: ignored
    EXPECT_EQ(t->selection()->caret(), 1);
    const char* texts[] = {"new"};
    // The new row goes in above the caret, so the caret follows its row from 1 to 2.
    t->insertRows(0, texts, 1);
    EXPECT_EQ(t->selection()->caret(), 2);
    EXPECT_EQ(t->rowCount(), 6u);
}

// A model whose cell (1, 0) spans two rows and two columns.
class SpanModel : public GCellGridModel {
public:
    // Three columns and five empty rows.
    SpanModel() : GCellGridModel(3) { appendRows(nullptr, 5); }
    void cellSpan(u64 row, i32 column, u64* rows, i32* columns, u64* rowOffset, i32* columnOffset) override {
        // The base fills in all four outputs first, so cells outside the block keep its answer.
        // Inside, the offsets are the distance to the anchor: cell (2, 1) gets 1 and 1, which
        // leads back to (1, 0).
        GCellGridModel::cellSpan(row, column, rows, columns, rowOffset, columnOffset);
        if (row >= 1 && row <= 2 && column <= 1) {
            *rows = 2;
            *columns = 2;
            *rowOffset = row - 1;
            *columnOffset = column;
        }
    }
};

TEST(TableWindow, RowColumnAndCellAtPoints) {
    Fixture f;
    GTableDesc desc;
    desc.columnSpec = "A:W=50,B:W=60,C:W=70";
    desc.model = new SpanModel;
    desc.exStyle = 0;
    GTable* t = f.table(desc, RECT{0, 0, 300, 300});
    i32 hh = t->headerHeightPixels(), rh = t->rowHeightPixels();
    struct Case {
        i32 x, y;
        i64 row;
        i32 column;
        bool inside;
    };
    // The columns start at x = 0, 51 and 112, each one pixel wider than its width for the
    // separator. So x = 55 lies in B, which the span covers together with A, and x = 120 lies in C
    // beside it.
    const Case cases[] = {
        {5, hh - 1, -1, 0, false},           // header
        {5, hh, 0, 0, true},
        {55, hh + rh + 1, 1, 0, true},       // span anchor
        {55, hh + 2 * rh + 1, 1, 0, true},   // inside the span: its anchor
        {120, hh + 2 * rh + 1, 2, 2, true},  // beside the span
        {5, hh + 5 * rh + 1, -1, 0, false},  // below the last row
        {290, hh + 1, -1, -1, false},        // right of the columns (there is no fill column)
    };
    for (const Case& c : cases) {
        i64 row;
        i32 column;
        EXPECT_EQ(t->cellAt(c.x, c.y, &row, &column), c.inside) << c.x << "," << c.y;
        // For a point outside the cells only the return value is checked; the row and column
        // listed with it are not compared.
        if (!c.inside) continue;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    }
    EXPECT_EQ(t->rowAt(hh - 1), -1);
    // rowAt knows nothing of spans: it answers row 2 at a height where cellAt answers the anchor
    // row 1.
    EXPECT_EQ(t->rowAt(hh + 2 * rh + 1), 2);
    EXPECT_EQ(t->rowAt(hh + 5 * rh + 1), -1);
    // Moving a column moves what columnAt answers.
    t->columns.moveColumn(0, 2);
    // The order on screen is now C, A, B. C covers the first 71 pixels, so x = 75 falls in A. The
    // answer is the column's own index, not its position.
    EXPECT_EQ(t->columnAt(5), 2);
    EXPECT_EQ(t->columnAt(75), 0);
}

TEST(TableWindow, ClickSelectsAndTellsTheDialog) {
    Fixture f;
    GTable* t = f.multiTable(10);
    f.dialog.codes.clear();
    // Two pixels into row 3, measured below the header.
    i32 y = t->headerHeightPixels() + 3 * t->rowHeightPixels() + 2;
    // SendMessageA returns only after the window has handled the click, so the checks need no
    // message loop.
    SendMessageA(t->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, y));
    EXPECT_EQ(t->selection()->caret(), 3);
    EXPECT_TRUE(t->selection()->isSelected(3));
    EXPECT_EQ(f.dialog.codes[TableSelectionChanged], 1);
    EXPECT_EQ(f.dialog.codes[TableCaretMoved], 1);

    // Keys navigate through the table's ranges: Down, Shift+Down extends, Ctrl+End goes to the last row.
    GInputEvent down = keyDown(VK_DOWN), shiftDown = keyDown(VK_DOWN, ModShift), end = keyDown(VK_END, ModCtrl);
    EXPECT_EQ(t->handleKey(&down), 2);
    EXPECT_EQ(t->selection()->caret(), 4);
    // Shift keeps row 4, where the plain Down landed, as the fixed end: two steps select rows 4 to
    // 6, three in all.
    t->handleKey(&shiftDown);
    t->handleKey(&shiftDown);
    EXPECT_EQ(t->selection()->caret(), 6);
    EXPECT_EQ(t->selection()->selectedCount(), 3);
    // Made too low for ten rows, so that Ctrl+End has to scroll as well as move the caret.
    t->setRect(RECT{0, 0, 200, 80});
    t->handleKey(&end);
    EXPECT_EQ(t->selection()->caret(), 9);
    EXPECT_EQ(t->selection()->selectedCount(), 1);
    EXPECT_EQ(t->vertical.origin, t->vertical.maxOrigin());
    EXPECT_GT(t->vertical.origin, 0);
}

TEST(TableWindow, OperationsUnderOneRedrawLockActOnce) {
    Fixture f;
    GTableDesc desc;
    desc.flags |= TableMultiSelect;
    GTable* t = f.table(desc);
    addRows(t, 30);
    // Waits for the pending paint, so the update area found at the end can come only from the
    // locked operations.
    ASSERT_TRUE(pumpUntil([&] { return !GetUpdateRect(t->hwnd, nullptr, FALSE); }));
    f.dialog.codes.clear();
    t->beginRedrawLock();
    t->setCaretRow(20);
    t->selectAll();
    // Inverting a full selection empties it, so row 4, selected next, is the only row selected at
    // the end.
    t->invertSelection();
    t->setRowSelected(4, true);
    const char* texts[] = {"more"};
    t->appendRows(texts);
    EXPECT_TRUE(f.dialog.codes.empty());
    // While the lock is held, a due notification is kept as a bit in flags, 0x200 shifted left by
    // its code. Several changes of one kind therefore merge into one notification.
    EXPECT_NE(t->flags & (0x200u << TableSelectionChanged), 0u);
    // Releases the lock: each kind of notification held back goes out once, however many calls
    // asked for it.
    t->endRedrawLock();
    EXPECT_EQ(f.dialog.codes[TableSelectionChanged], 1);
    EXPECT_EQ(f.dialog.codes[TableCaretMoved], 1);
    EXPECT_EQ(f.dialog.codes[TableOriginMoved], 1);
    EXPECT_EQ(t->selection()->selectedCount(), 1);
    EXPECT_TRUE(t->selection()->isSelected(4));
    EXPECT_TRUE(GetUpdateRect(t->hwnd, nullptr, FALSE));  // the repaint waited for the release
}

TEST(TableWindow, ColumnStateAndMenuToggle) {
    Fixture f;
    GTableDesc desc;
    desc.columnSpec = "A:W=50,B:W=60,C:W=70";
    GTable* t = f.table(desc);
    // Puts C in front, giving the order C, A, B; B is then hidden. Both facts have to survive the
    // trip through the bag.
    t->columns.moveColumn(0, 2);
    t->toggleColumn(1);
    EXPECT_EQ(t->columns[1].visible, 0);
    GBag bag;
    t->saveColumns(bag);
    // Nine bytes for each of the three columns and one more for the table.
    EXPECT_EQ(bag.size, 3 * 9 + 1u);

    GTableDesc other;
    other.columnSpec = "A,B,C";
    other.flags |= TableAutoFit;
    GTable* u = f.table(other);
    // Reading starts at pos, which saving has moved to the end, so it is set back first.
    bag.pos = 0;
    u->loadColumns(bag);
    EXPECT_EQ(u->columns.atPosition(0), 2);
    EXPECT_EQ(u->columns[1].visible, 0);
    EXPECT_EQ(u->tableFlags & TableAutoFit, 0u);  // the saved table did not fit
}

}  // namespace

namespace {

// 2^33 rows (or as many as asked), counting every per-row question but row 0's formats (the table
// asks them for its row height).
class HugeModel : public GTableModel {
public:
    // The rows exist only as a number, so the model takes no memory however long it claims to be.
    explicit HugeModel(u64 rows = (u64)1 << 33) : rows(rows) {}
    u64 rowCount() override { return rows; }
    i32 columnCount() override { return 2; }
    const char* cellText(GString&, u64, i32) override {
        ++rowCalls;
        return "x";
    }
    void cellSpan(u64 row, i32 column, u64* rows, i32* columns, u64* rowOffset, i32* columnOffset) override {
        ++rowCalls;
        // The base still gives the answer; the override exists only to count the question.
        GTableModel::cellSpan(row, column, rows, columns, rowOffset, columnOffset);
    }
    GCellFormat* cellFormat(u64 row, i32 column) override {
        if (row) ++rowCalls;
        return GTableModel::cellFormat(row, column);
    }
    void clearRows() override {}
    void removeRows(u64, u64) override {}
    u64 appendRows(const char* const*, i32) override { return 0; }
    u64 insertRows(u64, const char* const*, i32) override { return 0; }
    u64 rows;
    u64 rowCalls = 0;
};

// Moving the caret and selecting everything must not depend on the number of rows: a single call
// per row would mean 2^33 calls.
TEST(TableWindow, HugeModelNeedsNoPerRowCalls) {
    Fixture f;
    HugeModel* model = new HugeModel;
    GTableDesc desc;
    desc.flags |= TableMultiSelect;
    desc.style &= ~WS_VISIBLE;  // nothing painted
    desc.model = model;
    GTable* t = f.table(desc);
    t->reload(0);
    // Beyond 32 bits, so a row number cut short on its way would show in the caret check.
    u64 last = ((u64)1 << 33) - 1;
    t->setCaretRow(last);
    EXPECT_EQ(t->selection()->caret(), (i64)last);
    EXPECT_EQ(t->vertical.origin, t->vertical.maxOrigin());
    t->selectAll();
    EXPECT_EQ(t->selection()->selectedCount(), (i64)last + 1);
    i64 first, end;
    // The whole selection is one range, not an entry per row. The end is exclusive, which is why
    // end - first equals the row count.
    ASSERT_TRUE(t->selection()->firstRange(&first, &end));
    EXPECT_EQ(end - first, (i64)last + 1);
    EXPECT_FALSE(t->selection()->nextRange(&first, &end));
    EXPECT_EQ(model->rowCalls, 0u);
}

// The first scroll after the table is placed: a stale page in a copied range used to pull the
// origin back to the caret.
TEST(TableWindow, ScrollOriginReachesEveryRowOfAHugeModel) {
    Fixture f;
    GTableDesc desc;
    desc.model = new HugeModel;
    GTable* t = f.table(desc);
    RECT client;
    GetClientRect(t->hwnd, &client);
    // The page is the height left below the header.
    EXPECT_EQ(client.bottom - t->headerHeightPixels(), t->vertical.page);
    const u64 huge = (u64)1 << 33;
    // 64 bits wide, because the row numbers multiplied by it below pass the 32-bit range.
    const i64 h = t->rowHeightPixels();
    const struct {
        u64 row;
        // A row's origin is its number times the row height. The last row cannot reach the top, so
        // there the origin stops at maxOrigin().
        i64 origin;
    } cases[] = {{5, 5 * h}, {huge / 2 + 3, (i64)(huge / 2 + 3) * h}, {huge - 1, t->vertical.maxOrigin()}, {0, 0}};
    for (const auto& c : cases) {
        t->setScrollOrigin(c.row);
        EXPECT_EQ(c.origin, t->vertical.origin) << c.row;
        // The row just below the header must be the one the origin falls in. The division rounds
        // down, so a row cut off at the top still counts.
        EXPECT_EQ(c.origin / h, t->rowAt(t->headerHeightPixels())) << c.row;
    }
}

TEST(TableWindow, FittingMeasuresAllRowsOnlyUpToTenThousand) {
    Fixture f;
    struct Case {
        u64 rows;
        u64 fewestCalls, mostCalls;
    };
    // Two columns and up to three questions per cell (text, span, format). For 5000 rows that is
    // 10000 to 30000 calls, so each cell is asked about. For 20000 rows at most 600 are allowed,
    // the share of about 100 rows.
    const Case cases[] = {{5000, 2 * 5000, 3 * 2 * 5000}, {20000, 1, 3 * 2 * 100}};
    for (const Case& c : cases) {
        HugeModel* model = new HugeModel(c.rows);
        GTableDesc desc;
        desc.flags |= TableAutoFit;
        desc.model = model;
        GTable* t = f.table(desc);
        // Drops the calls made while the table was created, so only the fitting below is counted.
        model->rowCalls = 0;
        t->fitColumnWidths(-1, true);
        EXPECT_GE(model->rowCalls, c.fewestCalls) << c.rows;
        EXPECT_LE(model->rowCalls, c.mostCalls) << c.rows;
        deleteChildCell(t);
    }
}

TEST(TableWindow, RefreshAllTablesFitsWidths) {
    Fixture f;
    GTableDesc desc;
    desc.flags |= TableAutoFit;
    desc.columnCount = 2;
    GTable* t = f.table(desc);
    const char* texts[] = {"a", "b"};
    t->appendRows(texts);
    i32 narrow = t->columns[0].width;
    // Changed in the model directly, behind the table's back, so the width can grow only through
    // the refresh that follows.
    t->model()->setCellText(0, 0, "a much longer text than before");
    // A static call without a table argument: it has to find the open tables by itself.
    GTable::refreshAllTables();
    EXPECT_GT(t->columns[0].width, narrow);
}

}  // namespace

namespace {

// Records the collected text each time the type-ahead reports it, so the test can follow its
// growth step by step.
class TypedTable : public GTable {
public:
    using GTable::GTable;
    void typedText(GTableTypeAhead&, const char* text) override { typed.push_back(text); }
    std::vector<std::string> typed;
};

// A namespace-scope variable, because keyState is set to a plain function, which cannot capture a
// local.
bool ctrlHeld;
// The high bit marks a key that is held down, as in the result of GetKeyState. Other keys read as
// up.
SHORT ctrlKeyState(int key) { return key == VK_CONTROL && ctrlHeld ? (SHORT)0x8000 : 0; }

TEST(TableWindow, TypeAheadCollectsCharacters) {
    Fixture f;
    GTableDesc desc;
    desc.flags |= TableTypeAhead;
    // Made and added by hand, since createTable would build a plain GTable without the override.
    TypedTable* t = new TypedTable(&f.dialog);
    ASSERT_TRUE(t->create(desc));
    f.root->addChild(t);
    ASSERT_NE(t->typeAhead(), nullptr);
    ctrlHeld = false;
    // Replaces the toolkit's key query so Ctrl can be held without a keyboard. It is shared state
    // and must be restored after the steps.
    systemInput.keyState = ctrlKeyState;
    struct Step {
        u32 character;
        bool ctrl;
        bool taken;
    };
    // Character 8 is Backspace: it takes off the last character and reports what is left. Control
    // character 1 and the "c" typed with Ctrl are refused and report nothing, so "d" follows "a"
    // and gives "ad". Backspace on an empty text is still taken and reports the empty text again.
    const Step steps[] = {{'a', false, true}, {'b', false, true}, {8, false, true}, {1, false, false},
                          {'c', true, false}, {'d', false, true}, {8, false, true}, {8, false, true},
                          {8, false, true}};
    for (const Step& s : steps) {
        ctrlHeld = s.ctrl;
        EXPECT_EQ(t->typeAhead()->onCharacter(s.character), s.taken) << s.character;
    }
    systemInput = systemInputDefaults;
    EXPECT_EQ(t->typed, (std::vector<std::string>{"a", "ab", "a", "ad", "a", "", ""}));
    // Through the window's own messages.
    SendMessageA(t->hwnd, WM_CHAR, 'z', 0);
    // The steps ended with an empty text, so the new character stands alone.
    EXPECT_EQ(t->typed.back(), "z");
}

}  // namespace
