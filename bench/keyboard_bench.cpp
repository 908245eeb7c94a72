// The piano keyboard: 16 octaves painted whole, with a marked and a hover key.
#include "bench/bench.h"
#include "gui/frame/board_window.h"
#include "gui/kernel/dialog.h"
#include "gui/kernel/window_procedure.h"

RAVO_BENCH(keyboard) {
    GDialog* dialog = new GDialog(nullptr, nullptr);
    if (!createTopLevelWindow(dialog, WS_POPUP | WS_CLIPCHILDREN, 0, "")) {
        benchResult("16-octave keyboard painted (no display)", -1, "ms");
        delete dialog;
        return;
    }
    // Wide enough for all octaves at once, so that none is clipped away and left unpainted.
    const i32 width = MaxOctaves * OctaveWidth + 8;
    SetWindowPos(dialog->hwnd, HWND_TOP, 0, 0, width, 140, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    GBoardWindow* board = new GBoardWindow(dialog);
    board->build(9, 4, MaxOctaves);
    i32 w, h;
    board->getPreferredSize(&w, &h);
    MoveWindow(board->hwnd, 0, 0, width, h, TRUE);
    // No mouse moves during the run, so the hover key is set by hand and takes part in the
    // repaints.
    board->hoverAt(OctaveWidth * 6 + 20, 50);
    // Paints left over from showing and moving the windows are done now, so that they do not count
    // in the first run.
    benchPumpMessages();
    std::vector<double> runs;
    for (int run = 0; run < 21; ++run) {
        const double start = benchSeconds();
        // Invalidates the whole board and paints it before returning, which keeps the painting
        // inside the timed span.
        RedrawWindow(board->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        runs.push_back((benchSeconds() - start) * 1000.0);
    }
    benchGoal("16-octave keyboard painted whole (median of 21)", benchMedian(runs), "ms", 5);
    // Changing the style word sends no WM_SHOWWINDOW, so the window is destroyed as one already
    // marked hidden.
    SetWindowLongA(dialog->hwnd, GWL_STYLE, GetWindowLongA(dialog->hwnd, GWL_STYLE) & ~WS_VISIBLE);
    DestroyWindow(dialog->hwnd);
    delete dialog;
}
