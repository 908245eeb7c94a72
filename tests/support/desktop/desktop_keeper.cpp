// The keeper of a Wine prefix's desktop, started by ./dev after the prefix's server and before the
// first program of a command. The first process of a desktop that needs it starts the desktop's
// explorer and waits for it a few seconds only; past them Wine makes the desktop without a display,
// and no process of that desktop can make a window while it lives. The keeper starts the explorer
// itself and waits for it within the tests' one limit, checks that the desktop belongs to an explorer
// and that the screen has the display's size, says so in one line, and stays, holding the desktop,
// until it is ended.
//
// usage: desktop_keeper.exe [--within MS] [WIDTHxHEIGHT]
// MS lowers the wait (never above the limit); WIDTHxHEIGHT is the display's size. The line starts with
// "desktop ready: " (then the keeper stays) or says why not, with the exit code of the Outcome. A desktop
// whose explorer was up before the keeper's own is said so, with no time from the keeper's explorer.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/wait_limit.h"

namespace {
enum Outcome { Ready = 0, NotStarted = 1, WithoutExplorer = 2, OtherScreen = 3, Late = 4 };

int say(Outcome outcome, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
    return outcome;
}
}  // namespace

int main(int argc, char** argv) {
    DWORD within = StuckWaitDefaultMs;
    int wantWidth = 0, wantHeight = 0;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        char rest = 0;
        if (!strcmp(argv[i], "--within") && i + 1 < argc) {
            const unsigned long ms = strtoul(argv[++i], &end, 10);
            if (*end || !ms) return say(NotStarted, "desktop keeper: --within takes milliseconds, not \"%s\"", argv[i]);
            if (ms < within) within = ms;
        } else if (sscanf(argv[i], "%dx%d%c", &wantWidth, &wantHeight, &rest) != 2 || wantWidth <= 0 || wantHeight <= 0) {
            return say(NotStarted, "desktop keeper: \"%s\" is neither --within MS nor WIDTHxHEIGHT", argv[i]);
        }
    }

    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (!length || length >= sizeof folder) return say(NotStarted, "desktop keeper: no system folder");
    char command[MAX_PATH + 32];
    snprintf(command, sizeof command, "\"%s\\explorer.exe\" /desktop", folder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION explorer = {};
    const DWORD began = GetTickCount();
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &explorer))
        return say(NotStarted, "desktop keeper: %s could not be started (error %lu)", command, GetLastError());
    CloseHandle(explorer.hThread);
    // Ready once it waits for input. One that finds the desktop held by another explorer ends at once.
    const DWORD waited = WaitForInputIdle(explorer.hProcess, within);
    CloseHandle(explorer.hProcess);
    if (waited == WAIT_TIMEOUT)
        return say(Late, "desktop keeper: explorer.exe /desktop was not ready within %lu ms", within);

    DWORD owner = 0;
    if (!GetWindowThreadProcessId(GetDesktopWindow(), &owner))
        return say(WithoutExplorer, "desktop keeper: the desktop was made without explorer, so it has no display "
                                    "(no window can be made on it)");
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (wantWidth && (width != wantWidth || height != wantHeight))
        return say(OtherScreen, "desktop keeper: the desktop's screen is %dx%d, not the display's %dx%d", width,
                   height, wantWidth, wantHeight);
    // A desktop of an explorer started before (a command beside another one's): this keeper's own
    // explorer found it held and ended at once, and its start times nothing.
    if (owner != explorer.dwProcessId)
        say(Ready, "desktop ready: its explorer is process %lu, up before this keeper, its screen %dx%d", owner, width,
            height);
    else
        say(Ready, "desktop ready: its explorer is process %lu, its screen %dx%d, %lu ms after the explorer's start",
            owner, width, height, GetTickCount() - began);
    Sleep(INFINITE);
    return Ready;
}
