#pragma once
// The real system file dialogs under test: a hook on this thread waits for the dialog to be up,
// puts the name into its name field (or types it key by key) and presses OK or Cancel.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/gui/gui_fixture.h"

struct Ender {
    std::wstring name;  // typed into the name field
    bool ok = true;
    HWND seen = nullptr;
    bool typeHidden = false;
    int clickId = 0;  // a control clicked before the button, found at any depth
    std::wstring clickedText;
    bool byKeys = false;  // the name typed key by key over what the field holds, the button clicked
    // A dialog shown again (a name refused) is answered too: with the next of these names, past
    // them cancelled.
    bool again = false;
    std::vector<std::wstring> later;
    int runs = 0;  // dialogs seen
    std::vector<std::wstring> folders;  // the folder each showed
};
inline Ender* g_ender = nullptr;
inline HHOOK g_hook = nullptr;

// The dialog's initialisation posts a marker; its arrival (the dialog is up) fills the name and
// presses the button.
inline LRESULT CALLBACK watchInit(int code, WPARAM wParam, LPARAM lParam) {
    const CWPRETSTRUCT* call = (const CWPRETSTRUCT*)lParam;
    if (code >= 0 && g_ender && call->message == WM_INITDIALOG) {
        HWND dialog = GetAncestor(call->hwnd, GA_ROOT);
        char cls[32] = {};
        GetClassNameA(dialog, cls, sizeof cls);
        if (!strcmp(cls, "#32770") && (!g_ender->seen || (g_ender->again && dialog != g_ender->seen))) {
            g_ender->seen = dialog;
            ++g_ender->runs;
            PostMessageW(dialog, WM_APP + 77, 0, 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

inline BOOL CALLBACK clickControl(HWND control, LPARAM) {
    if (GetDlgCtrlID(control) != g_ender->clickId) return TRUE;
    wchar_t text[128] = {};
    GetWindowTextW(control, text, 128);
    g_ender->clickedText = text;
    SendMessageW(control, BM_CLICK, 0, 0);
    return FALSE;
}

inline LRESULT CALLBACK endDialog(int code, WPARAM wParam, LPARAM lParam) {
    MSG* msg = (MSG*)lParam;
    if (code >= 0 && wParam == PM_REMOVE && g_ender && msg->message == WM_APP + 77 && msg->hwnd == g_ender->seen) {
        HWND dialog = msg->hwnd;
        wchar_t folder[MAX_PATH] = {};
        SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)folder);
        g_ender->folders.push_back(folder);
        if (g_ender->runs > 1) {
            if ((size_t)g_ender->runs - 2 >= g_ender->later.size()) {
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                return CallNextHookEx(nullptr, code, wParam, lParam);
            }
            g_ender->name = g_ender->later[g_ender->runs - 2];
        }
        HWND combo = GetDlgItem(dialog, cmb1);
        g_ender->typeHidden = combo && !IsWindowVisible(combo);
        // Wine's name field is the combo box cmb13; older templates have the edit line edt1.
        if (g_ender->byKeys) {
            HWND field = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
            // The edit line inside (Wine's field is an extended combo box holding a combo box).
            HWND edit = field;
            for (HWND inner; (inner = GetWindow(edit, GW_CHILD)) != nullptr;) edit = inner;
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, -1);
            PostMessageW(edit, WM_KEYDOWN, VK_DELETE, 0);
            for (wchar_t c : g_ender->name) PostMessageW(edit, WM_CHAR, c, 0);
        } else if (!g_ender->name.empty()) {
            SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, (LPARAM)g_ender->name.c_str());
            SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, (LPARAM)g_ender->name.c_str());
        }
        if (g_ender->clickId) EnumChildWindows(dialog, clickControl, 0);
        if (g_ender->byKeys)
            PostMessageW(GetDlgItem(dialog, g_ender->ok ? IDOK : IDCANCEL), BM_CLICK, 0, 0);
        else
            PostMessageW(dialog, WM_COMMAND, g_ender->ok ? IDOK : IDCANCEL, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The hooks that answer this thread's file dialogs while it lives (in a program's own run).
struct DialogEnder {
    Ender ender;
    HHOOK init;
    DialogEnder() {
        g_ender = &ender;
        init = SetWindowsHookExW(WH_CALLWNDPROCRET, watchInit, nullptr, GetCurrentThreadId());
        g_hook = SetWindowsHookExW(WH_GETMESSAGE, endDialog, nullptr, GetCurrentThreadId());
    }
    ~DialogEnder() {
        UnhookWindowsHookEx(init);
        UnhookWindowsHookEx(g_hook);
        g_ender = nullptr;
    }
    DialogEnder(const DialogEnder&) = delete;
    DialogEnder& operator=(const DialogEnder&) = delete;
};

// The same in an application of the test's own.
struct RealDialog {
    TestApplication app;
    DialogEnder hooks;
    Ender& ender = hooks.ender;
};
