// The codec library's outcome for the tests' build: DARODEZA_RESULT forces the entry's result,
// DARODEZA_MESSAGE its message, and DARODEZA_DISK_BYTES makes the target's disk full after that
// many bytes.
#include <windows.h>

#include <cstdlib>

#include "plugins/darodeza/forced_outcome.h"

namespace {
// A variable of the process's environment; false when it is not set.
bool environment(const char* name, char* out, DWORD size) {
    DWORD n = GetEnvironmentVariableA(name, out, size);
    return n > 0 && n < size;
}
}  // namespace

ForcedOutcome forcedOutcome() {
    ForcedOutcome forced;
    char text[32];
    if (environment("DARODEZA_RESULT", text, sizeof text)) forced.result = atoi(text);
    forced.hasText = environment("DARODEZA_MESSAGE", forced.text, sizeof forced.text);
    if (environment("DARODEZA_DISK_BYTES", text, sizeof text)) forced.diskRoom = _strtoui64(text, nullptr, 10);
    return forced;
}
