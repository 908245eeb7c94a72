// Tables over very many rows: the work of a table must not depend on its row count.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_cell.h"
#include "gui/views/cell_grid_model.h"
#include "gui/views/table.h"
#include "gui/views/table_type_ahead.h"

namespace {
// 2^33 rows of one text.
class HugeModel : public GTableModel {
public:
    // 8,589,934,592 rows, more than 32 bits can count, so row numbers have to stay 64-bit all the
    // way through the table.
    u64 rowCount() override { return (u64)1 << 33; }
    i32 columnCount() override { return 2; }
    const char* cellText(GString&, u64, i32) override { return "x"; }
    // The rows are not stored anywhere, so the changing methods do nothing and the count stays
    // fixed.
    void clearRows() override {}
    void removeRows(u64, u64) override {}
    u64 appendRows(const char* const*, i32) override { return 0; }
    u64 insertRows(u64, const char* const*, i32) override { return 0; }
};

// Takes a start time from benchSeconds, in seconds, and gives the elapsed time in milliseconds.
double millisecondsSince(double start) { return (benchSeconds() - start) * 1000.0; }
}  // namespace

RAVO_BENCH(table_rows) {
    GParentWindow* frame = new GParentWindow;
    // Once the window exists, destroying it disposes of the frame, so delete is right only on this
    // failure path.
    if (!createTopLevelWindow(frame, WS_POPUP, 0, "")) {
        delete frame;  // no display: the creation failed and the object is ours
        benchResult("table rows (no display)", -1, "ms");
        return;
    }
    GLayoutItem* root = new GLayoutItem(frame);
    frame->setContent(root);
    std::vector<double> create, reload, caret, all, append, appendOnly, fresh;
    // The floor of the appends: about the bytes the rows take (18 each), fresh memory in blocks of
    // 64 KiB written once.
    for (int run = 0; run < 5; ++run) {
        // The division gives 274 whole blocks, 17,956,864 bytes, close enough to 18 MB for a
        // floor.
        std::vector<char*> blocks(18000000 / 65536);
        double start = benchSeconds();
        // The memset belongs to the timed part: fresh memory may get its physical pages only when
        // first written. The blocks are freed after the time is taken.
        for (char*& b : blocks) memset(b = new char[65536], 1, 65536);
        fresh.push_back(millisecondsSince(start));
        for (char* b : blocks) delete[] b;
    }
    for (int run = 0; run < 5; ++run) {
        GTableDesc desc;
        desc.flags |= TableMultiSelect;
        // The table stays hidden, so painting does not enter the timings.
        desc.style &= ~WS_VISIBLE;
        desc.model = new HugeModel;
        double start = benchSeconds();
        GTable* table = createTable(root, frame, desc);
        create.push_back(millisecondsSince(start));
        start = benchSeconds();
        table->reload(0);
        reload.push_back(millisecondsSince(start));
        start = benchSeconds();
        // Moves the caret to row 8,589,934,591, the farthest from the start, where any walk over
        // the rows would cost the most.
        table->setCaretRow(((u64)1 << 33) - 1);
        caret.push_back(millisecondsSince(start));
        start = benchSeconds();
        table->selectAll();
        all.push_back(millisecondsSince(start));

        GTableDesc gridDesc;
        gridDesc.columnCount = 2;
        gridDesc.style &= ~WS_VISIBLE;
        GTable* grid = createTable(root, frame, gridDesc);
        // The description names no model, so the table supplies its own; the cast relies on that
        // one being a GCellGridModel.
        auto* model = static_cast<GCellGridModel*>(grid->model());
        const char* texts[] = {"name", "value"};
        start = benchSeconds();
        // Rows are appended one per call, so the cost of a call counts a million times.
        for (int i = 0; i < 1000000; ++i) model->appendRows(texts, 1);
        appendOnly.push_back(millisecondsSince(start));
        grid->reload(0);
        // The start is not reset after the appends, so this time holds the appends and the reload
        // together, while appendOnly stops before the reload.
        append.push_back(millisecondsSince(start));
        // Both tables go at the end of a run, so the next run does not find the frame filled with
        // earlier children.
        DestroyWindow(grid->hwnd);
        DestroyWindow(table->hwnd);
    }
    DestroyWindow(frame->hwnd);
    // The limits of 5 ms leave no room for work that grows with the rows: at even one nanosecond a
    // row, 2^33 rows would take over eight seconds.
    benchGoal("table create, 2^33 rows (median of 5)", benchMedian(create), "ms", 5);
    benchGoal("table reload, 2^33 rows (median of 5)", benchMedian(reload), "ms", 5);
    benchGoal("table setCaretRow last, 2^33 rows (median of 5)", benchMedian(caret), "ms", 5);
    benchGoal("table selectAll, 2^33 rows (median of 5)", benchMedian(all), "ms", 5);
    benchResult("cell grid 10^6 rows appended, the appends alone (median of 5)", benchMedian(appendOnly), "ms");
    benchResult("18 MB of fresh memory in 64 KiB blocks written once (median of 5)", benchMedian(fresh), "ms");
    benchGoal("cell grid 10^6 rows appended + reload (median of 5)", benchMedian(append), "ms", 200);
}

