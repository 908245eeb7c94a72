#include "core/processor_fault.h"

#include <windows.h>

#include <psapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Nothing here allocates: the heap may be what faulted.
namespace {
const char* faultName(DWORD code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    default: return nullptr;
    }
}

// The module whose image holds the address, or null. Asked of the memory, not of the loader: a report
// may be written while the faulting thread holds the loader's lock (a fault in a library's start).
HMODULE moduleOf(ULONG_PTR address) {
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(reinterpret_cast<void*>(address), &region, sizeof region) || region.Type != MEM_IMAGE)
        return nullptr;
    return static_cast<HMODULE>(region.AllocationBase);
}

// Modules of the system's Windows folder are the system's (the Windows folder itself may be one of
// the user's own on a terminal server).
bool isSystemModule(HMODULE module) {
    wchar_t windows[MAX_PATH], path[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    DWORD got = GetModuleFileNameW(module, path, MAX_PATH);
    return length && length < MAX_PATH && got > length && _wcsnicmp(path, windows, length) == 0 &&
           path[length] == L'\\';
}

// The calling thread's block, read through its self pointer (NtCurrentTeb draws a false bounds
// warning from the compiler).
const NT_TIB* threadBlock() {
    const NT_TIB* tib;
#ifdef _WIN64
    asm("movq %%gs:0x30, %0" : "=r"(tib));
#else
    asm("movl %%fs:0x18, %0" : "=r"(tib));
#endif
    return tib;
}

#ifdef _WIN64
bool onStack(const FaultingThread& thread, ULONG_PTR address, size_t bytes) {
    return address >= thread.stackLow && address + bytes <= thread.stackHigh;
}

// The innermost handler record of the thread's list (the frames of the system's own code that has no
// unwind tables) that lies at or above the stack pointer, or 0. Records below it are the exception
// dispatch's own, pushed after the fault.
ULONG_PTR innermostRecordAbove(const FaultingThread& thread, ULONG_PTR stack) {
    for (const EXCEPTION_REGISTRATION_RECORD* record = threadBlock()->ExceptionList;
         onStack(thread, reinterpret_cast<ULONG_PTR>(record), sizeof *record); record = record->Next) {
        if (reinterpret_cast<ULONG_PTR>(record) >= stack) return reinterpret_cast<ULONG_PTR>(record);
    }
    return 0;
}

// Steps the context of a frame on the thread's stack to its caller; false when the walk ends.
// handler: the frame's exception handler, null when it has none.
bool stepToCaller(const FaultingThread& thread, CONTEXT& context, PEXCEPTION_ROUTINE& handler) {
    handler = nullptr;
    DWORD64 base = 0;
    RUNTIME_FUNCTION* entry = context.Rip ? RtlLookupFunctionEntry(context.Rip, &base, nullptr) : nullptr;
    if (entry) {
        void* data = nullptr;
        DWORD64 frame = 0;
        handler = RtlVirtualUnwind(UNW_FLAG_EHANDLER, base, context.Rip, entry, &context, &data, &frame, nullptr);
    } else {
        // A leaf, or a call through a bad pointer: the return address is on top of the stack.
        if (!onStack(thread, context.Rsp, 8)) return false;
        context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
        context.Rsp += 8;
    }
    return context.Rip && onStack(thread, context.Rsp, 0);
}
#endif

// Writes into a fixed buffer, always ended, with nothing of the runtime: the report may be written
// while another thread holds a lock the runtime's formatting would ask for (the heap's).
struct Writer {
    char* text;
    size_t size, used;
    void add(const char* piece) {
        while (*piece && used + 1 < size) text[used++] = *piece++;
        text[used] = 0;
    }
    // In the base (up to 16), with at least digits digits.
    void number(unsigned long long value, unsigned base, int digits = 1) {
        char reversed[20];
        int n = 0;
        do {
            reversed[n++] = "0123456789abcdef"[value % base];
            value /= base;
        } while ((value || n < digits) && n < 20);
        while (n && used + 1 < size) text[used++] = reversed[--n];
        text[used] = 0;
    }
    // False when the address lies in no module.
    bool place(const char* tag, ULONG_PTR address) {
        HMODULE module = moduleOf(address);
        char path[MAX_PATH] = "?";
        // The file the image was mapped from, as the memory knows it (the loader's lock again).
        if (module && !GetMappedFileNameA(GetCurrentProcess(), module, path, sizeof path)) strcpy(path, "?");
        const char* name = strrchr(path, '\\');
        add("  ");
        add(tag);
        add(" ");
        add(name ? name + 1 : path);
        add("+0x");
        number(address - reinterpret_cast<ULONG_PTR>(module), 16);
        add("\n");
        return module != nullptr;
    }
};
}  // namespace

