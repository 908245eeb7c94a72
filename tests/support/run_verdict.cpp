#include "tests/support/run_verdict.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/fault_check.h"

namespace {
// The line said when the process ends; empty until the run passed or was skipped.
struct ClosingLine {
    char text[512] = {};
    ~ClosingLine() {
        if (!text[0]) return;
        // A fault in a destructor that something handled.
        const std::string fault = takeRecordedFault();
        if (!fault.empty()) {
            fprintf(stderr, "test run FAILED: a processor fault was raised at the program's end:\n%s", fault.c_str());
            fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
        printf("%s\n", text);
        fflush(stdout);
    }
};
// Made before every other static object, so destroyed after them.
ClosingLine closing __attribute__((init_priority(101)));

int failed(const char* reason) {
    printf("test run FAILED: %s\n", reason);
    fflush(stdout);
    return 1;
}
}  // namespace

int judgeTestRun(int result) {
    if (GTEST_FLAG_GET(list_tests)) return result;  // a listing runs nothing
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    const int selected = run.test_to_run_count(), skipped = run.skipped_test_count();
    char reason[400];
    if (result != 0 || !run.Passed()) {
        if (!run.failed_test_count()) return failed("a failure outside the tests (a set-up or tear-down of a suite or of the run)");
        snprintf(reason, sizeof reason, "%d of the %d tests that ran failed", run.failed_test_count(), selected);
        return failed(reason);
    }
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool filtered = !filter.empty() && filter != "*";
    if (selected == 0) {
        if (!filtered) {
            snprintf(reason, sizeof reason, "no test ran, and no filter was given (the program has %d tests)",
                     run.total_test_count());
            return failed(reason);
        }
        snprintf(closing.text, sizeof closing.text, "test run skipped: the filter \"%.300s\" selects none of the program's %d tests",
                 filter.c_str(), run.total_test_count());
        return RAVO_TEST_SKIPPED;
    }
    if (skipped == selected) {
        snprintf(closing.text, sizeof closing.text, "test run skipped: each of the %d selected tests skipped itself", selected);
        return RAVO_TEST_SKIPPED;
    }
    const int passed = selected - skipped;
    int n = snprintf(closing.text, sizeof closing.text, "test run passed: %d test%s ran and passed", passed, passed == 1 ? "" : "s");
    if (skipped) snprintf(closing.text + n, sizeof closing.text - n, ", %d skipped", skipped);
    return 0;
}
