#pragma once
// A page that faults on every touch until it is opened after the tests' fault check had its turn: the
// faulting instruction then runs again, whatever the system would have done with the fault. A fault of
// the test program's code is opened by a vectored handler behind the check's; one raised inside a
// system library, which the check may judge only at the guard frame of a window procedure or system
// callback, by that frame's handler after the check's (OpenAtGuard). One page at a time; the test
// owns it.
#include <windows.h>

#include <string>

#include "core/processor_fault.h"

class FaultingPage {
public:
    FaultingPage();
    ~FaultingPage();
    FaultingPage(const FaultingPage&) = delete;
    FaultingPage& operator=(const FaultingPage&) = delete;

    // No access again.
    void close();
    // The page's address as a report writes it.
    std::string address() const;

    volatile int* page;

    // While it lives, the page is opened at the guard frame, after the check's handler there.
    class OpenAtGuard {
    public:
        OpenAtGuard();
        ~OpenAtGuard();
        OpenAtGuard(const OpenAtGuard&) = delete;
        OpenAtGuard& operator=(const OpenAtGuard&) = delete;

    private:
        static bool checkThenOpen(EXCEPTION_POINTERS* info);
        GuardedFault check;
    };

private:
    static bool open(EXCEPTION_POINTERS* info);
    static LONG CALLBACK openFromVectoredHandler(EXCEPTION_POINTERS* info);
    void* opener;
};