bool isProcessorFault(unsigned long code) { return faultName(code) != nullptr; }

bool ownFault(const _EXCEPTION_POINTERS* info) {
    const CONTEXT* fault = info->ContextRecord;
#ifdef _WIN64
    const FaultingThread thread = faultingThread();
    const ULONG_PTR record = innermostRecordAbove(thread, fault->Rsp);
    CONTEXT context = *fault;
    for (int depth = 0; depth < 256; ++depth) {
        HMODULE module = moduleOf(context.Rip);
        if (!module || !isSystemModule(module)) return true;
        PEXCEPTION_ROUTINE handler;
        if (!stepToCaller(thread, context, handler)) return true;
        // This frame has a handler, or a handler record lies within it: the system may take the fault.
        if (handler || (record && record < context.Rsp)) return false;
    }
    return true;
#else
    // The frames of system code on x86 can be told only by their handlers, at their turn.
    HMODULE module = moduleOf(fault->Eip);
    return !module || !isSystemModule(module);
#endif
}

GuardedFault procedureFaultHandler = nullptr;

namespace {
EXCEPTION_DISPOSITION decideGuarded(EXCEPTION_RECORD* exception, CONTEXT* context, GuardedFault onFault) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND) ||
        !isProcessorFault(exception->ExceptionCode) || !onFault)
        return ExceptionContinueSearch;
    EXCEPTION_POINTERS info{exception, context};
    const bool resume = onFault(&info) && !(exception->ExceptionFlags & EXCEPTION_NONCONTINUABLE);
    return resume ? ExceptionContinueExecution : ExceptionContinueSearch;
}
}  // namespace

#ifdef _WIN64
// The frame is the call's caller below: its unwind data names the handler, and onFault lies 32 bytes
// above the frame's base (the stack pointer after its prologue).
extern "C" intptr_t guardedCall(intptr_t (*call)(void*), void* argument, GuardedFault onFault);
extern "C" EXCEPTION_DISPOSITION guardedCallHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT* context,
                                                   void*) {
    return decideGuarded(exception, context, *reinterpret_cast<GuardedFault*>(static_cast<char*>(frame) + 32));
}
// The nop keeps the return address out of the epilogue, where the handler would not be called.
asm(R"(
    .text
    .globl guardedCall
    .def guardedCall; .scl 2; .type 32; .endef
    .seh_proc guardedCall
guardedCall:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %r8, 32(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    addq $40, %rsp
    ret
    .seh_handler guardedCallHandler, @except
    .seh_endproc
)");

intptr_t runGuarded(intptr_t (*call)(void*), void* argument, GuardedFault onFault) {
    return guardedCall(call, argument, onFault);
}
#else
namespace {
// A record of the thread's handler list: the system's two fields, then the handler's own.
struct GuardRecord {
    GuardRecord* next;
    void* handler;
    GuardedFault onFault;
};

EXCEPTION_DISPOSITION __cdecl guardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT* context, void*) {
    return decideGuarded(exception, context, static_cast<GuardRecord*>(frame)->onFault);
}

// Takes the record off the list; the i686 unwinder of C++ exceptions leaves the list as it is.
struct Pop {
    GuardRecord* record;
    ~Pop() { asm volatile("movl %0, %%fs:0" : : "r"(record->next) : "memory"); }
};
}  // namespace

