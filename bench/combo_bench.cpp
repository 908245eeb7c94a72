// A combo over a large model: each key step selects, repaints and paints at once.
#include <algorithm>
#include <vector>

#include "bench/bench.h"
#include "gui/controls/combo.h"
#include "gui/input/input_event.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "gui/layout/layout_builder.h"
#include "gui/views/string_list_model.h"

// Times 200 key steps on a combo over 100000 strings in a shown popup window, and reports their
// median and their slowest. The events go straight to handleKey instead of through the message
// queue, and each step is painted before its clock stops.
RAVO_BENCH(combo_steps) {
    GParentWindow* frame = new GParentWindow;
    if (!createTopLevelWindow(frame, WS_POPUP | WS_CLIPCHILDREN, 0, "")) {
        delete frame;  // no display: the creation failed and the object is ours
        benchResult("combo key and paint steps (no display)", -1, "ms");
        return;
    }
    SetWindowPos(frame->hwnd, HWND_TOP, 50, 50, 300, 60, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    GStringListModel* model = new GStringListModel;
    char text[32];
    for (int i = 0; i < 100000; ++i) {
        snprintf(text, sizeof text, "Choice %d", i);
        model->addItem(text);
    }
    GLayoutBuilder builder(frame);
    GCombo* combo = GCombo::create(builder, model, 0, 20);
    MoveWindow(combo->hwnd, 10, 10, 200, 24, TRUE);
    UpdateWindow(combo->hwnd);
    GInputEvent down;
    keyModifierState(WM_KEYDOWN, VK_DOWN, 0, &down);
    down.target = combo;
    GInputEvent end = down;
    end.key = VK_END;
    std::vector<double> steps;
    for (int i = 0; i < 200; ++i) {
        double start = benchSeconds();
        // Steps 0 to 99 send Down, step 100 sends End once, and the last 99 send Down from where
        // End left the combo.
        combo->handleKey(i == 100 ? &end : &down);
        UpdateWindow(combo->hwnd);
        // GDI may batch drawing calls; without the flush their cost could fall into a later step.
        GdiFlush();
        steps.push_back((benchSeconds() - start) * 1000.0);
    }
    std::sort(steps.begin(), steps.end());
    // With 200 sorted values, index 100 is the upper of the two middle ones.
    benchGoal("combo of 100000 items, key and paint per step (median of 200)", steps[100], "ms", 5);
    benchResult("combo of 100000 items, key and paint per step (slowest of 200)", steps.back(), "ms");
    DestroyWindow(frame->hwnd);
}
