#include "tests/support/starting_threads.h"

#include <tlhelp32.h>

#include <cstdio>

#include "tests/support/wait_limit.h"

namespace {
// A thread as the lists know it: the system reuses the id of an ended thread, never with the same
// creation time.
struct ThreadKey {
    DWORD id;
    LONG64 created;
};

LONG64 creationTime(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
    return (LONG64)(((ULONGLONG)created.dwHighDateTime << 32) | created.dwLowDateTime);
}

// The creation time of a thread of the process; 0 when it has ended or cannot be read.
LONG64 creationTime(DWORD id) {
    const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!thread) return 0;
    const LONG64 created = creationTime(thread);
    CloseHandle(thread);
    return created;
}

// The threads that attached to the image and have not detached. A thread claims a free slot by its
// id, then writes its creation time and marks the slot ready. Written under the loader lock, so by
// interlocked operations only and nothing that waits.
struct AttachedSlot {
    volatile LONG id;  // 0: free
    volatile LONG64 created;
    volatile LONG ready;
};
const int AttachedSlots = 1024;
AttachedSlot attached[AttachedSlots];
// Set when a thread found no room in the list: its start can no longer be told.
volatile LONG attachedFull;

void NTAPI countAttach(PVOID, DWORD reason, PVOID) {
    const LONG id = (LONG)GetCurrentThreadId();
    const LONG64 created = creationTime(GetCurrentThread());
    if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) {
        for (AttachedSlot& slot : attached)
            if (InterlockedCompareExchange(&slot.id, id, 0) == 0) {
                InterlockedExchange64(&slot.created, created);
                InterlockedExchange(&slot.ready, 1);
                return;
            }
        InterlockedExchange(&attachedFull, 1);
    } else if (reason == DLL_THREAD_DETACH) {
        for (AttachedSlot& slot : attached)
            if (slot.ready && slot.id == id && slot.created == created) {
                InterlockedExchange(&slot.ready, 0);
                InterlockedExchange64(&slot.created, 0);
                InterlockedExchange(&slot.id, 0);
                return;
            }
    }
}

bool hasAttached(const ThreadKey& thread) {
    for (AttachedSlot& slot : attached)
        if (slot.ready && (DWORD)slot.id == thread.id && slot.created == thread.created) return true;
    return false;
}

bool idAttached(DWORD id) {
    for (AttachedSlot& slot : attached)
        if ((DWORD)slot.id == id) return true;
    return false;
}

// The threads that ran at the start without an attach (plain data: read after the static objects'
// destructors).
const int WithoutAttachSlots = 64;
ThreadKey withoutAttach[WithoutAttachSlots];
int withoutAttachCount = 0;
bool withoutAttachFull = false;

bool ranWithoutAttach(const ThreadKey& thread, bool anyTime = false) {
    for (int i = 0; i < withoutAttachCount; ++i)
        if (withoutAttach[i].id == thread.id && (anyTime || withoutAttach[i].created == thread.created)) return true;
    return false;
}

// Whether the thread has run its attach or ran without one at the start; a thread that ended
// meanwhile counts as started.
bool started(DWORD id) {
    // A thread of an id in neither list is starting: no time to read.
    if (!idAttached(id) && !ranWithoutAttach(ThreadKey{id, 0}, true)) return false;
    const ThreadKey thread{id, creationTime(id)};
    return !thread.created || hasAttached(thread) || ranWithoutAttach(thread);
}

// The reason of a failed wait (plain data, as the lists).
char failure[300];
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
        const ThreadKey thread{id, creationTime(id)};
        if (!thread.created || hasAttached(thread)) continue;
        if (withoutAttachCount == WithoutAttachSlots) withoutAttachFull = true;
        else withoutAttach[withoutAttachCount++] = thread;
    }
}

const char* waitForStartingThreads() {
    const DWORD self = GetCurrentThreadId();
    // A thread made suspended and never resumed would hold the end for ever: the tests' one limit ends it.
    const DWORD start = GetTickCount();
    for (;;) {
        if (attachedFull) {
            snprintf(failure, sizeof failure,
                     "the list of the program's started threads (%d places) was full: the start of a thread "
                     "could not be told",
                     AttachedSlots);
            return failure;
        }
        if (withoutAttachFull) {
            snprintf(failure, sizeof failure,
                     "more than %d threads ran without an attach at the program's start: the start of a thread "
                     "could not be told",
                     WithoutAttachSlots);
            return failure;
        }
        DWORD starting = 0;
        for (DWORD id : processThreads())
            if (id != self && !started(id)) starting = id;
        if (!starting) return nullptr;
        const u32 limit = stuckWaitMs();
        if (GetTickCount() - start >= limit) {
            snprintf(failure, sizeof failure,
                     "thread %lu of the program had not finished its start when the wait for it reached the "
                     "tests' limit of %u ms",
                     (unsigned long)starting, (unsigned)limit);
            return failure;
        }
        // A starting thread gives no sign but its attach.
        Sleep(1);
    }
}
