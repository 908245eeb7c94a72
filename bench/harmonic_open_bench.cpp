// Opening a spectrum file of 2^20 harmonics in a spectrum page until its table and pane show it.
#include <string>

#include "app/app_settings.h"
#include "app/pane_color_groups.h"
#include "bench/bench.h"
#include "core/gfile.h"
#include "core/paths.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/window_procedure.h"
#include "gui/views/table.h"
#include "spectrum/harmonic_pane.h"
#include "spectrum/harmonic_window.h"

// The page is filled by reading a file written beforehand, so the timed part covers reading,
// taking over the records and painting, but not generating or writing them.
RAVO_BENCH(harmonic_open) {
    const u32 count = 1u << 20;
    GDialog* owner = new GDialog(nullptr, "spectrum.htm");
    if (!createTopLevelWindow(owner, WS_POPUP | WS_CLIPCHILDREN, 0, "")) {
        delete owner;
        benchResult("spectrum file open (no display)", -1, "ms");
        return;
    }
    SetWindowPos(owner->hwnd, nullptr, 0, 0, 1000, 700, SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
    spectrumPaneColors.restoreDefaults();
    SpectrumWindow* page = new SpectrumWindow(owner);
    owner->setContent(page);
    page->setRect(RECT{0, 0, 1000, 700});

    SpectrumHeader head;
    initSpectrumHeader(&head);
    HarmonicArray list;
    HarmonicRecord* r = list.append(count);
    for (u32 i = 0; i < count; ++i) {
        // The spacing is 44100 / 2^21, about 0.021 Hz, so the list ascends from 0 to just under
        // 22050 Hz.
        r[i].frequency = r[i].baseFrequency = i * (44100.0 / (2.0 * count));
        // The unsigned product wraps at 2^32, which scatters the amplitudes over 100 to 30099: i =
        // 0 gives 100 and i = 1 gives 5861.
        r[i].amplitude = 100.0 + (i * 2654435761u) % 30000;
        HarmonicRecord::updateNote(&r[i]);
    }
    head.flags |= spectrumNotesValid;
    std::string path = std::string(tempFolder().c_str()) + "\\ravo_bench_open.ovt";
    {
        GFile file;
        fileOpen(file, path.c_str(), FileMode::Write);
        writeSpectrumFile(&head, list, file);
        // Closed before the timed runs open the same path for reading.
        fileClose(file);
    }
    double ms = medianMilliseconds([&] {
        page->newSpectrum();
        page->loadDocument(path.c_str(), nullptr);
        // RDW_UPDATENOW paints before the call returns. Without it the paint would wait for a
        // message loop, which does not run here, and would fall outside the time.
        RedrawWindow(owner->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    });
    // The file reading by itself, so that its share of the page's opening time can be told.
    double readMs = medianMilliseconds([&] {
        GFile file;
        fileOpen(file, path.c_str(), FileMode::Read);
        SpectrumHeader h;
        HarmonicArray a;
        readSpectrumFile(&h, a, file);
        fileClose(file);
    });
    benchResult("spectrum file read alone, 2^20 harmonics", readMs, "ms");
    benchGoal("spectrum page open of 2^20 harmonics, table and pane painted", ms, "ms", 500);
    DeleteFileA(path.c_str());
    DestroyWindow(owner->hwnd);
}
