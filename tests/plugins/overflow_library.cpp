// A library whose start (its DllMain, run under the loader's lock) recurses until its thread's stack
// overflows; built with ON_DETACH, its detach does (at the process's end, after the process's other
// threads were ended).
#include <windows.h>

namespace {
volatile bool g_deeper = true;

// One call a frame of about 1 KB, whatever the optimiser does (the build checks the frame's size): 32-bit
// Wine cannot hand an overflow through frames of about 2.3 KB and more without a stack probe to the
// program, and -O2 would fold three calls into one frame of 3 KB.
__attribute__((noinline, noclone)) int overflowStack(volatile char* outer) {
    volatile char block[1024];
    block[0] = outer[0];
    return g_deeper ? overflowStack(block) + block[1] : 0;
}
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
#ifdef ON_DETACH
    const DWORD overflowing = DLL_PROCESS_DETACH;
#else
    const DWORD overflowing = DLL_PROCESS_ATTACH;
#endif
    volatile char start = 0;
    return reason == overflowing ? overflowStack(&start) != 0 : TRUE;
}
