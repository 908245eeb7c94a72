// A program with the program's fault path (installFaultPath, as ravo.exe installs it) whose thread takes
// the given bytes of its stack and then recurses with 1 KB frames until the stack overflows, its id first
// written to the error output ("thread ID"): the main thread ("main BYTES") or a plain CreateThread
// thread ("worker BYTES"); the worker while it holds the process heap's lock ("heap-held BYTES"), while
// another thread holds it for ever ("heap-beside BYTES") or while another thread sleeps inside a
// library's start, under the loader's lock ("loader-beside BYTES"); the worker with a report that never
// returns handed to the path ("stuck-report BYTES"). Or its main thread loads the test library that
// overflows so in its start, under the loader's lock ("library 0"), or the one that overflows in its
// detach at the process's end ("detach 0": the system time in milliseconds cut to 32 bits, "time N",
// is written just before main returns). The path ends it with the overflow's code and report; were the
// worker, which no one watches, to vanish, it would end with 0.
//
// The main thread recurses with 3 KB frames ("main-3k BYTES"), through which 32-bit Wine may end it
// without any handler. The main thread is ended from another thread ("main-terminated 0") or ends
// itself ("main-exit 0"), and a device worker ends itself inside its routine while the main thread
// waits for its work ("worker-exit 0") or joins it as a quit does and then returns ("worker-exit-joined
// 0"): the path ends the probe with the overflow's code and a line naming the thread. A worker that ends
// the process with exit(3) ("worker-exits-process 0") ends it with 3; a worker that returns, then main
// ("quit 0"), with 0, and so does a worker whose watched scope a caught throw leaves before the thread
// ends itself, joined, then main ("scope-thrown 0").
#include <windows.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/processor_fault.h"
#include "mm/device_worker.h"
#include "shell/fault_path.h"

namespace {
size_t g_taken = 0;
volatile bool g_deeper = true;
bool g_holdsHeap = false;
// Set once the worker runs, and once what stands beside it holds its lock.
HANDLE g_running = nullptr, g_go = nullptr;
HANDLE g_never = nullptr;

int overflowStack(volatile char* outer) {
    volatile char block[1024];
    block[0] = outer[0];
    return g_deeper ? overflowStack(block) + block[1] : 0;
}

// Frames without a stack probe (test code is compiled without optimisation: one call a frame).
int overflowLargeFrames(volatile char* outer) {
    volatile char block[3072];
    block[0] = outer[0];
    return g_deeper ? overflowLargeFrames(block) + block[1] : 0;
}

void say(const char* what, unsigned long value) {
    char line[64];
    const int length = snprintf(line, sizeof line, "%s %lu\n", what, value);
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)length, &written, nullptr);
}

// A test library beside the program's folder, in "test_plugins".
HMODULE loadTestLibrary(const char* name) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* folder = length ? strrchr(path, '\\') : nullptr;
    if (!folder) return nullptr;
    snprintf(folder, MAX_PATH - (folder - path), "\\test_plugins\\%s", name);
    return LoadLibraryA(path);
}

DWORD WINAPI takeThenOverflow(void* largeFrames) {
    say("thread", GetCurrentThreadId());
    if (g_running) SetEvent(g_running);
    if (g_go) WaitForSingleObject(g_go, INFINITE);
    if (g_holdsHeap) HeapLock(GetProcessHeap());
    volatile char* taken = static_cast<volatile char*>(alloca(g_taken + 1));
    taken[0] = 0;
    return largeFrames ? overflowLargeFrames(taken) : overflowStack(taken);
}

HANDLE g_main = nullptr;

DWORD WINAPI endMainThread(void*) {
    TerminateThread(g_main, 0);
    return 0;
}

unsigned long __stdcall endOwnThread(void*) {
    say("thread", GetCurrentThreadId());
    ExitThread(0);
}

unsigned long __stdcall exitProcess(void*) { exit(3); }

unsigned long __stdcall returnAtOnce(void*) { return 0; }

// A device worker of the entry, waited for as a device waits for its worker's work (waitDone) or as a
// quit does, for its thread's end (32-bit Wine may kill a process that ends while a thread starts).
int runWorker(unsigned long(__stdcall* entry)(void*), bool joined) {
    DeviceWorker worker;
    if (!worker.start(entry, nullptr, "the probe's worker")) return 2;
    if (joined) worker.join();
    else worker.waitDone();
    return 0;
}

DWORD WINAPI throwOutOfScope(void*) {
    try {
        WatchedThread watch("the probe's worker");
        throw 1;
    } catch (int) {
    }
    ExitThread(0);
}

DWORD WINAPI holdHeap(void*) {
    HeapLock(GetProcessHeap());
    SetEvent(g_go);
    Sleep(INFINITE);
    return 0;
}

// The library's start sets the event named for the process and sleeps for ever.
DWORD WINAPI sleepInLibraryStart(void*) {
    loadTestLibrary("sleeping_library.dll");
    return 0;
}

void neverReport(const EXCEPTION_POINTERS*, const FaultingThread&) { WaitForSingleObject(g_never, INFINITE); }

// The worker, started and running before what stands beside it (if anything) takes its lock.
int overflowWorker(LPTHREAD_START_ROUTINE beside) {
    g_running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, takeThenOverflow, nullptr, 0, nullptr);
    if (!thread || WaitForSingleObject(g_running, INFINITE) != WAIT_OBJECT_0) return 2;
    if (beside && !CreateThread(nullptr, 0, beside, nullptr, 0, nullptr)) return 2;
    WaitForSingleObject(thread, INFINITE);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    installFaultPath();
    g_taken = strtoul(argv[2], nullptr, 10);
    const std::string mode = argv[1];
    if (mode == "library") {
        say("thread", GetCurrentThreadId());
        loadTestLibrary("overflow_library.dll");
        return 0;
    }
    if (mode == "detach") {
        if (!loadTestLibrary("detach_overflow_library.dll")) return 2;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        say("time", DWORD((ULONGLONG(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000));
        return 0;
    }
    if (mode == "main") return (int)takeThenOverflow(nullptr);
    if (mode == "main-3k") return (int)takeThenOverflow(&g_taken);
    if (mode == "main-terminated") {
        say("thread", GetCurrentThreadId());
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        if (!CreateThread(nullptr, 0, endMainThread, nullptr, 0, nullptr)) return 2;
        Sleep(INFINITE);
    }
    if (mode == "main-exit") endOwnThread(nullptr);
    if (mode == "worker-exit") return runWorker(endOwnThread, false);
    if (mode == "worker-exit-joined") return runWorker(endOwnThread, true);
    if (mode == "worker-exits-process") return runWorker(exitProcess, false);
    if (mode == "quit") return runWorker(returnAtOnce, true);
    if (mode == "scope-thrown") {
        const HANDLE thread = CreateThread(nullptr, 0, throwOutOfScope, nullptr, 0, nullptr);
        return thread && WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0 ? 0 : 2;
    }
    if (mode == "worker") return overflowWorker(nullptr);
    if (mode == "heap-held") {
        g_holdsHeap = true;
        return overflowWorker(nullptr);
    }
    if (mode == "heap-beside") {
        g_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        return overflowWorker(holdHeap);
    }
    if (mode == "loader-beside") {
        char name[64];
        snprintf(name, sizeof name, "ravo_library_start_%lu", GetCurrentProcessId());
        g_go = CreateEventA(nullptr, TRUE, FALSE, name);
        return overflowWorker(sleepInLibraryStart);
    }
    if (mode == "stuck-report") {
        g_never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        prepareOverflowEnd(neverReport);
        return overflowWorker(nullptr);
    }
    return 2;
}
