#pragma once
// Processor faults (access violations, illegal instructions, stack overflows, divisions by zero and
// their kin): which exception codes are ones, which faults are known at once to be the program's own,
// a handler frame of the program's own that sees the faults nothing inside it took, the guard frames of
// window procedures and system callbacks, and a report of where a fault happened.
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

struct _EXCEPTION_POINTERS;

bool isProcessorFault(unsigned long code);

// True when the fault is known to be the program's own as soon as it is raised: its instruction lies
// outside the system's modules (the program, a plug-in), or, on x64, no frame between it and the
// program's first frame has a handler. A fault raised inside a system library (a probe such as
// IsBadReadPtr, or a copy through a bad pointer) may be one the library handles itself: only its
// handlers can tell, and a guard frame (runGuarded) outside them sees it when none took it. Not for a
// stack overflow: the judgement needs stack the faulting thread no longer has.
bool ownFault(const _EXCEPTION_POINTERS* info);

// What a guard frame does with a processor fault that reached it: true resumes at the faulting
// instruction (the handler mended its cause), false lets the search go on outside.
typedef bool (*GuardedFault)(_EXCEPTION_POINTERS* info);

// Runs call(argument) inside a handler frame of its own: a processor fault raised inside that no
// handler inside took reaches onFault before any handler outside (vectored handlers come first, as
// always). The frame leaves the thread's handler list on every way out, an exception included.
intptr_t runGuarded(intptr_t (*call)(void* argument), void* argument, GuardedFault onFault);

// The handler of the faults that reach the guard frame of a toolkit window procedure or of a system
// callback; null (the start) runs them without one. Set at start by the program, which ends on such
// a fault, and by the test programs, which record it.
extern GuardedFault procedureFaultHandler;

// The calling thread's value of a TLS slot, its last error left as it was (read in fault handlers and
// procedures, whose code may rely on it); null when the slot was not allocated.
void* slotValueKeepingError(unsigned long slot);

// The calling thread's innermost contained call (a call into a plug-in or a codec whose faults are
// broken off), null outside one; kept by the containment of those calls.
void* innermostContainedCall();
void setInnermostContainedCall(void* call);

// Runs call(argument) as a window procedure or a system callback runs: once procedureFaultHandler is
// set, inside a guard frame (where the system may swallow a fault in its callback, the frame still
// sees it), and always as the program's own code: a contained call around it is hidden for its length,
// so that a fault inside is the program's, not the contained code's (a plug-in that pumps messages
// runs the toolkit's procedures inside its call).
intptr_t runProcedureGuarded(intptr_t (*call)(void* argument), void* argument);

// body() run through runProcedureGuarded: the program's own code that a contained call calls back.
template <class F>
void runAsOwnCode(F&& body) {
    runProcedureGuarded(
        [](void* context) -> intptr_t {
            (*static_cast<F*>(context))();
            return 0;
        },
        &body);
}

// guardedCallback<f>: f run through runProcedureGuarded, with f's signature and calling convention;
// the form in which the program hands a callback to the system (a hook procedure, an enumeration
// callback, a dialog hook).
template <auto callback>
struct GuardedCallback;

#ifdef _WIN64
#define RAVO_CALLBACK
#else
#define RAVO_CALLBACK __attribute__((stdcall))
#endif

template <class R, class... A, R(RAVO_CALLBACK* callback)(A...)>
struct GuardedCallback<callback> {
    struct Call {
        std::tuple<A...> arguments;
        std::conditional_t<std::is_void_v<R>, int, R> result;
    };
    static R RAVO_CALLBACK run(A... arguments) {
        Call call{std::tuple<A...>(arguments...), {}};
        runProcedureGuarded(
            [](void* c) -> intptr_t {
                Call& call = *static_cast<Call*>(c);
                if constexpr (std::is_void_v<R>)
                    std::apply(callback, call.arguments);
                else
                    call.result = std::apply(callback, call.arguments);
                return 0;
            },
            &call);
        if constexpr (!std::is_void_v<R>) return call.result;
    }
};

#undef RAVO_CALLBACK

template <auto callback>
constexpr auto guardedCallback = GuardedCallback<callback>::run;

// The thread a fault was raised on: its id and the bounds of its stack. For a watched thread that ended
// without finishing its work (see WatchedThread), what it was instead, and no stack.
struct FaultingThread {
    unsigned long id;
    uintptr_t stackLow, stackHigh;
    const char* ended = nullptr;
    bool mainThread = false;
};

// The calling thread, as the one a fault was raised on.
FaultingThread faultingThread();

// Writes the report of the exception raised on the thread into text (ended, cut to size): its code
// and name, the thread, the module and offset of the faulting instruction and, on x64, of the frames
// above it, a line each. It may run on another thread than the faulting one, which then waits, and
// asks no lock of the heap nor of the loader: the faulting thread, or another, may hold one. Without
// an exception (info null), the line of a watched thread that ended without finishing its work.
void describeFault(const _EXCEPTION_POINTERS* info, const FaultingThread& thread, char* text, size_t size);

// How a fault's report is written once it is described; info is null for a watched thread that ended.
typedef void (*FaultReport)(const _EXCEPTION_POINTERS* info, const FaultingThread& thread);

// The end of the process on a stack overflow, whose thread has no stack left for a report nor for the
// system's own end of the process. Starts, once, the thread that waits for an overflow to write its
// report(info, thread) and end the process with its code, and waits until that thread runs (a thread
// started later may never run: a thread may hold the loader lock); what the runtime makes for a thread
// on its first use is made before. A later call only replaces report. False when the thread could not
// be started.
//
// The same thread watches the thread of the first call as the main thread, and every WatchedThread.
// On 32-bit Wine an overflow through frames of more than about 2 KB that have no stack probe may leave
// the system's own dispatch no stack: Wine then ends the thread and no handler of the program runs. A
// main thread that ends while the process's end has not begun, or a watched thread that ends inside
// its scope, has vanished so (or was ended from outside): the process ends with the overflow's code
// after report(nullptr, thread) naming it, once. A thread watched by neither that vanishes goes unseen.
// The program's own end (main's return, exit) first has the watches looked at, so that a thread that
// joined a vanished one and then ended the program does not end it well.
bool prepareOverflowEnd(FaultReport report);

// How long an overflowed thread waits for its report before it ends the process itself.
constexpr unsigned long overflowReportWaitMs = 10000;

// Hands the stack overflow raised on the calling thread to the prepared thread and waits for the end,
// asking only a few hundred bytes of the thread's stack. The first overflow is reported. The overflowed
// thread ends the process itself with the fault's code: at once when no thread was prepared or it no
// longer runs (the process's end ended it before a library's detach overflowed), else when the process
// has not ended within overflowReportWaitMs (a report that never returns). Does not return.
[[noreturn]] void endOverflow(const _EXCEPTION_POINTERS* info);

// Watches the calling thread for its scope, for a thread whose end a window or an operation waits for
// without a limit (a progress job's, a device's worker): were it to end inside the scope (its routine
// did not return), nothing would end the wait. Made first in the thread's routine; what names the kind
// of thread in the report and is kept (a literal). Does nothing before prepareOverflowEnd or when its
// places are taken.
class WatchedThread {
public:
    explicit WatchedThread(const char* what);
    ~WatchedThread();
    WatchedThread(const WatchedThread&) = delete;
    WatchedThread& operator=(const WatchedThread&) = delete;

private:
    int place = -1;
};
