/*
 * Exercises a grid of cells through adding, inserting, removing, swapping, sorting and finding
 * rows, then a row array whose rows are bare heap texts. Contents are checked by flattening one
 * column into a string, so a single comparison covers row order, texts and missing texts. A count
 * of live objects shows when attachments are deleted. The last test keeps a vector of row numbers
 * in step with the model and compares every row against it.
 */
#include "gui/views/cell_grid_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the objects alive.
struct Counted : GCommonObject {
    // Tests compare this with absolute numbers, so each one that makes attachments must leave it
    // at zero.
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
int Counted::alive = 0;

// A null text prints as "-" and an empty one as nothing before the space, so the two stay
// distinct. The scratch string is shared between cells, so each text is appended before the next
// is asked for.
std::string column(GTableModel& model, i32 c) {
    std::string out;
    GString scratch;
    for (u64 r = 0; r < model.rowCount(); ++r) {
        const char* t = model.cellText(scratch, r, c);
        out += t ? t : "-";
        out += " ";
    }
    return out;
}

// Texts run row by row. The division rounds down, so texts that don't fill a whole last row are
// dropped.
void fill(GCellGridModel& model, std::initializer_list<const char*> texts) {
    std::vector<const char*> v(texts);
    model.appendRows(v.data(), (i32)(v.size() / model.columnCount()));
}

TEST(CellGridModel, RowsAndCells) {
    GCellGridModel model(2);
    EXPECT_EQ(model.appendRows(nullptr, 3), 3u);
    EXPECT_EQ(column(model, 0), "- - - ");
    EXPECT_EQ(column(model, 1), "- - - ");
    EXPECT_EQ(model.cellValue(2, 1), 0);

    model.clearRows();
    fill(model, {"a", "0", "b", "1", "c", "2", "d", "3", "e", "4"});
    // The end is exclusive: rows 1 and 2 ("b" and "c") go and "d" moves up to row 1.
    model.removeRows(1, 3);
    EXPECT_EQ(column(model, 0), "a d e ");
    EXPECT_EQ(column(model, 1), "0 3 4 ");

    const char* two[] = {"x", "9", "y", "8"};
    model.insertRows(1, two, 2);
    EXPECT_EQ(column(model, 0), "a x y d e ");
    model.insertRows(99, nullptr, 1);  // past the end appends
    EXPECT_EQ(column(model, 0), "a x y d e - ");
    model.swapRows(0, 4);
    EXPECT_EQ(column(model, 0), "e x y d a - ");

    model.setCellText(5, 0, "z");
    // A cell's value and its text are separate: this cell still prints "-" in column 1 below.
    model.setCellValue(5, 1, 42);
    EXPECT_EQ(column(model, 0), "e x y d a z ");
    EXPECT_EQ(model.cellValue(5, 1), 42);
    model.setCellText(5, 0, nullptr);
    EXPECT_EQ(column(model, 0), "e x y d a - ");
    // Texts the rows were made with are replaced, cleared and set again.
    model.setCellText(0, 0, "first");
    model.setCellText(1, 1, nullptr);
    model.setCellText(1, 1, "again");
    EXPECT_EQ(column(model, 0), "first x y d a - ");
    EXPECT_EQ(column(model, 1), "4 again 8 3 0 - ");
    // Outside the grid nothing is read or written.
    model.setCellText(6, 0, "no");
    model.setCellValue(0, 2, 1);
    EXPECT_EQ(model.rowCount(), 6u);
    GString scratch;
    EXPECT_EQ(model.cellText(scratch, 6, 0), nullptr);
}

// A row made where a removed one was takes none of its value, text or attachment.
TEST(CellGridModel, NewRowInAFreedPlaceStartsClean) {
    GCellGridModel model(2);
    fill(model, {"a", "b"});
    model.setCellValue(0, 1, 7);
    model.setCellText(0, 0, "set");
    model.setAttachment(0, 1, new Counted);
    model.removeRows(0, 1);
    // Checked while the model is still alive, so it is the row's removal that deletes the
    // attachment.
    EXPECT_EQ(Counted::alive, 0);
    fill(model, {"c", nullptr});
    EXPECT_EQ(column(model, 0), "c ");
    EXPECT_EQ(column(model, 1), "- ");
    EXPECT_EQ(model.cellValue(0, 1), 0);
    EXPECT_EQ(model.attachment(0, 1), nullptr);
    model.setCellValue(0, 0, 1);  // its own extras, not the old row's
    EXPECT_EQ(model.cellValue(0, 1), 0);
    EXPECT_EQ(column(model, 0), "c ");
}

TEST(CellGridModel, FindRows) {
    GCellGridModel model(1);
    fill(model, {"Alpha", nullptr, "beta", "alpha"});
    EXPECT_EQ(model.findRowByText("alpha", 0), 3);
    EXPECT_EQ(model.findRowByText("BETA", 0), -1);  // case differs
    EXPECT_EQ(model.findRowByTextNoCase("BETA", 0), 2);
    EXPECT_EQ(model.findRowByTextNoCase("alpha", 0), 0);
    // A null text finds nothing, even though row 1 has a null text.
    EXPECT_EQ(model.findRowByText(nullptr, 0), -1);
    GString scratch;
    const char* held = model.cellText(scratch, 2, 0);
    EXPECT_EQ(model.findRowByText(held, 0), 2);  // the same pointer
}

TEST(CellGridModel, SortWithoutCase) {
    GCellGridModel model(2);
    fill(model, {"pear", "1", "Apple", "2", nullptr, "3", "banana", "4", "apple", "5"});
    model.sortByColumn(0, true);
    // The two apples are equal without case, so either order passes.
    EXPECT_TRUE(column(model, 0) == "- Apple apple banana pear " || column(model, 0) == "- apple Apple banana pear ")
        << column(model, 0);
    model.sortByColumn(0, false);
    EXPECT_EQ(column(model, 0).substr(0, 12), "pear banana ");
    // "pear banana " takes 12 characters and the two apples another 12, so offset 24 is the
    // textless row whichever apple comes first.
    EXPECT_EQ(column(model, 0).substr(24), "- ");

    // A column of empty cells loses no row.
    GCellGridModel empty(1);
    empty.appendRows(nullptr, 4);
    for (u64 r = 0; r < 4; ++r) empty.setCellValue(r, 0, (i32)r);
    empty.sortByColumn(0, true);
    i32 sum = 0;
    // Each row adds its own bit: 1 + 2 + 4 + 8 = 15. Four rows can only reach 15 if none is lost
    // or doubled.
    for (u64 r = 0; r < 4; ++r) sum += 1 << empty.cellValue(r, 0);
    EXPECT_EQ(sum, 15);
}

TEST(CellGridModel, AttachmentsDieWithTheirRows) {
    {
        GCellGridModel model(2);
        model.appendRows(nullptr, 4);
        for (u64 r = 0; r < 4; ++r) model.setAttachment(r, 1, new Counted);
        EXPECT_EQ(Counted::alive, 4);
        model.setAttachment(0, 1, new Counted);  // replaces and deletes the old one
        EXPECT_EQ(Counted::alive, 4);
        model.removeRows(1, 3);
        EXPECT_EQ(Counted::alive, 2);
        // No cell has a text here, yet sorting must neither drop nor delete an attachment.
        model.sortByColumn(0, true);
        EXPECT_EQ(Counted::alive, 2);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// Rows of one heap text, to check the row array's own sort.
class TextRows : public GRowArrayModel {
public:
    // The rows must go here: once the base destructor runs, the deleteRow override can no longer
    // be reached.
    ~TextRows() override { clearRows(); }
    i32 columnCount() override { return 1; }
    const char* cellText(GString&, u64 r, i32) override { return static_cast<const char*>(row(r)); }

protected:
    // The row pointer is the text itself, and a null pointer is a valid row without text.
    void* makeRow(const char* const* texts) override { return copyHeapText(texts ? texts[0] : nullptr); }
    void deleteRow(void* r) override { delete[] static_cast<char*>(r); }
};

TEST(RowArrayModel, SortsByGatheredTextsAndTakesRows) {
    TextRows model;
    const char* texts[] = {"b", "B", nullptr, "a"};
    model.appendRows(texts, 4);
    model.sortByColumn(0, true);
    EXPECT_EQ(column(model, 0), "- B a b ");  // byte order, none first
    model.sortByColumn(0, false);
    EXPECT_EQ(column(model, 0), "b a B - ");
    // These heap texts become rows as they are; the model takes them over, so the test doesn't
    // free them.
    void* made[] = {copyHeapText("m"), copyHeapText("n")};
    model.insertRowPointers(1, made, 2);
    EXPECT_EQ(column(model, 0), "b m n a B - ");
    // An end past the last row is cut to the row count, so only rows 4 and 5 go.
    model.removeRows(4, 99);
    EXPECT_EQ(column(model, 0), "b m n a ");
}

}  // namespace

// Rows over many shelves, removed in pieces (whole shelves among them), cleared and made again, and
// a row too large for a shelf: every text stays its row's.
TEST(CellGridModel, RowsOverManyShelvesKeepTheirTexts) {
    GCellGridModel model(2);
    auto add = [&](u32 from, u32 to) {
        for (u32 i = from; i < to; ++i) {
            std::string a = "row " + std::to_string(i), b = std::string(i % 50, 'x');
            // Both strings die at the end of each pass, so the model has to keep its own copies.
            const char* texts[] = {a.c_str(), b.c_str()};
            model.appendRows(texts, 1);
        }
    };
    // A failed ASSERT leaves only this lambda; the test itself carries on.
    auto expectRows = [&](const std::vector<u32>& want) {
        ASSERT_EQ(want.size(), model.rowCount());
        GString scratch;
        for (u64 r = 0; r < want.size(); ++r) {
            ASSERT_STREQ(("row " + std::to_string(want[r])).c_str(), model.cellText(scratch, r, 0)) << r;
            ASSERT_EQ(std::string(want[r] % 50, 'x'), model.cellText(scratch, r, 1)) << r;
        }
    };
    std::vector<u32> want;
    add(0, 20000);
    for (u32 i = 0; i < 20000; ++i) want.push_back(i);
    model.removeRows(0, 9000);
    // Indices count from the rows left: after the first removal row 5000 is "row 14000", so 14000
    // to 14999 go.
    model.removeRows(5000, 6000);
    want.erase(want.begin(), want.begin() + 9000);
    want.erase(want.begin() + 5000, want.begin() + 6000);
    // Row 0 is now "row 9000", whose second text is already empty (9000 % 50 = 0), so the expected
    // rows don't change.
    model.setCellText(0, 1, std::string(9000 % 50, 'x').c_str());
    add(20000, 30000);
    for (u32 i = 20000; i < 30000; ++i) want.push_back(i);
    expectRows(want);
    const std::string large(40000, 'L');
    const char* big[] = {"row 30000", large.c_str()};
    model.appendRows(big, 1);
    // The temporary scratch lives until the whole comparison ends, so the returned text stays
    // valid.
    EXPECT_EQ(large, model.cellText(*std::make_unique<GString>(), model.rowCount() - 1, 1));
    model.clearRows();
    want.clear();
    add(0, 3000);
    for (u32 i = 0; i < 3000; ++i) want.push_back(i);
    expectRows(want);
}
