// A program with the program's fault path (installFaultPath, as ravo.exe installs it) whose thread takes
// the given bytes of its stack and then recurses with 1 KB frames until the stack overflows: the main
// thread ("main BYTES") or a plain CreateThread thread ("worker BYTES"), whose id it first writes to the
// error output; or whose main thread loads the test library that overflows so in its start, under the
// loader's lock ("library 0"). The path ends it with the overflow's code and report; were the thread to
// vanish, it would end with 0.
#include <windows.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/fault_path.h"

namespace {
size_t g_taken = 0;
volatile bool g_deeper = true;

int overflowStack(volatile char* outer) {
    volatile char block[1024];
    block[0] = outer[0];
    return g_deeper ? overflowStack(block) + block[1] : 0;
}

void sayThread() {
    char line[64];
    const int length = snprintf(line, sizeof line, "thread %lu\n", GetCurrentThreadId());
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, (DWORD)length, &written, nullptr);
}

// The test library beside the program's folder, in "test_plugins".
void loadOverflowingLibrary() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    char* folder = length ? strrchr(path, '\\') : nullptr;
    if (!folder) return;
    snprintf(folder, MAX_PATH - (folder - path), "\\test_plugins\\overflow_library.dll");
    sayThread();
    LoadLibraryA(path);
}

DWORD WINAPI takeThenOverflow(void*) {
    sayThread();
    volatile char* taken = static_cast<volatile char*>(alloca(g_taken + 1));
    taken[0] = 0;
    return overflowStack(taken);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    installFaultPath();
    g_taken = strtoul(argv[2], nullptr, 10);
    if (strcmp(argv[1], "library") == 0) {
        loadOverflowingLibrary();
        return 0;
    }
    if (strcmp(argv[1], "worker") != 0) return (int)takeThenOverflow(nullptr);
    const HANDLE thread = CreateThread(nullptr, 0, takeThenOverflow, nullptr, 0, nullptr);
    if (!thread) return 2;
    WaitForSingleObject(thread, INFINITE);
    return 0;
}
