#include "tests/support/fault_check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/processor_fault.h"
#include "tests/support/starting_threads.h"

namespace {
// The first fault since the last take: the first faulting thread claims it, writes its report and
// marks it ready.
struct FaultRecord {
    volatile LONG faults;
    volatile LONG ready;
    char report[4096];
};
FaultRecord g_record;

// Only the first fault is described: one raised while it is (a nested fault) is counted.
void record(EXCEPTION_POINTERS* info) {
    if (InterlockedIncrement(&g_record.faults) != 1) return;
    describeFault(info, faultingThread(), g_record.report, sizeof g_record.report);
    // Said at once, beside the test's own output; the test fails when it ends.
    sayOnErrorOutput("processor fault: ", g_record.report);
    InterlockedExchange(&g_record.ready, 1);
}

// Said by the thread prepared to end the program on a stack overflow.
void sayOverflow(const EXCEPTION_POINTERS* info, const FaultingThread& thread) {
    char report[4096];
    describeFault(info, thread, report, sizeof report);
    sayOnErrorOutput("processor fault: ", report);
}

// A fault of the program's own, known as it is raised (before a handler behind this one resumes it or
// the system swallows it in a callback). A stack overflow is no library's own, and its thread can
// neither go on nor describe it: the program ends with its report.
LONG CALLBACK recordFault(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_STACK_OVERFLOW) endOverflow(info);
    if (isProcessorFault(code) && ownFault(info)) record(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A fault that reached a window procedure's guard frame untaken: a system library's that it did not
// handle (the program's own were recorded as they were raised).
bool recordUntaken(EXCEPTION_POINTERS* info) {
    if (!ownFault(info)) record(info);
    return false;
}

class FaultListener : public testing::EmptyTestEventListener {
    // Called before the printer's own end of the test, so the failure counts in it.
    void OnTestEnd(const testing::TestInfo&) override {
        std::string fault = takeRecordedFault();
        if (!fault.empty()) ADD_FAILURE() << "a processor fault was raised during the test:\n" << fault;
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        std::string fault = takeRecordedFault();
        if (fault.empty()) return;
        fprintf(stderr, "a processor fault was raised outside the tests:\n%s", fault.c_str());
        fflush(stderr);
        // A thread a test started may still be starting (tests/support/starting_threads.h).
        if (const char* reason = waitForStartingThreads()) fprintf(stderr, "%s\n", reason);
        fflush(stderr);
        ExitProcess(3);
    }
};
}  // namespace

void sayOnErrorOutput(const char* head, const char* text) {
    const HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written;
    WriteFile(out, head, (DWORD)strlen(head), &written, nullptr);
    WriteFile(out, text, (DWORD)strlen(text), &written, nullptr);
}

void installFaultCheck() {
    prepareOverflowEnd(sayOverflow);
    AddVectoredExceptionHandler(0, recordFault);
    procedureFaultHandler = recordUntaken;
    testing::UnitTest::GetInstance()->listeners().Append(new FaultListener);
}

void endUnlessTheCallWentOn(bool wentOn, const std::string& what) {
    if (wentOn) return;
    ADD_FAILURE() << what << ": the call was broken off inside the program's own code";
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    fprintf(stderr, "%s.%s: the program's state is broken; the program ends here\n",
            test ? test->test_suite_name() : "?", test ? test->name() : "?");
    fflush(stdout);
    fflush(stderr);
    if (const char* reason = waitForStartingThreads()) fprintf(stderr, "%s\n", reason);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
}

std::string takeRecordedFault() {
    const LONG faults = g_record.faults;
    if (!faults) return std::string();
    // The faulting thread may still be writing the report.
    for (int i = 0; i < 1000 && !g_record.ready; ++i) Sleep(1);
    std::string report = g_record.report;
    if (faults > 1) report += "  (and " + std::to_string(faults - 1) + " more)\n";
    InterlockedExchange(&g_record.ready, 0);
    InterlockedExchange(&g_record.faults, 0);
    return report;
}
