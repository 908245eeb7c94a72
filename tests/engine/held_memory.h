#pragma once
// The engine and tools tests' operator new keeps count of the bytes the program holds: a test
// marks where it starts and reads the most held above that since.
#include "core/types.h"

class HeldMemory {
public:
    HeldMemory();
    // The most bytes held at once since the mark, above what was held at it.
    u64 peak() const;

private:
    u64 base;
};
