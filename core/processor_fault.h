#pragma once
// Processor faults (access violations, illegal instructions, stack overflows, divisions by zero and
// their kin): which exception codes are ones, which faults are known at once to be the program's own,
// a handler frame of the program's own that sees the faults nothing inside it took, and a report of
// where one happened.
#include <cstddef>
#include <cstdint>

struct _EXCEPTION_POINTERS;

bool isProcessorFault(unsigned long code);

// True when the fault is known to be the program's own as soon as it is raised: its instruction lies
// outside the system's modules (the program, a plug-in), or, on x64, no frame between it and the
// program's first frame has a handler. A fault raised inside a system library (a probe such as
// IsBadReadPtr, or a copy through a bad pointer) may be one the library handles itself: only its
// handlers can tell, and a guard frame (runGuarded) outside them sees it when none took it.
bool ownFault(const _EXCEPTION_POINTERS* info);

// What a guard frame does with a processor fault that reached it: true resumes at the faulting
// instruction (the handler mended its cause), false lets the search go on outside.
typedef bool (*GuardedFault)(_EXCEPTION_POINTERS* info);

// Runs call(argument) inside a handler frame of its own: a processor fault raised inside that no
// handler inside took reaches onFault before any handler outside (vectored handlers come first, as
// always). The frame leaves the thread's handler list on every way out, an exception included.
intptr_t runGuarded(intptr_t (*call)(void* argument), void* argument, GuardedFault onFault);

// The handler of the faults that reach a toolkit window procedure's guard frame; null (the start)
// runs the procedures without one. Set at start by the program, which ends on such a fault, and by
// the test programs, which record it.
extern GuardedFault procedureFaultHandler;

// Writes the report of the exception into text (ended, cut to size): its code and name, the thread,
// the module and offset of the faulting instruction and, on x64, of the frames above it, a line each.
void describeFault(const _EXCEPTION_POINTERS* info, char* text, size_t size);
