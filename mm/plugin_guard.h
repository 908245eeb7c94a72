#pragma once
// Containment of faults inside plug-in and codec code: a call run through containPluginFaults that
// takes an access violation (or another processor fault) is broken off where it faulted and answers
// false; the program goes on. A fault of the call's own code (ownFault) is broken off as it is raised,
// by a process-wide vectored handler installed on first use, first in line; one raised inside a system
// library is left to the library's handlers (a probe such as IsBadReadPtr takes its own) and broken
// off by the call's guard frame (runGuarded) when none took it. A toolkit window procedure or system
// callback run inside the call (a plug-in that pumps messages) is the program's own code, whose faults
// are not the call's (runProcedureGuarded). A stack overflow is not contained; faults outside contained
// calls pass on untouched.
//
// The body must hold no object with a destructor: a fault skips everything between the fault and
// the contained call.

// Runs call(context); false when it faulted.
bool runPluginContained(void (*call)(void* context), void* context);

template <class F>
bool containPluginFaults(F&& body) {
    return runPluginContained([](void* context) { (*static_cast<F*>(context))(); }, &body);
}
