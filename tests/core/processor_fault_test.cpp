// The guard frame: its handler sees exactly the processor faults that nothing inside took, may resume
// them, and the frame leaves the thread's handler list as it found it, also when an exception passes.
#include "core/processor_fault.h"

#include <windows.h>

#include <intrin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/fault_check.h"

namespace {
volatile int* g_page = nullptr;
int g_opened = 0, g_declined = 0;
const int five = 5;
void* (*volatile systemCopy)(void*, const void*, size_t) = memcpy;

bool openPage(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    if (e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->ExceptionInformation[1] - (ULONG_PTR)g_page >= 4096)
        return false;
    ++g_opened;
    DWORD old;
    VirtualProtect(const_cast<int*>(g_page), 4096, PAGE_READWRITE, &old);
    return true;
}

bool decline(EXCEPTION_POINTERS*) {
    ++g_declined;
    return false;
}

intptr_t ownWrite(void*) {
    *g_page = five;
    return 1;
}
intptr_t copyInSystem(void*) {
    systemCopy(const_cast<int*>(g_page), &five, sizeof five);
    return 1;
}
intptr_t probeInSystem(void*) { return IsBadReadPtr(const_cast<int*>(g_page), 4); }
intptr_t innerDeclines(void*) { return runGuarded(ownWrite, nullptr, decline); }
intptr_t throwThrough(void*) { throw std::runtime_error("through the frame"); }

// The head of the thread's list of handler records.
ULONG_PTR handlerList() {
#ifdef _WIN64
    return __readgsqword(0);
#else
    return __readfsdword(0);
#endif
}

struct NoAccessPage {
    NoAccessPage() {
        g_page = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
        g_opened = g_declined = 0;
    }
    ~NoAccessPage() {
        VirtualFree(const_cast<int*>(g_page), 0, MEM_RELEASE);
        g_page = nullptr;
    }
};
}  // namespace

TEST(GuardFrame, ItsHandlerSeesTheFaultsNothingInsideTook) {
    struct Case {
        const char* what;
        intptr_t (*call)(void*);
        intptr_t result;
        int opened, declined, written;
    };
    const Case cases[] = {
        {"a probe that handles its own fault", probeInSystem, TRUE, 0, 0, 0},
        {"a write of the program's own", ownWrite, 1, 1, 0, 5},
        {"a copy inside a system library that does not handle it", copyInSystem, 1, 1, 0, 5},
        {"an inner frame that declines it", innerDeclines, 1, 1, 1, 5},
    };
    for (const Case& c : cases) {
        NoAccessPage page;
        const ULONG_PTR list = handlerList();
        EXPECT_EQ(c.result, runGuarded(c.call, nullptr, openPage)) << c.what;
        EXPECT_EQ(list, handlerList()) << c.what;
        EXPECT_EQ(c.opened, g_opened) << c.what;
        EXPECT_EQ(c.declined, g_declined) << c.what;
        if (c.written) {
            EXPECT_EQ(c.written, *g_page) << c.what;
        }
        takeRecordedFault();  // the check's own judgement is tested with the toolkit's procedures
    }
}

TEST(GuardFrame, AnExceptionThroughItLeavesTheHandlerListAsItWas) {
    NoAccessPage page;
    const ULONG_PTR list = handlerList();
    bool caught = false;
    try {
        runGuarded(throwThrough, nullptr, openPage);
    } catch (const std::runtime_error& e) {
        caught = std::string(e.what()) == "through the frame";
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(list, handlerList());
    // The list still works: the next frame's handler gets its fault.
    EXPECT_EQ(1, runGuarded(ownWrite, nullptr, openPage));
    EXPECT_EQ(1, g_opened);
    EXPECT_EQ(5, *g_page);
    takeRecordedFault();
}
