// Probe cases of the test programs' verdict, each run alone through a filter by check_verdicts.py:
// a run that passes, fails, skips, forges the closing line before a failure or a crash, echoes a
// passing run before a silent end, reports a failure before a skip or before the skip code, faults
// after its tests, overflows its stack in a window procedure, records its first result without making a
// thread, leaves a thread starting at its end (a fresh one, one under the id of a thread ended without
// its detach, or more than the list of started threads holds), or waits until it is ended from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/support/starting_threads.h"
#include "tests/support/test_support.h"
#include "tests/support/wait_limit.h"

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

DWORD WINAPI sayStartedThenWait(void* started) {
    if (started) ReleaseSemaphore(started, 1, nullptr);
    Sleep(INFINITE);
    return 0;
}

DWORD WINAPI returnAtOnce(void*) { return 0; }

// A thread of the routine. Wine refuses one now and then (invalid parameter) just after another was
// ended from outside: it is asked again until the limit.
HANDLE makeThread(LPTHREAD_START_ROUTINE routine, void* argument, DWORD flags, DWORD* id) {
    for (const DWORD begin = GetTickCount();; Sleep(1)) {
        const HANDLE thread = CreateThread(nullptr, 64 * 1024, routine, argument,
                                           flags | STACK_SIZE_PARAM_IS_A_RESERVATION, id);
        if (thread || GetTickCount() - begin >= stuckWaitMs()) return thread;
    }
}

// Threads that ran their attach, ended without their detach; their ids (empty when they could not all
// be made or did not all start).
std::vector<DWORD> killThreadsAfterTheirStart(int count) {
    std::vector<DWORD> ids;
    std::vector<HANDLE> threads;
    const HANDLE started = CreateSemaphoreA(nullptr, 0, count, nullptr);
    for (int i = 0; i < count; ++i) {
        DWORD id = 0;
        const HANDLE thread = makeThread(sayStartedThenWait, started, 0, &id);
        if (!thread) break;
        threads.push_back(thread);
        ids.push_back(id);
    }
    for (size_t i = 0; i < threads.size(); ++i)
        if (WaitForSingleObject(started, stuckWaitMs()) != WAIT_OBJECT_0) {
            ids.clear();
            break;
        }
    for (HANDLE thread : threads) {
        TerminateThread(thread, 0);
        WaitForSingleObject(thread, stuckWaitMs());
        CloseHandle(thread);
    }
    CloseHandle(started);
    if (ids.size() != (size_t)count) ids.clear();
    return ids;
}

// The end's wait keeps this limit: the override is never destroyed.
void shortenTheLimitForTheEnd() { new StuckWaitOverride(3000); }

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

// A thread made suspended and left so: the end's wait for its start reaches the limit.
TEST(Probe, LeavesAThreadStarting) {
    DWORD id = 0;
    ASSERT_NE(nullptr, makeThread(sayStartedThenWait, nullptr, CREATE_SUSPENDED, &id));
    shortenTheLimitForTheEnd();
}

// Threads ended after their start without their detach, then suspended threads made until one is given
// the id of one of them: the end's wait still waits for that one. Wine gives ids again first in, first
// out, once 256 are free: each thread of another id is let run out (32-bit Wine may not survive the end
// of a thread that never ran), so that the ids come round to the ended threads' ones. Says how many
// threads it made, so that a search near the limit shows.
TEST(Probe, LeavesAThreadStartingUnderTheIdOfAKilledOne) {
    const std::vector<DWORD> ids = killThreadsAfterTheirStart(300);
    ASSERT_EQ(300u, ids.size());
    const std::set<DWORD> killed(ids.begin(), ids.end());
    HANDLE reused = nullptr;
    int made = 0;
    const DWORD begin = GetTickCount();
    for (; !reused && GetTickCount() - begin < stuckWaitMs(); ++made) {
        DWORD id = 0;
        const HANDLE thread = makeThread(returnAtOnce, nullptr, CREATE_SUSPENDED, &id);
        ASSERT_NE(nullptr, thread) << "thread " << made << ": error " << GetLastError();
        if (killed.count(id)) {
            reused = thread;
            continue;
        }
        ResumeThread(thread);
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, stuckWaitMs())) << "thread " << made << " did not end";
        CloseHandle(thread);
    }
    printf("the probe made %d threads in %lu ms until one was given the id of a thread ended before\n", made,
           GetTickCount() - begin);
    fflush(stdout);
    ASSERT_NE(nullptr, reused) << "none of " << made << " threads was given the id of a thread ended before";
    shortenTheLimitForTheEnd();
}

// More threads start than the list of started threads holds (then end without their detach): the
// end's wait cannot tell a start any more, and says so.
TEST(Probe, FillsTheListOfStartedThreads) {
    ASSERT_EQ(1100u, killThreadsAfterTheirStart(1100).size());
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
