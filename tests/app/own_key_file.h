#pragma once
// The program's key bindings kept in a file of the test's own folder while open; once closed, the
// file the program had and no binding.
#include <string>

#include "gui/menus/key_bindings.h"
#include "tests/support/test_support.h"

struct OwnKeyFile {
    void open() {
        savedPath = keyBindingsPath;
        path = dir.file("ravo.keys");
        keyBindingsPath = path.c_str();
    }
    void close() {
        keyBindingsPath = savedPath;
        RecordArray<GKeyBinding> none;
        replaceKeyBindings(none);
    }
    TempDir dir;
    std::string path;
    const char* savedPath = nullptr;
};