// One paint of a 40-row table over 2^33 rows near their end, and the typed-text search over
// 100 000 rows with a text no row holds (every row read).
RAVO_BENCH(table_paint) {
    GParentWindow* frame = new GParentWindow;
    if (!createTopLevelWindow(frame, WS_POPUP, 0, "")) {
        delete frame;
        benchResult("table paint (no display)", -1, "ms");
        return;
    }
    GLayoutItem* root = new GLayoutItem(frame);
    frame->setContent(root);
    GTableDesc desc;
    desc.model = new HugeModel;
    desc.columnCount = 2;
    GTable* table = createTable(root, frame, desc);
    // The height is made of the header, 40 rows and 4 spare pixels, all from the table's own
    // measures, so the row count does not depend on the font.
    table->setRect(RECT{0, 0, 400, table->headerHeightPixels() + 40 * table->rowHeightPixels() + 4});
    // The caret is put 100 rows before the end to bring the table there, so the paint works with
    // row numbers beyond 32 bits.
    table->setCaretRow(((u64)1 << 33) - 100);
    RECT client;
    GetClientRect(table->hwnd, &client);
    HDC screen = GetDC(nullptr);
    // Painting goes into a bitmap of the client area's size, which keeps the screen and its
    // clipping out of the measurement.
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::vector<double> paint, search;
    for (int run = 0; run < 5; ++run) {
        double start = benchSeconds();
        table->paint(memory, client, false);
        paint.push_back(millisecondsSince(start));
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    GTableDesc gridDesc;
    gridDesc.columnCount = 2;
    // The search state used below through typeAhead() depends on this flag.
    gridDesc.flags |= TableTypeAhead;
    GTable* grid = createTable(root, frame, gridDesc);
    auto* model = static_cast<GCellGridModel*>(grid->model());
    const char* texts[] = {"Some Row Name", "value"};
    for (int i = 0; i < 100000; ++i) model->appendRows(texts, 1);
    grid->reload(0);
    for (int run = 0; run < 5; ++run) {
        // The typed text is set again before the clock starts, so each run searches for the same
        // single letter.
        stringAssignText(grid->typeAhead()->text, "q");
        double start = benchSeconds();
        grid->typedText(*grid->typeAhead(), "q");
        search.push_back(millisecondsSince(start));
    }
    DestroyWindow(frame->hwnd);
    benchGoal("table paint, 40 rows of 2^33 (median of 5)", benchMedian(paint), "ms", 20);
    benchGoal("typed-text search, 10^5 rows, no match (median of 5)", benchMedian(search), "ms", 100);
}
