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

// A contained call that was broken off inside the program's own code (a window procedure, a timer or
// a window the call runs) skipped that code's scope objects: the program's state (a timer's delivery,
// a procedure's) is broken, and a later wait on it may spin for ever. Unless the call went on, the
// test's failure is said with what, and the program ends at once; the runner fails it without its
// verdict.
void endUnlessTheCallWentOn(bool wentOn, const std::string& what);

// Writes head and text to the error output through the system, not the runtime's streams (a fault's
// report may be written while the process ends, after the runtime let its streams go).
void sayOnErrorOutput(const char* head, const char* text);
