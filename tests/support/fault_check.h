#pragma once
// The test programs' check for processor faults: the first one raised anywhere is recorded, in window
// procedures and system callbacks too (where the system would swallow it), but not one a system
// library handles itself nor one that a contained plug-in call takes (its handler is first). The test
// during which it was raised fails. A fault of the program's own (ownFault: its instruction outside
// the system's modules, or on x64 no handler in the system frames above it) is recorded by a vectored
// handler, last in the process's line, as it is raised, so also when a handler behind it resumes it,
// in a window procedure or a thread. A fault raised inside a system library is recorded when it
// reaches the guard frame of a toolkit window procedure or of a system callback run through
// guardedCallback with none of the library's handlers taking it; one that no handler takes at all ends
// the program with its crash report. A stack overflow ends the program at once with its report.
#include <string>

// Installs the handler and the listener that fails the test (before the tests run).
void installFaultCheck();

// The report of the first fault recorded since the last take (empty when none); the record is
// cleared.
std::string takeRecordedFault();

// Writes head and text to the error output through the system, not the runtime's streams (a fault's
// report may be written while the process ends, after the runtime let its streams go).
void sayOnErrorOutput(const char* head, const char* text);
