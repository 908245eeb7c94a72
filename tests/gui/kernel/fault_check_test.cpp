// The test programs' fault check: a fault in a window procedure, in a thread, and inside a system
// library that does not handle it is recorded once with its place, every run; one a system library
// handles itself is not, whatever the registers held when it was called.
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
#include "tests/support/memory_probe.h"

namespace {
// A page that faults on every touch until it is opened after the check had its turn: the faulting
// instruction then runs again, whatever the system would have done with the fault. A fault of the
// test program's code is opened by a vectored handler behind the check's; one raised inside a system
// library, which the check may judge only at the window procedure's guard frame, by that frame's
// handler after the check's (OpenAtGuard).
class FaultingPage {
public:
    FaultingPage() {
        page = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
        current = this;
        opener = AddVectoredExceptionHandler(0, openFromVectoredHandler);
    }
    ~FaultingPage() {
        RemoveVectoredExceptionHandler(opener);
        VirtualFree(const_cast<int*>(page), 0, MEM_RELEASE);
        current = nullptr;
    }
    void close() {
        DWORD old;
        VirtualProtect(const_cast<int*>(page), 4096, PAGE_NOACCESS, &old);
    }
    std::string address() const {
        char text[32];
        snprintf(text, sizeof text, "0x%llx", (unsigned long long)(uintptr_t)page);
        return text;
    }
    volatile int* page;

    // While it lives, the page is opened at the guard frame, after the check's handler there.
    class OpenAtGuard {
    public:
        OpenAtGuard() : check(procedureFaultHandler) {
            checkHandler = check;
            procedureFaultHandler = checkThenOpen;
        }
        ~OpenAtGuard() {
            procedureFaultHandler = check;
            checkHandler = nullptr;
        }

    private:
        static bool checkThenOpen(EXCEPTION_POINTERS* info) {
            if (checkHandler) checkHandler(info);
            return open(info);
        }
        static inline GuardedFault checkHandler = nullptr;
        GuardedFault check;
    };

private:
    static bool open(EXCEPTION_POINTERS* info) {
        const EXCEPTION_RECORD* e = info->ExceptionRecord;
        if (!current || e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2 ||
            e->ExceptionInformation[1] - (ULONG_PTR)current->page >= 4096)
            return false;
        DWORD old;
        VirtualProtect(const_cast<int*>(current->page), 4096, PAGE_READWRITE, &old);
        return true;
    }
    static LONG CALLBACK openFromVectoredHandler(EXCEPTION_POINTERS* info) {
        HMODULE module = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(info->ExceptionRecord->ExceptionAddress), &module);
        if (module == GetModuleHandleA(nullptr) && open(info)) return EXCEPTION_CONTINUE_EXECUTION;
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static inline FaultingPage* current = nullptr;
    void* opener;
};

// The system's copy, called for real (not expanded inline).
void* (*volatile systemCopy)(void*, const void*, size_t) = memcpy;
const int five = 5;

const u32 kOwnWrite = WM_USER, kSystemCopy = WM_USER + 1, kProbe = WM_USER + 2;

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
        if (message == kProbe) {
            *result = probeWithImageWords(memoryProbes()[wParam].probe, reinterpret_cast<void*>(lParam), 4);
            return true;
        }
        return GParentWindow::handleMessage(message, wParam, lParam, result);
    }
    volatile int* target = nullptr;
};

DWORD WINAPI writeFromThread(void* target) {
    *static_cast<volatile int*>(target) = five;
    return 0;
}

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
    const Case cases[] = {
        {"window procedure", "at gui_tests.exe+0x", [&] { EXPECT_EQ(1, SendMessageA(frame->hwnd, kOwnWrite, 0, 0)); }},
        {"thread", "at gui_tests.exe+0x", [&] { runThread(writeFromThread, const_cast<int*>(fault.page)); }},
        {"window procedure, inside a system library that does not handle it", "at msvcrt.dll+0x",
         [&] {
             FaultingPage::OpenAtGuard openAtGuard;
             EXPECT_EQ(1, SendMessageA(frame->hwnd, kSystemCopy, 0, 0));
         }},
    };
    for (const Case& c : cases) {
        fault.close();
        c.provoke();
        EXPECT_EQ(5, *fault.page) << c.where;  // the write ran once the page was opened
        const std::string report = takeRecordedFault();
        EXPECT_NE(std::string::npos, report.find("access violation, writing " + fault.address())) << c.where << report;
        EXPECT_NE(std::string::npos, report.find(c.at)) << c.where << report;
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
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    const std::vector<NamedProbe>& probes = memoryProbes();
    for (size_t i = 0; i < probes.size(); ++i) {
        const std::string& name = probes[i].name;
        EXPECT_TRUE(probeWithImageWords(probes[i].probe, page, 4)) << name << " on the test's thread";
        EXPECT_EQ("", takeRecordedFault()) << name << " on the test's thread";
        EXPECT_EQ(TRUE, SendMessageA(frame->hwnd, kProbe, i, reinterpret_cast<LPARAM>(page))) << name << " in a window procedure";
        EXPECT_EQ("", takeRecordedFault()) << name << " in a window procedure";
        ProbeCall call{probes[i].probe, page, FALSE};
        runThread(probeFromThread, &call);
        EXPECT_TRUE(call.result) << name << " in a thread";
        EXPECT_EQ("", takeRecordedFault()) << name << " in a thread";
    }
    VirtualFree(page, 0, MEM_RELEASE);
    delete frame;
}
