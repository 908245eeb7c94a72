#include "tests/support/run_verdict.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/fault_check.h"
#include "tests/support/starting_threads.h"
#include "tests/support/test_support.h"

namespace {
// The runner's verdict file (empty when the program runs alone): the exit code and the closing line.
char verdictFile[MAX_PATH];

void writeVerdict(int code, const char* line) {
    if (!verdictFile[0]) return;
    char text[600];
    const int n = snprintf(text, sizeof text, "%d\n%s\n", code, line);
    HANDLE f = CreateFileA(verdictFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(f, text, (DWORD)n, &written, nullptr);
    CloseHandle(f);
}

// The line said when the process ends; empty until the run passed or was skipped.
struct ClosingLine {
    char text[512] = {};
    int code = 0;
    // Takes the verdict file's name before any test runs.
    ClosingLine() {
        const char* name = getenv("RAVO_TEST_VERDICT");
        if (name && *name) snprintf(verdictFile, sizeof verdictFile, "%s", windowsPath(name).c_str());
        _putenv("RAVO_TEST_VERDICT=");
        SetEnvironmentVariableA("RAVO_TEST_VERDICT", nullptr);
    }
    ~ClosingLine() {
        // Every end of the program comes here but a test's own and a fault's: a thread a test started
        // may still be starting (tests/support/starting_threads.h).
        if (const char* reason = waitForStartingThreads()) {
            // Said after a failure said before too: the run's last line is this one.
            failTestRun(reason);
            TerminateProcess(GetCurrentProcess(), 1);
        }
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
        writeVerdict(code, text);
    }
};
// Made before every other static object, so destroyed after them.
ClosingLine closing __attribute__((init_priority(101)));

// The failed tests' names, comma-separated, cut near limit with the count of those left out: the run's
// last line names them where only its start and end are shown.
std::string failedTestNames(const testing::UnitTest& run, size_t limit) {
    std::string names;
    int left = 0;
    for (int i = 0; i < run.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *run.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const testing::TestInfo& test = *suite.GetTestInfo(j);
            if (!test.should_run() || !test.result()->Failed()) continue;
            const std::string name = std::string(suite.name()) + "." + test.name();
            if (names.size() + name.size() > limit) ++left;
            else names += (names.empty() ? "" : ", ") + name;
        }
    }
    if (left) names += " and " + std::to_string(left) + " more";
    return names;
}

int skippedRun() {
    closing.code = RAVO_TEST_SKIPPED;
    return RAVO_TEST_SKIPPED;
}
}  // namespace

int failTestRun(const char* reason) {
    char line[500];
    snprintf(line, sizeof line, "test run FAILED: %s", reason);
    printf("%s\n", line);
    fflush(stdout);
    writeVerdict(1, line);
    return 1;
}

int judgeTestRun(int result) {
    if (GTEST_FLAG_GET(list_tests)) return result;  // a listing runs nothing
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    const int selected = run.test_to_run_count(), skipped = run.skipped_test_count();
    char reason[400];
    if (result != 0 || !run.Passed()) {
        if (!run.failed_test_count())
            return failTestRun("a failure outside the tests (a set-up or tear-down of a suite or of the run)");
        snprintf(reason, sizeof reason, "%d of the %d tests that ran failed: %s", run.failed_test_count(), selected,
                 failedTestNames(run, 300).c_str());
        return failTestRun(reason);
    }
    const std::string filter = GTEST_FLAG_GET(filter);
    const bool filtered = !filter.empty() && filter != "*";
    if (selected == 0) {
        if (!filtered) {
            snprintf(reason, sizeof reason, "no test ran, and no filter was given (the program has %d tests)",
                     run.total_test_count());
            return failTestRun(reason);
        }
        snprintf(closing.text, sizeof closing.text, "test run skipped: the filter \"%.300s\" selects none of the program's %d tests",
                 filter.c_str(), run.total_test_count());
        return skippedRun();
    }
    if (skipped == selected) {
        snprintf(closing.text, sizeof closing.text, "test run skipped: each of the %d selected tests skipped itself", selected);
        return skippedRun();
    }
    const int passed = selected - skipped;
    int n = snprintf(closing.text, sizeof closing.text, "test run passed: %d test%s ran and passed", passed, passed == 1 ? "" : "s");
    if (skipped) snprintf(closing.text + n, sizeof closing.text - n, ", %d skipped", skipped);
    return 0;
}
