#include "shell/fault_path.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/processor_fault.h"
#include "gui/frame/progress_dialog.h"
#include "gui/kernel/timers.h"
#include "gui/kernel/window_procedure.h"

namespace {
// Non-zero on a thread while a toolkit window procedure runs on it.
DWORD g_inProcedure = TLS_OUT_OF_INDEXES;
UINT g_testFault = 0, g_testSystemFault = 0, g_testStackOverflow = 0, g_testJobOverflow = 0, g_testTimerOverflow = 0,
     g_testJobEnd = 0;
TimerRecord g_overflowTimer;
int* volatile g_nowhere = nullptr;
volatile bool g_deeper = true;
// The system's copy, called for real.
void* (*volatile g_systemCopy)(void*, const void*, size_t) = memcpy;
LPTOP_LEVEL_EXCEPTION_FILTER g_runtimeFilter = nullptr;

// On the error output and to a debugger. Its buffer is kept out of the callers' frames, which may
// run on an overflowed stack. Without an exception: a watched thread that ended without its work done.
__attribute__((noinline)) void writeReport(const EXCEPTION_POINTERS* info, const FaultingThread& thread) {
    char report[4096] = "ravo: ";
    if (info) strcat(report, "unhandled ");
    const size_t head = strlen(report);
    describeFault(info, thread, report + head, sizeof report - head);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), report, (DWORD)strlen(report), &written, nullptr);
    OutputDebugStringA(report);
}

LONG WINAPI reportUnhandled(EXCEPTION_POINTERS* info) {
    writeReport(info, faultingThread());
    // On to the runtime's filter and the system's handling: the end of the process (and its crash
    // report where there is one).
    return g_runtimeFilter ? g_runtimeFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// Recurses until the stack overflows.
__attribute__((noinline)) int overflowStack(volatile char* outer) {
    volatile char block[1024];
    block[0] = outer[0];
    return g_deeper ? overflowStack(block) + block[1] : 0;
}

void overflow() {
    volatile char start = 0;
    overflowStack(&start);
}

void overflowInJob(i32 phase, ProgressState*, void*) {
    if (phase == 1) overflow();
}

// Ends the job's thread inside its work, as Wine ends a thread whose overflow it cannot dispatch.
void endInJob(i32 phase, ProgressState*, void*) {
    if (phase == 1) ExitThread(0);
}

void overflowOnTick(TimerRecord*, uintptr_t) { overflow(); }

// A stack overflow on any thread ends the program here, in the first vectored handler that acts on one
// (the contained calls' handler, which may come before it, passes overflows on): an overflow is never a
// library's own, its thread can neither go on nor be jumped out of, and it has no stack left for the
// search of the frames' handlers, nor for more than handing the overflow to the thread prepared for it.
LONG CALLBACK endOnOverflow(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) endOverflow(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A fault that reached a window procedure's guard frame: nothing inside took it.
bool endOnFault(EXCEPTION_POINTERS* info) {
    UnhandledExceptionFilter(info);
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return false;
}

// Inside the guard frame, the test fault included.
LRESULT runProcedure(UINT message, LRESULT (*dispatch)(void*), void* call) {
    void* outer = slotValueKeepingError(g_inProcedure);
    TlsSetValue(g_inProcedure, reinterpret_cast<void*>(1));
    if (g_testFault && message == g_testFault) *g_nowhere = 1;
    if (g_testFault && message == g_testSystemFault) g_systemCopy(g_nowhere, &g_testFault, sizeof g_testFault);
    if (g_testFault && message == g_testStackOverflow) overflow();
    // Off any procedure: on a progress job's thread, and in a toolkit timer's callback.
    if (g_testFault && message == g_testJobOverflow) GProgressDialog::start("", nullptr, overflowInJob, nullptr, 0);
    if (g_testFault && message == g_testTimerOverflow) addTimer(&g_overflowTimer, 1, nullptr, overflowOnTick);
    if (g_testFault && message == g_testJobEnd) GProgressDialog::start("", nullptr, endInJob, nullptr, 0);
    const LRESULT result = dispatch(call);
    TlsSetValue(g_inProcedure, outer);
    return result;
}

// A fault of the program's own ends it at once, before any handler that would swallow it; a system
// library's is left to its handlers and then to the procedure's guard frame. After the contained
// calls' handler, which is first in line, and the overflows' handler.
LONG CALLBACK faultInProcedure(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (isProcessorFault(code) && code != EXCEPTION_STACK_OVERFLOW && slotValueKeepingError(g_inProcedure) &&
        ownFault(info))
        endOnFault(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

// kernel32's switch for faults in callbacks (from Windows 7 SP1; Wine has none).
typedef BOOL(WINAPI* GetPolicy)(DWORD* flags);
typedef BOOL(WINAPI* SetPolicy)(DWORD flags);
const DWORD kCallbackFilterEnabled = 1;

bool askNotToSwallow() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    GetPolicy get = reinterpret_cast<GetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "GetProcessUserModeExceptionPolicy")));
    SetPolicy set = reinterpret_cast<SetPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessUserModeExceptionPolicy")));
    DWORD flags = 0;
    return get && set && get(&flags) && set(flags & ~kCallbackFilterEnabled);
}
}  // namespace

void handOverWindowProcedureFaults() {
    if (g_inProcedure == TLS_OUT_OF_INDEXES) {
        g_inProcedure = TlsAlloc();
        if (g_inProcedure == TLS_OUT_OF_INDEXES) return;
        AddVectoredExceptionHandler(0, faultInProcedure);
    }
    windowProcedureGuard = runProcedure;
    procedureFaultHandler = endOnFault;
}

void installFaultPath() {
    prepareOverflowEnd(writeReport);
    AddVectoredExceptionHandler(1, endOnOverflow);
    g_runtimeFilter = SetUnhandledExceptionFilter(reportUnhandled);
    if (getenv("RAVO_TEST_FAULT")) {
        g_testFault = RegisterWindowMessageA("RavoTestFault");
        g_testSystemFault = RegisterWindowMessageA("RavoTestSystemFault");
        g_testStackOverflow = RegisterWindowMessageA("RavoTestStackOverflow");
        g_testJobOverflow = RegisterWindowMessageA("RavoTestJobStackOverflow");
        g_testTimerOverflow = RegisterWindowMessageA("RavoTestTimerStackOverflow");
        g_testJobEnd = RegisterWindowMessageA("RavoTestJobThreadEnd");
    }
    const bool taken = askNotToSwallow();
    // The procedures' guard also reads the test message.
    if (!taken || g_testFault) handOverWindowProcedureFaults();
}
