// The test programs' fault check: a fault inside a toolkit window procedure (where the system would
// swallow it on x64) or in a thread of its own is recorded with its place and fails the test; one
// that a system library handles itself is not.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/kernel/parent_window.h"
#include "gui/kernel/window_procedure.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/fault_check.h"

namespace {
// A page that faults on every touch until a handler after the check opens it: the faulting
// instruction then runs again, whatever the system would have done with the fault.
class FaultingPage {
public:
    FaultingPage() {
        page = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
        current = this;
        opener = AddVectoredExceptionHandler(0, open);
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

private:
    static LONG CALLBACK open(EXCEPTION_POINTERS* info) {
        const EXCEPTION_RECORD* e = info->ExceptionRecord;
        if (!current || e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2 ||
            e->ExceptionInformation[1] - (ULONG_PTR)current->page >= 4096)
            return EXCEPTION_CONTINUE_SEARCH;
        DWORD old;
        VirtualProtect(const_cast<int*>(current->page), 4096, PAGE_READWRITE, &old);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    static inline FaultingPage* current = nullptr;
    void* opener;
};

class FaultingFrame : public GParentWindow {
public:
    bool handleMessage(u32 message, uintptr_t wParam, intptr_t lParam, intptr_t* result) override {
        if (message == WM_USER && target) {
            *target = 5;
            *result = 1;
            return true;
        }
        return GParentWindow::handleMessage(message, wParam, lParam, result);
    }
    volatile int* target = nullptr;
};

DWORD WINAPI writeFromThread(void* target) {
    *static_cast<volatile int*>(target) = 5;
    return 0;
}
}  // namespace

TEST(FaultCheck, AFaultInAWindowProcedureOrThreadIsRecordedWithItsPlace) {
    TestApplication test;
    FaultingPage fault;
    FaultingFrame* frame = new FaultingFrame;
    ASSERT_TRUE(createTopLevelWindow(frame, WS_OVERLAPPEDWINDOW, 0, ""));
    frame->target = fault.page;
    struct Case {
        const char* where;
        std::function<void()> provoke;
    };
    const Case cases[] = {
        {"window procedure", [&] { EXPECT_EQ(1, SendMessageA(frame->hwnd, WM_USER, 0, 0)); }},
        {"thread", [&] {
             HANDLE thread = CreateThread(nullptr, 0, writeFromThread, const_cast<int*>(fault.page), 0, nullptr);
             WaitForSingleObject(thread, INFINITE);
             CloseHandle(thread);
         }},
    };
    for (const Case& c : cases) {
        fault.close();
        c.provoke();
        EXPECT_EQ(5, *fault.page) << c.where;  // the write ran once the page was opened
        const std::string report = takeRecordedFault();
        EXPECT_NE(std::string::npos, report.find("access violation, writing " + fault.address())) << c.where << report;
        EXPECT_NE(std::string::npos, report.find("at gui_tests.exe+0x")) << c.where << report;
        // Taken: the test itself passes.
        EXPECT_EQ("", takeRecordedFault()) << c.where;
    }
    delete frame;
}

TEST(FaultCheck, AFaultASystemLibraryHandlesItselfIsNotRecorded) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    EXPECT_TRUE(IsBadReadPtr(page, 4));
    EXPECT_TRUE(IsBadWritePtr(page, 4));
    VirtualFree(page, 0, MEM_RELEASE);
    EXPECT_EQ("", takeRecordedFault());
}