intptr_t runGuarded(intptr_t (*call)(void*), void* argument, GuardedFault onFault) {
    GuardRecord record{nullptr, reinterpret_cast<void*>(guardHandler), onFault};
    asm volatile("movl %%fs:0, %0" : "=r"(record.next));
    asm volatile("movl %0, %%fs:0" : : "r"(&record) : "memory");
    Pop pop{&record};
    return call(argument);
}
#endif

namespace {
DWORD containedCallSlot() {
    static const DWORD slot = TlsAlloc();
    return slot;
}

// Hides the thread's contained call for its scope.
struct OwnCode {
    void* const outer = innermostContainedCall();
    OwnCode() {
        if (outer) setInnermostContainedCall(nullptr);
    }
    ~OwnCode() {
        if (outer) setInnermostContainedCall(outer);
    }
};
}  // namespace

void* slotValueKeepingError(unsigned long slot) {
    if (slot == TLS_OUT_OF_INDEXES) return nullptr;
    const DWORD error = GetLastError();
    void* value = TlsGetValue(slot);
    SetLastError(error);
    return value;
}

void* innermostContainedCall() { return slotValueKeepingError(containedCallSlot()); }

void setInnermostContainedCall(void* call) {
    if (containedCallSlot() != TLS_OUT_OF_INDEXES) TlsSetValue(containedCallSlot(), call);
}

intptr_t runProcedureGuarded(intptr_t (*call)(void*), void* argument) {
    OwnCode own;
    return procedureFaultHandler ? runGuarded(call, argument, procedureFaultHandler) : call(argument);
}

namespace {
// The thread of the id and block (its own or another's).
FaultingThread threadOf(DWORD id, const NT_TIB* tib) {
    const ULONG_PTR high = reinterpret_cast<ULONG_PTR>(tib->StackBase);
    // The stack's whole reservation: an overflowed stack's pointer may lie below its limit.
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(reinterpret_cast<void*>(high - 1), &region, sizeof region);
    const ULONG_PTR low = reinterpret_cast<ULONG_PTR>(region.AllocationBase);
    return FaultingThread{id, low ? low : reinterpret_cast<ULONG_PTR>(tib->StackLimit), high};
}
}  // namespace

FaultingThread faultingThread() { return threadOf(GetCurrentThreadId(), threadBlock()); }

void describeFault(const _EXCEPTION_POINTERS* info, const FaultingThread& thread, char* text, size_t size) {
    if (!size) return;
    text[0] = 0;
    Writer out{text, size, 0};
    if (!info) {
        out.add(thread.ended ? thread.ended : "a thread");
        out.add(" (thread ");
        out.number(thread.id, 10);
        out.add(thread.mainThread ? ") ended without the program's end\n" : ") ended without finishing its work\n");
        return;
    }
    const EXCEPTION_RECORD* exception = info->ExceptionRecord;
    const char* name = faultName(exception->ExceptionCode);
    out.add("exception 0x");
    out.number(exception->ExceptionCode, 16, 8);
    out.add(" (");
    out.add(name ? name : "not a processor fault");
    if (exception->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && exception->NumberParameters >= 2) {
        const ULONG_PTR kind = exception->ExceptionInformation[0];
        out.add(kind == 0 ? ", reading 0x" : kind == 8 ? ", executing 0x" : ", writing 0x");
        out.number(exception->ExceptionInformation[1], 16);
    }
    out.add(") in thread ");
    out.number(thread.id, 10);
    out.add("\n");
    const ULONG_PTR at = reinterpret_cast<ULONG_PTR>(exception->ExceptionAddress);
    out.place("at", at);
#ifdef _WIN64
    CONTEXT context = *info->ContextRecord;
    PEXCEPTION_ROUTINE handler;
    // The walk ends at the first frame outside every module (no tables to go on with).
    for (int depth = 0; depth < 40 && stepToCaller(thread, context, handler) && out.place("from", context.Rip);
         ++depth) {
    }
#endif
}

