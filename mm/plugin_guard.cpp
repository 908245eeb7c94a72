#include "mm/plugin_guard.h"

#include <windows.h>

#include <csetjmp>
#include <mutex>

#include "core/processor_fault.h"

namespace {
// One per contained call on the stack; the innermost is the thread's innermostContainedCall.
struct ContainedCall {
    jmp_buf jump;
    ContainedCall* outer;
};

// The runtime's longjmp also unwinds the exception frames registered since the jump point. A stack
// overflow is never broken off: the jump's unwinding needs stack the thread no longer has, and the
// thread would go on without its stack's guard; it ends the program with its report.
bool breakOff(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW) return false;
    ContainedCall* call = static_cast<ContainedCall*>(innermostContainedCall());
    if (!call) return false;
    longjmp(call->jump, 1);
}

// A fault of the contained code's own breaks the call off as it is raised, before a handler that
// reports faults sees it. One raised inside a system library is left to the library's handlers: the
// call's guard frame breaks it off when none took it.
LONG CALLBACK faultHandler(EXCEPTION_POINTERS* info) {
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (isProcessorFault(code) && code != EXCEPTION_STACK_OVERFLOW && innermostContainedCall() && ownFault(info))
        breakOff(info);
    return EXCEPTION_CONTINUE_SEARCH;
}

struct Body {
    void (*call)(void*);
    void* context;
};

intptr_t runBody(void* body) {
    static_cast<Body*>(body)->call(static_cast<Body*>(body)->context);
    return 0;
}

// An exception that leaves the call takes its frame off the thread's list first.
void callRestoring(void (*call)(void*), void* context, ContainedCall* outer) {
    try {
        Body body{call, context};
        runGuarded(runBody, &body, breakOff);
    } catch (...) {
        setInnermostContainedCall(outer);
        throw;
    }
}

void installHandler() {
    static std::once_flag once;
    // First in line: the handlers that report faults never see a contained one.
    std::call_once(once, [] { AddVectoredExceptionHandler(1, faultHandler); });
}
}  // namespace

bool runPluginContained(void (*call)(void* context), void* context) {
    installHandler();
    ContainedCall frame;
    frame.outer = static_cast<ContainedCall*>(innermostContainedCall());
    if (setjmp(frame.jump)) {
        setInnermostContainedCall(frame.outer);
        return false;
    }
    setInnermostContainedCall(&frame);
    callRestoring(call, context, frame.outer);
    setInnermostContainedCall(frame.outer);
    return true;
}
