#pragma once
// The system's memory probes (IsBadReadPtr and its kin), each called with every general register the
// call does not take loaded with an address inside the test program's image, as a register a system
// library saves on its stack may hold one: whether the probe's own fault is taken for the program's
// must not depend on what the registers held.
#include <windows.h>

#include <string>
#include <vector>

typedef BOOL(WINAPI* MemoryProbe)(const void* address, UINT_PTR bytes);

struct NamedProbe {
    std::string name;
    MemoryProbe probe;
};

// IsBadReadPtr, IsBadWritePtr and IsBadStringPtrA.
const std::vector<NamedProbe>& memoryProbes();

// probe(address, bytes), called with the registers loaded.
extern "C" BOOL probeWithImageWords(MemoryProbe probe, const void* address, UINT_PTR bytes);
