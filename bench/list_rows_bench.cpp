// Appending rows to the list-box row model, and listing, sorting and painting a large folder in
// the column list.
#include <cstdio>
#include <string>

#include "bench/bench.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/columns.h"
#include "gui/views/list_rows.h"

RAVO_BENCH(list_rows) {
    double ms = medianMilliseconds([] {
        // Made inside the lambda, so each run starts with an empty model, and its destruction
        // counts in the time as well.
        ListRowModel model;
        char text[32];
        for (int i = 0; i < 100000; ++i) {
            snprintf(text, sizeof text, "Row %d", i);
            ListRow* row = new ListRow(text, (u32)i, 0);
            // Rows go in one at a time, 100 000 calls, so the cost of growing the model step by
            // step shows up.
            model.appendRowRecords(&row, 1);
        }
    });
    benchGoal("append 100 000 rows to the row model (median of 5)", ms, "ms", 100);
}

RAVO_BENCH(columns) {
    std::string folder = benchFolder() + "\\columns";
    CreateDirectoryA(folder.c_str(), nullptr);
    char name[64];
    for (int i = 0; i < 20000; ++i) {
        // 7919 and 20000 share no factor, so each number from 0 to 19999 comes up exactly once but
        // out of order: 0, 7919, 15838, 3757. The files are thus not created in name order.
        snprintf(name, sizeof name, "\\Take %05d.wav", (i * 7919) % 20000);
        HANDLE file = CreateFileA((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // A file that could not be created is passed over here, and the count check after the
        // timing reports it.
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    GParentWindow* frame = new GParentWindow;
    if (!createTopLevelWindow(frame, WS_POPUP | WS_CLIPCHILDREN, 0, "")) {
        benchResult("column list (no display)", -1, "ms");
        return;
    }
    SetWindowPos(frame->hwnd, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    std::string pattern = folder + "\\*";
    GColumns* list = GColumns::create(frame);
    SetWindowPos(list->hwnd, nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    double listing = medianMilliseconds([&] { list->setPattern(pattern.c_str()); });
    // The paint routine itself into the window's DC, a whole page of names.
    double painting = medianMilliseconds([&] {
        HDC dc = GetDC(list->hwnd);
        list->paint(dc, RECT{0, 0, 800, 600}, true);
        // GDI collects drawing calls in a batch. Flushing it has them carried out inside the timed
        // span.
        GdiFlush();
        ReleaseDC(list->hwnd, dc);
    });
    benchGoal("list and sort 20 000 files (median of 5)", listing, "ms", 1000,
              list->count() == 20000 ? nullptr : "wrong count");
    // The fault guards against a fast time for a list that laid out no proper page.
    benchGoal("paint a page of the column list (median of 5)", painting, "ms", 30,
              list->hwnd && list->edges.size() > 3 ? nullptr : "no page");
    DestroyWindow(frame->hwnd);
    // Plain order reaches the same set of names as the scrambled one. The files must go first,
    // since RemoveDirectory fails on a folder that is not empty.
    for (int i = 0; i < 20000; ++i) {
        snprintf(name, sizeof name, "\\Take %05d.wav", i);
        DeleteFileA((folder + name).c_str());
    }
    RemoveDirectoryA(folder.c_str());
}
