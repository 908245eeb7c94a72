#pragma once
// The tests' codec driver (tests/plugins/crash_codec.cpp), added to the conversion manager for this
// process; it converts its tag 0x5241 to PCM and PCM to its tag by copying.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <vector>

#include "tests/support/test_plugins.h"

struct TestCodec {
    TestCodec() {
        library = LoadLibraryA(testPluginPath("crash_codec").c_str());
        if (!library) return;
        auto procOf = (void* (*)())(void*)GetProcAddress(library, "codecDriverProc");
        setMode = (void (*)(int))(void*)GetProcAddress(library, "setCodecMode");
        faults = (int (*)())(void*)GetProcAddress(library, "codecFaults");
        if (!procOf || !setMode || !faults) return;
        added = acmDriverAdd(&id, library, (LPARAM)procOf(), 0, ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_LOCAL);
    }
    ~TestCodec() {
        if (setMode) setMode(0);
        for (HACMDRIVER had : opened) acmDriverClose(had, 0);
        if (id) acmDriverRemove(id, 0);
        // The library stays: a codec that faulted is never released by the manager.
    }
    // A driver handle of the codec in the given mode (null on failure).
    void* open(int mode) {
        setMode(mode);
        HACMDRIVER had = nullptr;
        if (acmDriverOpen(&had, id, 0) != MMSYSERR_NOERROR) return nullptr;
        opened.push_back(had);
        return had;
    }
    std::vector<HACMDRIVER> opened;
    HMODULE library = nullptr;
    void (*setMode)(int) = nullptr;
    int (*faults)() = nullptr;  // the faults the codec has made in this process
    HACMDRIVERID id = nullptr;
    MMRESULT added = MMSYSERR_ERROR;
};

// The codec's own tag.
const WORD testCodecTag = 0x5241;
