// Probe cases of the test programs' verdict, each run alone through a filter by check_verdicts.py:
// a run that passes, fails, skips, forges the closing line before a failure or a crash, faults after
// its tests, or waits until it is ended from outside.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

TEST(Probe, FaultsAtTheEnd) { faultAtTheEnd.armed = true; }

// Says that it runs in the file RAVO_PROBE_READY names (a Unix path), then waits to be ended.
TEST(Probe, WaitsToBeEnded) {
    const char* ready = getenv("RAVO_PROBE_READY");
    ASSERT_NE(nullptr, ready);
    std::string path = std::string("Z:") + ready;
    for (char& c : path)
        if (c == '/') c = '\\';
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f) << path;
    fclose(f);
    Sleep(120000);
    ADD_FAILURE() << "the probe was not ended within two minutes";
}
