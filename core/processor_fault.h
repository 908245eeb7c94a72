#pragma once
// Processor faults (access violations, illegal instructions, stack overflows, divisions by zero and
// their kin): which exception codes are ones, whether a system library takes one itself, and a report
// of where one happened.
#include <cstddef>

struct _EXCEPTION_POINTERS;

bool isProcessorFault(unsigned long code);

// True when a system library handles the fault itself: a handler of a system module stands on the
// stack between the faulting instruction and the first frame of the program's own code (a probe
// such as IsBadReadPtr). A fault in own code, or in system code called from it without such a
// handler, is not.
bool handledBySystem(const _EXCEPTION_POINTERS* info);

// Writes the report of the exception into text (ended, cut to size): its code and name, the thread,
// the module and offset of the faulting instruction and, on x64, of the frames above it, a line each.
void describeFault(const _EXCEPTION_POINTERS* info, char* text, size_t size);
