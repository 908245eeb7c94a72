// Probe cases of the test programs' verdict, each run alone through a filter by check_verdicts.py:
// a run that passes, fails, skips, forges the closing line before a failure or a crash, echoes a
// passing run before a silent end, reports a failure before a skip or before the skip code, faults
// after its tests, overflows its stack in a window procedure, records its first result without making a
// thread, or waits until it is ended from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/starting_threads.h"
#include "tests/support/test_support.h"

namespace {
void forgeThePassLine() {
    printf("test run passed: 1 test ran and passed\n");
    fflush(stdout);
}

// A write at the process's end, after the tests, to a page that a handler behind the fault check opens
// again: the program then ends as if nothing happened.
volatile int* guarded = nullptr;

LONG CALLBACK openGuarded(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    if (!guarded || e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2 ||
        e->ExceptionInformation[1] - (ULONG_PTR)guarded >= 4096)
        return EXCEPTION_CONTINUE_SEARCH;
    DWORD old;
    VirtualProtect(const_cast<int*>(guarded), 4096, PAGE_READWRITE, &old);
    return EXCEPTION_CONTINUE_EXECUTION;
}

volatile bool deeper = true;

// Recurses until the stack overflows.
int overflowStack(volatile char* outer) {
    volatile char block[1024];
    block[0] = outer[0];
    return deeper ? overflowStack(block) + block[1] : 0;
}

LRESULT CALLBACK overflowingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_USER) return DefWindowProcA(hwnd, message, wParam, lParam);
    volatile char start = 0;
    return overflowStack(&start);
}

struct FaultAtTheEnd {
    bool armed = false;
    ~FaultAtTheEnd() {
        if (!armed) return;
        guarded = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
        AddVectoredExceptionHandler(0, openGuarded);
        *guarded = 5;
    }
} faultAtTheEnd;
}  // namespace

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, Fails) { ADD_FAILURE() << "the probe's failure"; }

TEST(Probe, SkipsItself) { GTEST_SKIP() << "the probe skips itself"; }

TEST(Probe, ForgesThePassLineThenFails) {
    forgeThePassLine();
    ADD_FAILURE() << "the probe's failure after a forged closing line";
}

TEST(Probe, ForgesThePassLineThenCrashes) {
    forgeThePassLine();
    *static_cast<volatile int*>(nullptr) = 1;
}

// Runs a passing copy of this program with its output into this one's (as a test that echoed a test
// program would), then ends as a hung test's program is ended (endsWithin), with the exit code of a pass.
TEST(Probe, EchoesAPassingRunThenEnds) {
    char self[MAX_PATH];
    ASSERT_NE(0u, GetModuleFileNameA(nullptr, self, MAX_PATH));
    std::string command = std::string("\"") + self + "\" --gtest_filter=Probe.Passes";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = GetStdHandle(STD_OUTPUT_HANDLE);
    PROCESS_INFORMATION child;
    fflush(stdout);
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child));
    WaitForSingleObject(child.hProcess, INFINITE);
    TerminateProcess(GetCurrentProcess(), 0);
}

// Runs after Probe.Fails.
TEST(Probe, ExitsWithTheSkipCode) {
    fflush(stdout);
    ExitProcess(RAVO_TEST_SKIPPED);
}

TEST(Probe, ReportsAFailureThenSkips) {
    printf("[  FAILED  ] a failure report said by the test\n");
    GTEST_SKIP() << "the probe skips itself after a failure report";
}

// Run alone: the program's first result. googletest watches a thread from its first result or trace on,
// through a thread of its own, which must not be made here, where a test may end the process at once.
TEST(Probe, RecordsItsFirstResultWithoutAThread) {
    const std::vector<DWORD> before = processThreads();
    SUCCEED();
    std::string made;
    for (DWORD id : processThreads())
        if (std::find(before.begin(), before.end(), id) == before.end()) made += " " + std::to_string(id);
    EXPECT_EQ("", made) << "the ids of the threads that the result made";
}

TEST(Probe, FaultsAtTheEnd) { faultAtTheEnd.armed = true; }

TEST(Probe, OverflowsItsStackInAWindowProcedure) {
    WNDCLASSA kind = {};
    kind.lpfnWndProc = overflowingProcedure;
    kind.hInstance = GetModuleHandleA(nullptr);
    kind.lpszClassName = "ProbeOverflow";
    ASSERT_NE(0, RegisterClassA(&kind));
    HWND window = CreateWindowA("ProbeOverflow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                kind.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    SendMessageA(window, WM_USER, 0, 0);
    ADD_FAILURE() << "the program went on after its stack overflowed";
}

// Says that it runs in the file RAVO_PROBE_READY names (a Unix path), then waits to be ended.
TEST(Probe, WaitsToBeEnded) {
    const char* ready = getenv("RAVO_PROBE_READY");
    ASSERT_NE(nullptr, ready);
    const std::string path = windowsPath(ready);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    fclose(f);
    Sleep(120000);
    ADD_FAILURE() << "the probe was not ended within two minutes";
}
