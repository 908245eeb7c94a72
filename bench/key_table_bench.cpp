// The hot-key table over 2000 bindings: opening the customisation window and sorting by each column
// both ways.
#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "gui/dialogs/key_table_window.h"
#include "gui/layout/layout_builder.h"
#include "gui/menus/action_table.h"
#include "gui/menus/key_bindings.h"
#include "gui/views/table.h"

RAVO_BENCH(key_table) {
    // The vectors get their full size at once and never grow. The registered actions point into
    // titleSlots, and the slots point into the strings, so a reallocation would leave those
    // pointers dangling.
    std::vector<GActionItem> actions(ActionTableSize);
    std::vector<std::string> titles(ActionTableSize);
    std::vector<char*> titleSlots(ActionTableSize);
    for (u32 i = 0; i < ActionTableSize; ++i) {
        // The multiplication mixes up the numbers in the titles, so they do not arrive in sorted
        // order.
        titles[i] = "Action " + std::to_string((i * 7919) % ActionTableSize);
        titleSlots[i] = &titles[i][0];
        actions[i].id = FirstActionId + i;
        actions[i].title = &titleSlots[i];
        registerAction(&actions[i]);
    }
    // The program's own bindings come back at the end.
    RecordArray<GKeyBinding> own;
    // Copied record by record, because the active list is about to be replaced.
    for (u32 i = 0; i < activeKeyBindings().count; ++i) *own.append(1) = activeKeyBindings()[i];
    const u32 keys[] = {'A', 'K', 'Z', VK_F1, VK_F12, VK_DELETE, VK_SPACE, '7'};
    RecordArray<GKeyBinding> bindings;
    // The key and the field after it both follow i % 8, so there are only eight such pairs, each
    // used 250 times, and sorting meets long runs of equal keys.
    for (u32 i = 0; i < 2000; ++i)
        *bindings.append(1) = GKeyBinding{FirstActionId + (i * 37) % ActionTableSize, keys[i % 8], (u8)(i % 8),
                                          (u8)(i % 13 == 0), -1};
    replaceKeyBindings(bindings);

    std::vector<double> open, sort;
    for (int run = 0; run < 3; ++run) {
        double start = benchSeconds();
        GKeyCustomizeDialog dialog(nullptr);
        // If the window cannot be built, the loop ends. With no runs at all, the goals below get
        // -1 and the fault "not built".
        if (!dialog.build()) break;
        dialog.fitToContent();
        open.push_back((benchSeconds() - start) * 1000.0);
        start = benchSeconds();
        for (i32 column = 0; column < 5; ++column)
            for (bool ascending : {true, false}) {
                // The reload is timed with the sort, since the table has to take up the new order.
                dialog.keys->model->sortByColumn(column, ascending);
                dialog.keys->table->reload(0);
            }
        sort.push_back((benchSeconds() - start) * 1000.0);
        DestroyWindow(dialog.hwnd);
    }
    std::sort(open.begin(), open.end());
    std::sort(sort.begin(), sort.end());
    // With three sorted runs the element at size / 2 is the middle one, index 1.
    benchGoal("key table of 2000 bindings opened", open.empty() ? -1 : open[open.size() / 2], "ms", 100,
              open.empty() ? "not built" : nullptr);
    benchGoal("key table sorted by all 5 columns both ways (10 sorts of 100 ms each)",
              sort.empty() ? -1 : sort[sort.size() / 2], "ms", 1000, sort.empty() ? "not built" : nullptr);
    // The program's bindings return while the actions are still registered, so no test binding is
    // active when the actions go. Unregistering must also come before the vector holding them is
    // destroyed.
    replaceKeyBindings(own);
    for (GActionItem& a : actions) unregisterAction(&a);
}
