#pragma once
// The tests' build of the codec library, whose results, message and target disk room the
// environment forces (DARODEZA_RESULT, DARODEZA_MESSAGE, DARODEZA_DISK_BYTES): copied into a folder
// of its own as "darodeza.dll" and loaded in place of the program's own for the scope's length.
#include "mm/codec_plugin.h"
#include "tests/support/test_plugins.h"
#include "tests/support/test_support.h"

struct SwitchedCodecLibrary {
    SwitchedCodecLibrary() {
        unloadCodecPlugin();
        copyTestPlugin(dir, "darodeza_switches", "darodeza.dll");
        loaded = loadCodecPlugin(dir.path().c_str());
    }
    ~SwitchedCodecLibrary() { unloadCodecPlugin(); }
    SwitchedCodecLibrary(const SwitchedCodecLibrary&) = delete;
    SwitchedCodecLibrary& operator=(const SwitchedCodecLibrary&) = delete;

    TempDir dir;
    bool loaded = false;
};