namespace {
// How long the overflowed thread waits for the prepared thread's end.
const DWORD kReportWait = overflowReportWaitMs;
// How long the prepared thread waits after a watched thread's end before it reports it: a process end
// begun on another thread ends the watched threads and this one together.
const DWORD kEndGrace = 200;

// The prepared thread and its event, and what the overflowed thread sets for it. ending is set by the
// program's own end, which goes on once the prepared thread set looked; claimed once a report is under
// way.
struct Overflow {
    FaultReport volatile report;
    HANDLE raised, thread, ending, looked;
    volatile bool ready;
    volatile LONG claimed;
    const _EXCEPTION_POINTERS* volatile info;
    volatile DWORD overflowed;
    const NT_TIB* volatile block;
} g_overflow;

// The watched threads, the main thread first. A watching thread claims a free place, fills it and marks
// it watched; at its scope's end it marks it done; the prepared thread closes a done place's handle and
// frees it. Plain data, without a lock: a thread may vanish at any point.
enum : LONG { kFree, kClaimed, kWatched, kDone };
struct Watch {
    volatile LONG state;
    HANDLE thread;
    DWORD id;
    const char* what;
};
const int kWatches = 256;
Watch g_watches[kWatches];
// Set when a place was watched or done.
HANDLE g_changed;

LONG stateOf(Watch& watch) { return InterlockedCompareExchange(&watch.state, 0, 0); }

bool watchCallingThread(Watch& watch, const char* what) {
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &watch.thread, SYNCHRONIZE,
                         FALSE, 0))
        return false;
    watch.id = GetCurrentThreadId();
    watch.what = what;
    InterlockedExchange(&watch.state, kWatched);
    SetEvent(g_changed);
    return true;
}

[[noreturn]] void endAsVanished(const Watch& watch) {
    // An overflow raised meanwhile ends the process itself after its wait.
    InterlockedExchange(&g_overflow.claimed, 1);
    FaultingThread thread{watch.id, 0, 0};
    thread.ended = watch.what;
    thread.mainThread = &watch == &g_watches[0];
    g_overflow.report(nullptr, thread);
    TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    for (;;) Sleep(INFINITE);
}

// Waits until an overflow is raised, watching the threads meanwhile; ends the process when one of them
// vanished. Once the program's own end has begun, which waits for the answer, a vanished thread is
// reported without the grace: nothing has ended the threads yet.
void watchUntilRaised() {
    bool answered = false;
    for (;;) {
        const bool ending = !answered && WaitForSingleObject(g_overflow.ending, 0) == WAIT_OBJECT_0;
        HANDLE waits[MAXIMUM_WAIT_OBJECTS] = {g_overflow.raised, g_overflow.ending, g_changed};
        // After the answer the end's event stays set: it is no longer waited for.
        if (answered) waits[1] = g_changed;
        DWORD count = answered ? 2 : 3;
        bool more = false;
        for (Watch& watch : g_watches) {
            // The scope's end marks the place before the thread ends: a thread seen ended while its
            // place is still watched vanished.
            const LONG before = stateOf(watch);
            if (before == kDone) {
                CloseHandle(watch.thread);
                InterlockedExchange(&watch.state, kFree);
                continue;
            }
            if (before != kWatched) continue;
            if (WaitForSingleObject(watch.thread, 0) == WAIT_OBJECT_0 && stateOf(watch) == kWatched) {
                // A call to the system that a process's end, had it begun, does not let return; the
                // program's own end cuts it short.
                if (!ending &&
                    WaitForMultipleObjects(answered ? 1 : 2, waits, FALSE, kEndGrace) == WAIT_OBJECT_0)
                    return;
                if (stateOf(watch) == kWatched) endAsVanished(watch);
                continue;
            }
            if (count < MAXIMUM_WAIT_OBJECTS) waits[count++] = watch.thread;
            else more = true;
        }
        if (ending) {
            SetEvent(g_overflow.looked);
            answered = true;
            continue;
        }
        // Past the wait's handles the threads are looked at every little while.
        const DWORD waited = WaitForMultipleObjects(count, waits, FALSE, more ? 100 : INFINITE);
        if (waited == WAIT_OBJECT_0) return;
        if (waited == WAIT_FAILED) Sleep(100);
    }
}

