#pragma once
// The bench's operator new keeps count of the bytes it holds: a measurement resets the high-water
// mark, runs, and reads the most held above where it started.
#include "core/types.h"

void benchMemoryReset();
// The most bytes held at once since the reset, above what was held at it.
u64 benchMemoryPeak();
