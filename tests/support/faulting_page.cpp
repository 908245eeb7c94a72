/*
 * Two routes lead to open(), which makes the page accessible so that the faulting instruction can
 * run again: the vectored handler, and the guard frame's handler while an OpenAtGuard lives. Both
 * are static callbacks and find the page through g_current, which is why only one FaultingPage may
 * exist at a time.
 */
#include "tests/support/faulting_page.h"

#include <cstdio>

namespace {
FaultingPage* g_current = nullptr;
GuardedFault g_checkHandler = nullptr;
}  // namespace

FaultingPage::FaultingPage() {
    page = static_cast<volatile int*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS));
    g_current = this;
    // Zero puts the handler last in the line, so the fault check must be installed before the page
    // is made to see the fault first.
    opener = AddVectoredExceptionHandler(0, openFromVectoredHandler);
}

FaultingPage::~FaultingPage() {
    RemoveVectoredExceptionHandler(opener);
    VirtualFree(const_cast<int*>(page), 0, MEM_RELEASE);
    g_current = nullptr;
}

// An opened page stays open, so call this before another touch is to fault.
void FaultingPage::close() {
    DWORD old;
    VirtualProtect(const_cast<int*>(page), 4096, PAGE_NOACCESS, &old);
}

std::string FaultingPage::address() const {
    char text[32];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)(uintptr_t)page);
    return text;
}

bool FaultingPage::open(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* e = info->ExceptionRecord;
    // The subtraction is unsigned: an address below the page wraps to a huge value, so one
    // comparison checks both ends and offsets 0 to 4095 pass.
    if (!g_current || e->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || e->NumberParameters < 2 ||
        e->ExceptionInformation[1] - (ULONG_PTR)g_current->page >= 4096)
        return false;
    DWORD old;
    VirtualProtect(const_cast<int*>(g_current->page), 4096, PAGE_READWRITE, &old);
    return true;
}

LONG CALLBACK FaultingPage::openFromVectoredHandler(EXCEPTION_POINTERS* info) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(info->ExceptionRecord->ExceptionAddress), &module);
    // Only an instruction in the program's own executable is resumed here; a fault in another
    // module is passed on.
    if (module == GetModuleHandleA(nullptr) && open(info)) return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

FaultingPage::OpenAtGuard::OpenAtGuard() : check(procedureFaultHandler) {
    g_checkHandler = check;
    procedureFaultHandler = checkThenOpen;
}

FaultingPage::OpenAtGuard::~OpenAtGuard() {
    procedureFaultHandler = check;
    g_checkHandler = nullptr;
}

bool FaultingPage::OpenAtGuard::checkThenOpen(EXCEPTION_POINTERS* info) {
    if (g_checkHandler) g_checkHandler(info);
    return open(info);
}
