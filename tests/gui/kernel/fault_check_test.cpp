// The test programs' fault check: a fault in a window procedure, in a thread, and inside a system
// library that does not handle it (in a window procedure, or in a hook procedure the system would
// swallow it in) is recorded once with its place, every run; one a system library handles itself is
// not, whatever the registers held when it was called.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/processor_fault.h"
#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/fault_check.h"
#include "tests/support/faulting_page.h"
#include "tests/support/memory_probe.h"

namespace {
// The system's copy, called for real (not expanded inline).
void* (*volatile systemCopy)(void*, const void*, size_t) = memcpy;
// A named object, because the system copy needs an address to read from.
const int five = 5;

const u32 kOwnWrite = WM_USER, kSystemCopy = WM_USER + 1, kProbe = WM_USER + 2;

// A window whose procedure faults on request. The two writing messages set the result to 1 after
// the write, so an answer of 1 from SendMessage shows that execution went on past the faulting
// instruction.
class FaultingFrame : public GParentWindow {
public:
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message == kOwnWrite) {
            *target = five;
            *result = 1;
            return true;
        }
        if (message == kSystemCopy) {
            systemCopy(const_cast<int*>(target), &five, sizeof five);
            *result = 1;
            return true;
        }
        // wParam is the index into memoryProbes() and lParam the address to probe; the probe's own
        // answer becomes the message result.
        if (message == kProbe) {
            *result = probeWithImageWords(memoryProbes()[wParam].probe, reinterpret_cast<void*>(lParam), 4);
            return true;
        }
        return GParentWindow::handleMessage(message, wParam, lParam, result);
    }
    // Has to be set before either writing message is sent. Volatile keeps the compiler from
    // dropping the write that is meant to fault.
    volatile int* target = nullptr;
};

DWORD WINAPI writeFromThread(void* target) {
    *static_cast<volatile int*>(target) = five;
    return 0;
}

// Carries the arguments in and the answer out, since a thread routine takes a single pointer. It
// can live on the caller's stack because runThread waits for the thread to end.
struct ProbeCall {
    MemoryProbe probe;
    const void* address;
    BOOL result;
};

DWORD WINAPI probeFromThread(void* call) {
    ProbeCall& c = *static_cast<ProbeCall*>(call);
    c.result = probeWithImageWords(c.probe, c.address, 4);
    return 0;
}

// Where the hook procedure copies to on each creation of a window; null for none.
volatile int* g_hookTarget = nullptr;

LRESULT CALLBACK copyOnCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && g_hookTarget) systemCopy(const_cast<int*>(g_hookTarget), &five, sizeof five);
    // The next hook's answer is passed on; a nonzero one would make the system refuse the window.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Returns after the thread has ended, so what the routine wrote through its parameter can be read
// at once.
void runThread(LPTHREAD_START_ROUTINE routine, void* parameter) {
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
}  // namespace

TEST(FaultCheck, AFaultInAWindowProcedureOrThreadIsRecordedOnceWithItsPlace) {
    TestApplication test;
    FaultingPage fault;
    FaultingFrame* frame = new FaultingFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    frame->target = fault.page;
    struct Case {
        const char* where;
        const char* at;
        std::function<void()> provoke;
    };
    // Each case gives a name for failure messages, the module the report must place the fault in,
    // and the action. The direct writes fault in the test program itself, the copies in
    // msvcrt.dll, where memcpy runs.
    const Case cases[] = {
        {"window procedure", "at gui_tests.exe+0x", [&] { EXPECT_EQ(1, SendMessageA(frame->hwnd, kOwnWrite, 0, 0)); }},
        {"thread", "at gui_tests.exe+0x", [&] { runThread(writeFromThread, const_cast<int*>(fault.page)); }},
        {"window procedure, inside a system library that does not handle it", "at msvcrt.dll+0x",
         [&] {
             FaultingPage::OpenAtGuard openAtGuard;
             EXPECT_EQ(1, SendMessageA(frame->hwnd, kSystemCopy, 0, 0));
         }},
        {"CBT hook procedure, inside a system library that does not handle it", "at msvcrt.dll+0x",
         [&] {
             FaultingPage::OpenAtGuard openAtGuard;
             HHOOK hook = SetWindowsHookExA(WH_CBT, guardedCallback<copyOnCreation>, nullptr, GetCurrentThreadId());
             ASSERT_NE(nullptr, hook);
             g_hookTarget = fault.page;
             // The hook is called on this thread before CreateWindowA returns, so the target is
             // needed for just this call and is cleared straight after it.
             HWND made = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
             g_hookTarget = nullptr;
             UnhookWindowsHookEx(hook);
             EXPECT_NE(nullptr, made);
             DestroyWindow(made);
         }},
    };
    for (const Case& c : cases) {
        // The case before left the page open, so it is closed again; otherwise the next write
        // would go through without a fault.
        fault.close();
        c.provoke();
        EXPECT_EQ(5, *fault.page) << c.where;  // the write ran once the page was opened
        const std::string report = takeRecordedFault();
        EXPECT_NE(std::string::npos, report.find("access violation, writing " + fault.address())) << c.where << report;
        EXPECT_NE(std::string::npos, report.find(c.at)) << c.where << report;
        // A report with this text would stand for further faults besides the first, and each case
        // must leave exactly one.
        EXPECT_EQ(std::string::npos, report.find("more)")) << c.where << report;
        // Taken: the test itself passes.
        EXPECT_EQ("", takeRecordedFault()) << c.where;
    }
    delete frame;
}

TEST(FaultCheck, AFaultASystemLibraryHandlesItselfIsNotRecorded) {
    TestApplication test;
    FaultingFrame* frame = new FaultingFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    // Committed but without access, so reads and writes both fault. The probes are expected to
    // handle that themselves and answer true.
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    const std::vector<NamedProbe>& probes = memoryProbes();
    for (size_t i = 0; i < probes.size(); ++i) {
        const std::string& name = probes[i].name;
        EXPECT_TRUE(probeWithImageWords(probes[i].probe, page, 4)) << name << " on the test's thread";
        // Taken after each call, so that a fault recorded here is not put down to the next place
        // the probe runs in.
        EXPECT_EQ("", takeRecordedFault()) << name << " on the test's thread";
        EXPECT_EQ(TRUE, SendMessageA(frame->hwnd, kProbe, i, reinterpret_cast<LPARAM>(page))) << name << " in a window procedure";
        EXPECT_EQ("", takeRecordedFault()) << name << " in a window procedure";
        ProbeCall call{probes[i].probe, page, FALSE};
        runThread(probeFromThread, &call);
        EXPECT_TRUE(call.result) << name << " in a thread";
        EXPECT_EQ("", takeRecordedFault()) << name << " in a thread";
    }
    // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
    VirtualFree(page, 0, MEM_RELEASE);
    delete frame;
}
