#pragma once
// The program's unhandled-fault path: a processor fault that no contained plug-in or codec call
// takes is reported (its code, the module and offset of the faulting instruction and the frames
// above it) on the error output and to a debugger, and the program ends through the system's
// unhandled-exception handling with the fault's code. Faults in callbacks reach it too: the system
// is asked not to swallow them, and where it takes no such request the toolkit's window procedures
// hand their faults over themselves.
//
// A stack overflow on any thread (a worker, a job, the main thread in or outside a window procedure, a
// contained call) is taken first, by a vectored handler, and is reported and ends the program from a
// thread of its own, started with the path: the overflowed thread has no stack left for either, nor for
// starting a thread. On 32-bit Wine this holds for frames of at most about 2 KB or frames with a stack
// probe: through larger ones Wine may find no stack for its own dispatch and end the thread without any
// handler. That thread's end ends the program with the overflow's code and a line naming it when it
// was the main thread or a watched one (a progress job's, a device's or a background worker, an
// operation's helper; core/processor_fault.h).
//
// With RAVO_TEST_FAULT set in the environment, the message registered as "RavoTestFault" makes a
// toolkit window procedure fault, "RavoTestSystemFault" makes it call a system library's copy that
// faults, "RavoTestStackOverflow" makes it recurse until its stack overflows, and
// "RavoTestJobStackOverflow" and "RavoTestTimerStackOverflow" start a progress job and a toolkit timer
// whose thread and callback recurse so, "RavoTestJobThreadEnd" a progress job whose thread ends inside
// its work (the tests of this path).

// Installs the path; at the program's start.
void installFaultPath();

// Makes the toolkit's window procedures hand an uncontained fault to the path (installFaultPath
// does, where the system swallows faults in callbacks).
void handOverWindowProcedureFaults();
