// Text search over a large model, the walk behind every type-ahead and find in the table views.
#include <algorithm>
#include <vector>

#include "bench/bench.h"
#include "gui/views/string_list_model.h"

RAVO_BENCH(table_find) {
    GStringListModel model;
    char text[32];
    // The rows differ only in their number, so a search compares a long common prefix before it
    // can reject a row.
    for (int i = 0; i < 1000000; ++i) {
        snprintf(text, sizeof text, "Item number %d", i);
        model.addItem(text);
    }
    std::vector<double> exact, noCase;
    i64 found = 0;
    for (int run = 0; run < 5; ++run) {
        double start = benchSeconds();
        found += model.findRowByText("Item number 999999", 0);
        exact.push_back((benchSeconds() - start) * 1000.0);
        start = benchSeconds();
        found += model.findRowByTextNoCase("ITEM NUMBER 999999", 0);
        noCase.push_back((benchSeconds() - start) * 1000.0);
    }
    std::sort(exact.begin(), exact.end());
    std::sort(noCase.begin(), noCase.end());
    // The wanted row is the last, index 999999, and it is looked up twice in each of five runs, so
    // the sum has to be 9,999,990.
    const char* fault = found == 5 * 2 * 999999LL ? nullptr : "wrong row";
    // After the sort, index 2 is the middle of the five times.
    benchGoal("findRowByText, 10^6 rows, last row (median of 5)", exact[2], "ms", 100, fault);
    benchGoal("findRowByTextNoCase, 10^6 rows, last row (median of 5)", noCase[2], "ms", 100, fault);
}
