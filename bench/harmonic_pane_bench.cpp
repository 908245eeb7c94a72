// 2^20 harmonics (the FFT of about 50 s of sound) in a spectrum pane and a harmonic table: taking
// the records, repainting at several zooms, and paging the table.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/app_settings.h"
#include "app/pane_color_groups.h"
#include "bench/bench.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_page.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_table_model.h"

namespace {
// The least page that the table model can work on: it holds the header and the list itself, and
// its view callbacks do nothing, so the times contain no work of a real page.
struct BenchPage : HarmonicPage {
    SpectrumHeader head;
    HarmonicArray list;
    // Null until the table has been made, further down in the measurement.
    GTable* table = nullptr;
    BenchPage() { initSpectrumHeader(&head); }
    bool hasDocument() override { return true; }
    SpectrumHeader& header() override { return head; }
    HarmonicArray& harmonics() override { return list; }
    GTable* harmonicTable() override { return table; }
    void syncPane() override {}
    void refreshViews() override {}
    void sortByColumn(i32, bool) override {}
};
}  // namespace

RAVO_BENCH(harmonic_pane) {
    const u32 count = 1u << 20;
    const i32 width = 1000, height = 600;
    GParentWindow* frame = new GParentWindow;
    if (!createTopLevelWindow(frame, WS_POPUP, 0, "")) {
        delete frame;
        benchResult("harmonic pane (no display)", -1, "ms");
        return;
    }
    SetWindowPos(frame->hwnd, nullptr, 0, 0, width, height, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    spectrumPaneColors.restoreDefaults();
    BenchPage page;
    HarmonicRecord* r = page.list.append(count);
    for (u32 i = 0; i < count; ++i) {
        r[i].frequency = r[i].baseFrequency = i * (44100.0 / (2.0 * count));
        r[i].amplitude = 100.0 + (i * 2654435761u) % 30000;
        // Phases run from -3.14 to 3.142, about one full turn; i = 1 gives 2.805 - 3.14 = -0.335.
        r[i].phase = ((i * 40503u) % 6283) / 1000.0 - 3.14;
        HarmonicRecord::updateNote(&r[i]);
    }
    SpectPane* pane = new SpectPane(frame);
    pane->build();
    pane->setRect(RECT{0, 300, width, height}, SWP_NOZORDER);
    double take = medianMilliseconds([&] { pane->setRecords(page.list); });
    // A list handed over in another order is sorted.
    for (u32 i = 0; i + 1 < count; i += 2) std::swap(page.list[i], page.list[i + 1]);
    // The count is even, so the swaps moved every record by one place: the list is out of order
    // throughout, yet nearly sorted.
    double takeShuffled = medianMilliseconds([&] { pane->setRecords(page.list); });
    benchGoal("spectrum pane setRecords + refresh, 2^20 sorted harmonics", take, "ms", 300);
    benchGoal("spectrum pane setRecords + refresh, 2^20 harmonics in pairs swapped", takeShuffled, "ms", 300);

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, 300);
    // The DC's first bitmap is kept because it has to go back in before the others can be deleted.
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all{0, 0, width, 300};
    // Both curves shown.
    appSettings.Spectrum.Pane.drawFlags |= PanePhaseShown;
    pane->applyDrawFlags(true);
    double worst = 0;
    // The whole range of 22050 Hz takes about 4 pixels at the first scale and 4.4 million at the
    // last. So a pixel column stands for a great many harmonics at one end, while at the other
    // 1000 pixels show 5 Hz, some 240 harmonics.
    for (double scale : {0.0002, 0.02, 0.2, 2.0, 200.0}) {
        pane->setScale(scale, pane->scaleY);
        GScrollRange h = pane->horizontal, v = pane->vertical;
        // Starts a third of the way along, so that a magnified view draws harmonics from inside
        // the list and not its beginning.
        h.setPosition(h.total / 3);
        pane->setScrollState(h, v);
        // Painting straight into the memory DC leaves out the screen, the update region and the
        // message queue.
        double ms = medianMilliseconds([&] { pane->paint(memory, all, true); });
        char name[96];
        snprintf(name, sizeof name, "spectrum pane repaint, 2^20 harmonics, %g pixels per Hz", scale);
        benchResult(name, ms, "ms");
        worst = std::max(worst, ms);
    }
    benchGoal("spectrum pane repaint, worst zoom", worst, "ms", 30);

    HarmonicTableModel model(&page);
    GTableDesc desc;
    // The model is a local of this function, so the table must not delete it.
    desc.flags |= TableMultiSelect | TableModelNotOwned;
    desc.columnCount = HarmonicColumnCount;
    desc.model = &model;
    GTable* table = new GTable(frame);
    // Set before the table is created, so that harmonicTable() already answers with it when the
    // model is first used.
    page.table = table;
    table->create(desc);
    table->setRect(RECT{0, 0, width, 300}, SWP_NOZORDER);
    table->reload(0);
    HBITMAP tableBitmap = CreateCompatibleBitmap(screen, width, 300);
    SelectObject(memory, tableBitmap);
    u64 row = 0;
    // One run turns twenty pages, and the median is divided by 20 to give the time of a single
    // page.
    double page1 = medianMilliseconds([&] {
        for (int i = 0; i < 20; ++i) {
            // The row counter lives outside the lambda and goes on from run to run. Modulo 2^20
            // the origins are 500000, 1000000, 451424 and so on, so successive pages share no
            // rows.
            row += 500000;
            table->setScrollOrigin(row % count);
            table->paint(memory, all, true);
        }
    }) / 20;
    benchGoal("harmonic table page (scroll + paint), 2^20 rows", page1, "ms", 20);
    // A bitmap cannot be deleted while it is selected into a DC, so the first one goes back before
    // the two are deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteObject(tableBitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // The page and the model are still alive here, as the table may use them until its window is
    // gone.
    DestroyWindow(frame->hwnd);
}
