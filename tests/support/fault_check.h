#pragma once
// The test programs' check for processor faults. A vectored handler, last in the process's line,
// records the first fault raised anywhere: in window procedures and system callbacks too (where the
// system would swallow it), but not one a system library handles itself nor one that a contained
// plug-in call takes (its handler is first). The test during which it was raised fails.
#include <string>

// Installs the handler and the listener that fails the test (before the tests run).
void installFaultCheck();

// The report of the first fault recorded since the last take (empty when none); the record is
// cleared.
std::string takeRecordedFault();
