#include "shell/start_failure.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/processor_fault.h"
#include "gui/kernel/application.h"

namespace {
std::string environmentValue(const char* name) {
    char value[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n && n < sizeof value ? std::string(value, n) : std::string();
}

// The display's screen, where a box of the start must stand; empty when none is given.
RECT g_screen = {};

// Moves a box that has just placed itself (its WM_INITDIALOG) inside the screen, centred, unless it is
// inside already; only C calls, nothing can throw.
LRESULT CALLBACK keepBoxOnScreen(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    RECT box;
    if (code == HC_ACTION && sent && sent->message == WM_INITDIALOG && GetWindowRect(sent->hwnd, &box) &&
        (box.left < g_screen.left || box.top < g_screen.top || box.right > g_screen.right ||
         box.bottom > g_screen.bottom)) {
        const LONG width = box.right - box.left, height = box.bottom - box.top;
        const LONG spareX = g_screen.right - g_screen.left - width, spareY = g_screen.bottom - g_screen.top - height;
        SetWindowPos(sent->hwnd, nullptr, g_screen.left + (spareX > 0 ? spareX / 2 : 0),
                     g_screen.top + (spareY > 0 ? spareY / 2 : 0), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// For its scope, keeps the windows this thread shows on the display's screen, where one is given.
class BoxOnScreen {
public:
    BoxOnScreen() {
        int width = 0, height = 0;
        char rest = 0;
        const std::string screen = environmentValue("RAVO_DISPLAY_SCREEN");
        if (sscanf(screen.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0) return;
        g_screen = {0, 0, width, height};
        hook = SetWindowsHookExA(WH_CALLWNDPROCRET, guardedCallback<keepBoxOnScreen>, nullptr, GetCurrentThreadId());
    }
    ~BoxOnScreen() {
        if (hook) UnhookWindowsHookEx(hook);
    }
    BoxOnScreen(const BoxOnScreen&) = delete;
    BoxOnScreen& operator=(const BoxOnScreen&) = delete;

private:
    HHOOK hook = nullptr;
};

// The text as lines of the standard error, each blank line dropped.
void writeLines(const char* text) {
    std::string out = "ravo: ";
    bool lineEnded = false;
    for (const char* c = text; *c; ++c) {
        if (*c == '\r') continue;
        if (*c == '\n') {
            lineEnded = true;
            continue;
        }
        if (lineEnded) out += '\n';
        lineEnded = false;
        out += *c;
    }
    out += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), out.data(), (DWORD)out.size(), &written, nullptr);
}
}  // namespace

void reportStartFailure(const char* text) {
    const std::string hidden = environmentValue("RAVO_HIDDEN_DISPLAY");
    if (!hidden.empty() && hidden != "0") {
        writeLines(text);
        return;
    }
    BoxOnScreen onScreen;
    MessageBoxErrorHandler(2).report(text, 0);
}

void writeEndNote(int code) {
    const std::string path = environmentValue("RAVO_END_NOTE");
    if (path.empty()) return;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    char line[16];
    const int n = snprintf(line, sizeof line, "%d\n", code);
    DWORD written = 0;
    WriteFile(h, line, (DWORD)n, &written, nullptr);
    CloseHandle(h);
}
