// A library whose start (its DllMain, run under the loader's lock) sets the event named
// "ravo_library_start_" and the process's id, and then sleeps for ever: the loader's lock stays held.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char name[40] = "ravo_library_start_";
    char digits[12];
    int n = 0;
    for (DWORD id = GetCurrentProcessId(); n == 0 || id; id /= 10) digits[n++] = (char)('0' + id % 10);
    char* end = name + lstrlenA(name);
    while (n) *end++ = digits[--n];
    *end = 0;
    if (HANDLE started = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) SetEvent(started);
    Sleep(INFINITE);
    return TRUE;
}
