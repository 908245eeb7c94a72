#pragma once
// SharedRecursiveMutex: a lock its holder may take again (a command that reads what it changes),
// whose readers that change nothing share it. Readers never wait for one another, so a player's
// small read never sleeps behind a peak lane's, whatever the machine's load; they wait only for a
// holder of the whole lock. Under Wine its waits need no round trip through the server.
//
// Taken shared by a thread that holds it whole, it counts as one more hold of the whole; taken
// whole by a thread that holds it shared, it deadlocks, as any such lock does. Owned by its user.
#include <windows.h>

#include <atomic>

class SharedRecursiveMutex {
public:
    SharedRecursiveMutex() { InitializeSRWLock(&srw); }
    SharedRecursiveMutex(const SharedRecursiveMutex&) = delete;
    SharedRecursiveMutex& operator=(const SharedRecursiveMutex&) = delete;

    void lock() {
        if (holdAgain()) return;
        AcquireSRWLockExclusive(&srw);
        own();
    }
    bool try_lock() {
        if (holdAgain()) return true;
        if (!TryAcquireSRWLockExclusive(&srw)) return false;
        own();
        return true;
    }
    void unlock() {
        if (--depth > 0) return;
        owner.store(0, std::memory_order_relaxed);
        ReleaseSRWLockExclusive(&srw);
    }

    void lock_shared() {
        if (!holdAgain()) AcquireSRWLockShared(&srw);
    }
    bool try_lock_shared() { return holdAgain() || TryAcquireSRWLockShared(&srw); }
    void unlock_shared() {
        if (owner.load(std::memory_order_relaxed) == GetCurrentThreadId()) unlock();
        else ReleaseSRWLockShared(&srw);
    }

private:
    // Only this thread ever stores its own id, so a stale value can never equal it.
    bool holdAgain() {
        if (owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return false;
        ++depth;
        return true;
    }
    void own() {
        owner.store(GetCurrentThreadId(), std::memory_order_relaxed);
        depth = 1;
    }

    SRWLOCK srw;
    std::atomic<DWORD> owner{0};
    int depth = 0;  // the owner's holds
};
