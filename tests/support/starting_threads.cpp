#include "tests/support/starting_threads.h"

#include <tlhelp32.h>

#include <cstdio>

#include "tests/support/wait_limit.h"

namespace {
// The ids of the threads that attached to the image and have not detached; 0 marks a free slot. Set
// under the loader lock, so by interlocked operations only and nothing that waits.
volatile LONG attached[1024];
// Set when a thread found no room in the lists: a start can no longer be told from them.
volatile LONG tooMany;

void NTAPI countAttach(PVOID, DWORD reason, PVOID) {
    const LONG id = (LONG)GetCurrentThreadId();
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
        for (volatile LONG& slot : attached)
            if (InterlockedCompareExchange(&slot, id, 0) == 0) return;
        InterlockedExchange(&tooMany, 1);
    } else if (reason == DLL_THREAD_DETACH) {
        for (volatile LONG& slot : attached)
            if (InterlockedCompareExchange(&slot, 0, id) == id) return;
    }
}

bool hasAttached(DWORD id) {
    for (volatile LONG& slot : attached)
        if ((DWORD)slot == id) return true;
    return false;
}

// The threads that ran at the start without an attach (plain data: read after the static objects'
// destructors).
DWORD withoutAttach[64];
int withoutAttachCount = 0;

bool ranWithoutAttach(DWORD id) {
    for (int i = 0; i < withoutAttachCount; ++i)
        if (withoutAttach[i] == id) return true;
    return false;
}
}  // namespace

// The image's TLS callbacks are called for every thread's attach and detach, after the runtime's own.
extern "C" __attribute__((section(".CRT$XLR"), used)) const PIMAGE_TLS_CALLBACK ravoCountAttach = countAttach;

std::vector<DWORD> processThreads() {
    std::vector<DWORD> ids;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return ids;
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == process) ids.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

void noteThreadsWithoutAttach() {
    for (DWORD id : processThreads()) {
        if (hasAttached(id)) continue;
        if (withoutAttachCount == 64) InterlockedExchange(&tooMany, 1);
        else withoutAttach[withoutAttachCount++] = id;
    }
}

void waitForStartingThreads() {
    const DWORD self = GetCurrentThreadId();
    // A thread made suspended and never resumed would hold the end for ever: the tests' one limit ends it.
    const DWORD start = GetTickCount();
    for (;;) {
        bool starting = false;
        for (DWORD id : processThreads())
            starting = starting || (id != self && !hasAttached(id) && !ranWithoutAttach(id));
        if (!starting || tooMany) return;
        if (GetTickCount() - start >= stuckWaitMs()) {
            fprintf(stderr, "a thread of the program did not finish its start within the tests' limit\n");
            fflush(stderr);
            return;
        }
        // A starting thread gives no sign but its attach.
        Sleep(1);
    }
}