DWORD WINAPI overflowEndMain(void* running) {
    // The runtime's data of this thread, which its first use makes from the heap, is made now: at the
    // overflow another thread may hold the heap's lock for ever.
    errno = 0;
    SetEvent(running);
    watchUntilRaised();
    // The overflow's fields are set before the event.
    const _EXCEPTION_POINTERS* info = g_overflow.info;
    g_overflow.report(info, threadOf(g_overflow.overflowed, g_overflow.block));
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return 0;
}

// At the program's own end (main's return, exit), before anything is ended: a thread that joined a
// vanished one may end the program inside the grace. Has the prepared thread look at the watches and
// goes on once it has; a report under way that never returns ends the process as an overflow's does.
void lookAtWatchesAtEnd() {
    if (WaitForSingleObject(g_overflow.thread, 0) != WAIT_TIMEOUT) return;
    SetEvent(g_overflow.ending);
    const HANDLE waits[] = {g_overflow.looked, g_overflow.thread};
    while (WaitForMultipleObjects(2, waits, FALSE, kReportWait) == WAIT_TIMEOUT) {
        if (!g_overflow.claimed) continue;
        Sleep(kReportWait);
        TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    }
}
}  // namespace

bool prepareOverflowEnd(FaultReport report) {
    g_overflow.report = report;
    if (g_overflow.ready) return true;
    for (HANDLE* event : {&g_overflow.raised, &g_overflow.ending, &g_overflow.looked})
        if (!*event) *event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!g_changed) g_changed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The main thread: the first call's.
    if (g_changed && stateOf(g_watches[0]) == kFree && !watchCallingThread(g_watches[0], "the main thread"))
        return false;
    const HANDLE running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE thread = g_overflow.raised && g_overflow.ending && g_overflow.looked && g_changed && running
                              ? CreateThread(nullptr, 0, overflowEndMain, running, 0, nullptr)
                              : nullptr;
    // Running: past its start-up, which needs the loader lock and, on 32-bit Wine, kills the process
    // when it ends meanwhile.
    const bool runs = thread && WaitForSingleObject(running, INFINITE) == WAIT_OBJECT_0;
    if (running) CloseHandle(running);
    // Kept: the overflow asks whether the thread still runs.
    if (runs) g_overflow.thread = thread;
    else if (thread) CloseHandle(thread);
    g_overflow.ready = runs;
    if (runs) atexit(lookAtWatchesAtEnd);
    return runs;
}

// Runs on the overflowed stack: only calls that each take a few words of it.
void endOverflow(const _EXCEPTION_POINTERS* info) {
    // The prepared thread runs unless the process's end ended it (before a library's detach overflowed);
    // its handle is signalled once it ended, whatever its exit code.
    if (g_overflow.ready && WaitForSingleObject(g_overflow.thread, 0) == WAIT_TIMEOUT) {
        if (InterlockedExchange(&g_overflow.claimed, 1) == 0) {
            g_overflow.overflowed = GetCurrentThreadId();
            g_overflow.block = threadBlock();
            g_overflow.info = info;
            SetEvent(g_overflow.raised);
        }
        Sleep(kReportWait);
    }
    TerminateProcess(GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    for (;;) Sleep(INFINITE);
}

WatchedThread::WatchedThread(const char* what) {
    if (!g_overflow.ready) return;
    for (int i = 1; i < kWatches; ++i) {
        Watch& watch = g_watches[i];
        if (InterlockedCompareExchange(&watch.state, kClaimed, kFree) != kFree) continue;
        if (watchCallingThread(watch, what)) place = i;
        else InterlockedExchange(&watch.state, kFree);
        return;
    }
}

WatchedThread::~WatchedThread() {
    if (place < 0) return;
    InterlockedExchange(&g_watches[place].state, kDone);
    SetEvent(g_changed);
}
